// Fonts and text drawing on device contexts.
#include <algorithm>
#include <cstring>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Paths.h"
#include "platform/ui/gdi/DcAccess.h"
#include "platform/ui/text/Fonts.h"

using namespace platform::ui;

namespace {

// A DC whose font handle no longer resolves draws with the stock system font.
std::shared_ptr<SizedFont> SelectedFont(const DeviceContext& dc) {
    auto font = LookupGdi<FontObject>(dc.font);
    if (!font) font = LookupGdi<FontObject>(StockObject(SYSTEM_FONT));
    return font->Sized();
}

// Sums advances over [from, to) with no kerning, so widths measured here match what DrawRun draws.
int Width(SizedFont& font, const std::u32string& text, size_t from, size_t to) {
    int width = 0;
    for (size_t i = from; i < to; ++i) width += font.GetGlyph(text[i]).advance;
    return width;
}

// Draws one line with its top-left corner at (x, y) in surface coordinates.
void DrawRun(DcAccess& access, SizedFont& font, const std::u32string& text, size_t from, size_t to, int x, int y) {
    uint32_t colour = PixelFromColour(access->textColour);
    // Glyph tops are measured up from the baseline, so the line's top y is first moved down by the
    // ascent.
    int baseline = y + font.Ascent();
    for (size_t i = from; i < to; ++i) {
        const Glyph& glyph = font.GetGlyph(text[i]);
        // Empty glyphs such as spaces only move the pen.
        if (glyph.width > 0)
            BlendCoverage(access.surface(), access->clip, x + glyph.left, baseline - glyph.top, glyph.coverage.data(),
                          glyph.width, glyph.height, glyph.width, colour);
        x += glyph.advance;
    }
}

struct Line {
    std::u32string text;
    int width;
};

// Splits text into lines as DrawTextW does: at line breaks unless single
// line, and at spaces (or inside a word too long for the width) with word
// break.
std::vector<Line> LayOut(SizedFont& font, const std::u32string& text, int width, UINT format) {
    std::vector<Line> lines;
    std::vector<std::u32string> paragraphs;
    std::u32string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (!(format & DT_SINGLELINE) && (c == U'\r' || c == U'\n')) {
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            paragraphs.push_back(current);
            current.clear();
        } else if (c == U'\t' && (format & DT_EXPANDTABS)) {
            // A tab becomes eight spaces only with DT_EXPANDTABS; otherwise it stays in the text
            // and is drawn as its glyph.
            current.append(8, U' ');
        } else if (c != U'\r' && c != U'\n') {
            current.push_back(c);
        }
    }
    paragraphs.push_back(current);
    for (const std::u32string& paragraph : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(Line{paragraph, Width(font, paragraph, 0, paragraph.size())});
            continue;
        }
        size_t start = 0;
        while (true) {
            size_t end = start, lastBreak = std::string::npos;
            int lineWidth = 0;
            while (end < paragraph.size()) {
                int advance = font.GetGlyph(paragraph[end]).advance;
                // `end > start` keeps at least one character on each line even when it alone is
                // wider than the box, so the loop always moves forward.
                if (lineWidth + advance > width && end > start) break;
                if (paragraph[end] == U' ') lastBreak = end;
                lineWidth += advance;
                ++end;
            }
            // Backs up to the last space when the line was cut short. For example, with 7 px
            // glyphs and width 50, "hello world" breaks at index 7, backs up to the space at 5 and
            // yields "hello" (35 px), then "world".
            if (end < paragraph.size() && lastBreak != std::string::npos && lastBreak > start) end = lastBreak;
            size_t trimmed = end;
            while (trimmed > start && paragraph[trimmed - 1] == U' ') --trimmed;
            lines.push_back(Line{paragraph.substr(start, trimmed - start), Width(font, paragraph, start, trimmed)});
            while (end < paragraph.size() && paragraph[end] == U' ') ++end;
            // An empty paragraph still yields one empty line, so blank lines keep their height.
            if (end >= paragraph.size()) break;
            start = end;
        }
    }
    return lines;
}

// Drops characters from the end until the dots fit. The width is kept as
// characters go, so a long title costs one pass, not one per character.
void AddEllipsis(SizedFont& font, Line& line, int width) {
    if (line.width <= width) return;
    const std::u32string dots = U"...";
    int dotsWidth = Width(font, dots, 0, dots.size());
    int kept = line.width;
    // For example, with width 40, a 60 px line and 12 px dots, characters go until at most 28 px
    // remain. If the dots alone are too wide, the text empties and the dots are still added.
    while (!line.text.empty() && kept + dotsWidth > width) {
        kept -= font.GetGlyph(line.text.back()).advance;
        line.text.pop_back();
    }
    line.text += dots;
    line.width = kept + dotsWidth;
}

// Without DT_NOPREFIX "&x" shows as "x" (the device would underline it)
// and "&&" as "&".
std::u32string StripPrefixes(const std::u32string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An '&' drops out and the next character is kept as is, so "&&" gives "&". A final lone
        // '&' stays.
        if (text[i] == U'&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

// A negative length means the text runs up to its terminator.
int Length(LPCWSTR text, int length) { return length < 0 ? lstrlenW(text) : length; }

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<FontObject>();
    object->font = *font;
    // Makes sure every stored face name ends within the array.
    object->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterGdiObject(object));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW font{height, width, escapement, orientation, weight, BYTE(italic), BYTE(underline), BYTE(strikeOut),
                  BYTE(charSet), BYTE(outPrecision), BYTE(clipPrecision), BYTE(quality), BYTE(pitchAndFamily), {}};
    if (faceName) {
        // Longer names are truncated to leave room for the terminator.
        int length = std::min(lstrlenW(faceName), LF_FACESIZE - 1);
        std::copy(faceName, faceName + length, font.lfFaceName);
    }
    return CreateFontIndirectW(&font);
}

// Guest paths are turned into host paths before registering. The count returned is 1 or 0.
int AddFontResourceW(LPCWSTR path) { return path ? AddFontFile(platform::HostPath(path)) : 0; }

BOOL RemoveFontResourceW(LPCWSTR path) { return path && RemoveFontFile(platform::HostPath(path)) ? TRUE : FALSE; }

int EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW procedure, LPARAM parameter) {
    if (!procedure) return 0;
    int result = 1;
    for (const std::u16string& name : FontFamilies()) {
        // The family filter compares exactly, with case.
        if (family && name != family) continue;
        LOGFONTW font{};
        font.lfWeight = FW_NORMAL;
        name.copy(font.lfFaceName, LF_FACESIZE - 1);
        font.lfHeight = -12;
        TEXTMETRICW metrics{};
        // Each listed family is resolved at 12 px just to fill its metrics, which opens that
        // font's file.
        ResolveFont(font)->GetMetrics(metrics);
        result = procedure(&font, &metrics, TRUETYPE_FONTTYPE, parameter);
        // A callback returning 0 stops the enumeration, and that value is returned. With no
        // families the result is 1.
        if (result == 0) break;
    }
    return result;
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
    DcAccess access(dc);
    if (!access.dc || !metrics) return FALSE;
    SelectedFont(*access.dc)->GetMetrics(*metrics);
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int length, int maxExtent, int* fit, int* extents, SIZE* size) {
    DcAccess access(dc);
    if (!access.dc || (!text && length > 0) || length < 0) return FALSE;
    auto font = SelectedFont(*access.dc);
    int width = 0, fitted = 0;
    // Extents are per UTF-16 unit: the second unit of a pair repeats the
    // extent of the pair.
    for (int i = 0; i < length; ++i) {
        char32_t code = text[i];
        bool pair = code >= 0xD800 && code < 0xDC00 && i + 1 < length;
        if (pair) code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        width += font->GetGlyph(code).advance;
        for (int unit = 0; unit < (pair ? 2 : 1); ++unit) {
            if (extents) extents[i + unit] = width;
            // Counts units whose running width is within maxExtent. For example, with "ab" at 6
            // and 7 px and maxExtent 10, extents are 6 and 13 and fit is 1.
            if (width <= maxExtent) ++fitted;
        }
        if (pair) ++i;
    }
    if (fit) *fit = fitted;
    if (size) *size = SIZE{width, font->Height()};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
    // maxExtent 0 is harmless here, since no fit count is asked for.
    return GetTextExtentExPointW(dc, text, length, 0, nullptr, nullptr, size);
}

// The per-character spacing array is not read; glyphs are placed by their own advances.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT length, const int*) {
    DcAccess access(dc);
    if (!access) return FALSE;
    auto font = SelectedFont(*access.dc);
    std::u32string points = CodePoints(text ? text : u"", text ? int(length) : 0);
    int width = Width(*font, points, 0, points.size());
    // The clip is narrowed for ETO_CLIPPED only during this call and restored before returning.
    RECT saved = access->clip;
    if (rect && (options & ETO_CLIPPED)) IntersectRects(access->clip, saved, access.ToSurface(*rect));
    uint32_t back = PixelFromColour(access->backColour);
    if (rect && (options & ETO_OPAQUE)) FillPixels(access.surface(), access->clip, access.ToSurface(*rect), back);
    if (access->backMode == OPAQUE)
        FillPixels(access.surface(), access->clip, access.ToSurface(RECT{x, y, x + width, y + font->Height()}), back);
    // DrawRun takes surface coordinates, so the DC origin is added here, whereas the fills go
    // through ToSurface.
    DrawRun(access, *font, points, 0, points.size(), x + access->origin.x, y + access->origin.y);
    access->clip = saved;
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    // Unlike DrawTextW, a negative length draws nothing rather than meaning a terminated string.
    return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(std::max(0, length)), nullptr);
}

int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    DcAccess access(dc);
    if (!access.dc || !rect || !text) return 0;
    auto font = SelectedFont(*access.dc);
    std::u32string points = CodePoints(text, Length(text, length));
    // Prefixes are stripped before layout so that widths and wrapping measure what is shown.
    if (!(format & DT_NOPREFIX)) points = StripPrefixes(points);
    int boxWidth = rect->right - rect->left;
    std::vector<Line> lines = LayOut(*font, points, boxWidth, format);
    if (format & DT_END_ELLIPSIS)
        for (Line& line : lines) AddEllipsis(*font, line, boxWidth);
    const int lineHeight = font->Height();
    const int textHeight = lineHeight * int(lines.size());
    // DT_CALCRECT only measures. For example, three lines at 15 px set bottom to top + 45 and
    // return 45, and nothing is drawn.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines) widest = std::max(widest, line.width);
        rect->right = rect->left + ((format & DT_WORDBREAK) ? std::max(widest, 0) : widest);
        if (format & DT_WORDBREAK) rect->right = std::min<LONG>(rect->right, rect->left + std::max(boxWidth, widest));
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    if (!access) return 0;
    int y = rect->top;
    // Vertical alignment applies only to single-line text; for example, a 30 px box with 13 px
    // lines puts y at top + 8. Multi-line text always starts at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    RECT saved = access->clip;
    if (!(format & DT_NOCLIP)) IntersectRects(access->clip, saved, access.ToSurface(*rect));
    uint32_t back = PixelFromColour(access->backColour);
    for (const Line& line : lines) {
        int x = rect->left;
        // A line wider than the box gives a negative offset and starts left of the box.
        if (format & DT_CENTER) x = rect->left + (boxWidth - line.width) / 2;
        else if (format & DT_RIGHT) x = rect->right - line.width;
        if (access->backMode == OPAQUE)
            FillPixels(access.surface(), access->clip, access.ToSurface(RECT{x, y, x + line.width, y + lineHeight}), back);
        DrawRun(access, *font, line.text, 0, line.text.size(), x + access->origin.x, y + access->origin.y);
        y += lineHeight;
    }
    access->clip = saved;
    // The full laid-out height is returned even when clipping hides part of it.
    return textHeight;
}
