/*
 * Tests GDI drawing on memory contexts: shapes, lines and single pixels; deleting objects;
 * clipping; keyed and stretched copies; icons and image lists. It then tests font metrics, text
 * extents, DrawTextW layout, font enumeration, fonts added from a file, and a rendered sample
 * checked against a reference image. Each test builds a Canvas, a memory context with its own
 * white bitmap, draws into it and reads pixels back with GetPixel, so an untouched pixel is always
 * white. Objects selected into a context are put back before they are deleted, because a selected
 * object cannot be deleted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/GoldenImage.h"

namespace {

// A memory context with a white bitmap of its own.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    // The bitmap that was in the context before this one. The destructor selects it back so that
    // the canvas bitmap can be deleted.
    HGDIOBJ old;
    Canvas(int width, int height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        // Painting the whole bitmap white is what every pixel check relies on for areas nothing
        // has drawn on.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Runs in this order because the bitmap must leave the context before DeleteObject can succeed
    // on it.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

HFONT Font(int height, LONG weight = FW_NORMAL, const char16_t* face = u"Tahoma") {
    // Width 0 lets the font mapper pick the width from the height. A negative height asks for the
    // character height and a positive one for the cell height, as the metrics test checks.
    return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
}

// Compares a memory context with a reference PNG under
// tests/platform/golden/, allowing a small difference per channel (font
// rasterisers differ a little between versions). ZAVO_UPDATE_GOLDEN=1
// writes the reference instead; a mismatch writes NAME_err.png beside it.
void ExpectMatchesGolden(HDC dc, int width, int height, const std::string& name) {
    // Reads the context pixel by pixel and packs each pixel as opaque 0xAARRGGBB. COLORREF keeps
    // red in its low byte, so RGB(10, 20, 30) becomes 0xFF0A141E.
    std::vector<DWORD> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            pixels[size_t(y) * width + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    ExpectPixelsMatchGolden(pixels, width, height, "tests/platform/golden", name);
}

}  // namespace

TEST(Gdi, ShapesAndLinesPaintTheirPixels) {
    Canvas canvas(40, 40);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(canvas.dc, red), oldPen = SelectObject(canvas.dc, blue);
    // With the 2-pixel pen, the frame covers columns 5 and 6 and the red fill begins at 7. The
    // right and bottom coordinates, 25, lie outside the shape.
    Rectangle(canvas.dc, 5, 5, 25, 25);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 255));      // the frame, inside the rectangle
    EXPECT_EQ(GetPixel(canvas.dc, 6, 15), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 7, 15), RGB(255, 0, 0));     // the fill
    EXPECT_EQ(GetPixel(canvas.dc, 25, 15), RGB(255, 255, 255));  // right edge excluded
    MoveToEx(canvas.dc, 0, 35, nullptr);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    // LineTo from (0, 35) to (10, 35) paints x from 0 to 9 and leaves its end point unpainted.
    LineTo(canvas.dc, 10, 35);
    EXPECT_EQ(GetPixel(canvas.dc, 9, 35), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 10, 35), RGB(255, 255, 255));  // the last point is not drawn
    // SetPixel returns the colour it actually set; here it is exact.
    EXPECT_EQ(SetPixel(canvas.dc, 39, 39, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(canvas.dc, 39, 39), RGB(1, 2, 3));
    // x 40 is one past the 40-pixel width, so the read fails with CLR_INVALID.
    EXPECT_EQ(GetPixel(canvas.dc, 40, 0), CLR_INVALID);
    SelectObject(canvas.dc, oldBrush);
    SelectObject(canvas.dc, oldPen);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
    // Stock objects refuse deletion.
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
}

TEST(Gdi, AnObjectInUseCannotBeDeleted) {
    Canvas canvas(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    HGDIOBJ old = SelectObject(canvas.dc, brush);
    // The brush is still selected into the canvas, so deletion fails until the old brush goes back
    // in.
    EXPECT_FALSE(DeleteObject(brush));
    SelectObject(canvas.dc, old);
    EXPECT_TRUE(DeleteObject(brush));
    // A handle that has already been deleted is refused a second time.
    EXPECT_FALSE(DeleteObject(brush));  // stale handle
}

TEST(Gdi, ClippingLimitsEveryDrawing) {
    Canvas canvas(20, 20);
    // The clip's right and bottom edges are exclusive: with 5, 5, 10, 10, pixel (5, 5) is painted
    // and (10, 10) stays white.
    IntersectClipRect(canvas.dc, 5, 5, 10, 10);
    RECT all{0, 0, 20, 20};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(canvas.dc, 4, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 10, 10), RGB(255, 255, 255));
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    // A null region removes the clip, so the next fill reaches (0, 0).
    SelectClipRgn(canvas.dc, nullptr);
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 0));
}

TEST(Gdi, TransparentImageSkipsOnlyTheKeyColour) {
    Canvas source(4, 1), target(8, 2);
    const COLORREF row[4] = {RGB(255, 0, 255), RGB(10, 20, 30), RGB(255, 0, 255), RGB(0, 0, 0)};
    for (int x = 0; x < 4; ++x) SetPixel(source.dc, x, 0, row[x]);
    RECT all{0, 0, 8, 2};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(target.dc, &all, grey);
    DeleteObject(grey);
    // From a context, at its size, keyed on magenta.
    EXPECT_TRUE(TransparentImage(target.dc, 0, 0, 4, 1, source.dc, 0, 0, 4, 1, RGB(255, 0, 255)));
    // The magenta pixels at x 0 and 2 are skipped, leaving the grey fill. The other two pixels are
    // copied as they are.
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(target.dc, 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(target.dc, 2, 0), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(target.dc, 3, 0), RGB(0, 0, 0));
    // From a bitmap, stretched twice as wide, with a key no pixel has.
    EXPECT_TRUE(TransparentImage(target.dc, 0, 1, 8, 1, source.bitmap, 0, 0, 4, 1, 0xFFFFFFFFu));
    // Stretching 4 source columns to 8 doubles each one: source x 1 lands on target x 2 and 3, and
    // source x 3 on x 6 and 7.
    EXPECT_EQ(GetPixel(target.dc, 0, 1), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(target.dc, 3, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(target.dc, 7, 1), RGB(0, 0, 0));
}

TEST(Gdi, IconsAndImageListsDrawWithTransparency) {
    // Pixels are 0xAARRGGBB, and zero alpha makes every other pixel fully transparent.
    std::vector<DWORD> pixels(16 * 16, 0x00000000u);
    pixels[0] = 0xFFFF0000u;        // opaque red
    pixels[1] = 0x80000000u;        // half-transparent black
    HICON icon = CreateIconFromPixels(16, 16, pixels.data());
    Canvas canvas(16, 16);
    EXPECT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 0, 0));
    // Alpha 0x80 over white leaves 255 × (255 − 128) / 255 = 127 in each channel.
    EXPECT_EQ(GetPixel(canvas.dc, 1, 0), RGB(127, 127, 127));
    EXPECT_EQ(GetPixel(canvas.dc, 2, 0), RGB(255, 255, 255));

    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    Canvas strip(32, 16);
    RECT second{16, 0, 32, 16};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(strip.dc, &second, green);
    DeleteObject(green);
    SelectObject(strip.dc, strip.old);  // a bitmap must leave its context to be added
    // The 32-wide strip becomes two 16-wide images, 0 and 1, and the call returns the first index.
    // The icon then takes index 2.
    EXPECT_EQ(ImageList_AddMasked(list, strip.bitmap, RGB(255, 255, 255)), 0);
    // The bitmap is selected back and the returned handle replaces old, so the destructor still
    // restores the context's original bitmap.
    strip.old = SelectObject(strip.dc, strip.bitmap);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 2);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    Canvas target(16, 16);
    RECT all{0, 0, 16, 16};
    FillRect(target.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ImageList_Draw(list, 0, target.dc, 0, 0, ILD_TRANSPARENT);  // all white = all masked
    EXPECT_EQ(GetPixel(target.dc, 5, 5), RGB(0, 0, 0));
    // Image 1 is the green half, and nothing in it matches the white mask colour.
    ImageList_Draw(list, 1, target.dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(GetPixel(target.dc, 5, 5), RGB(0, 255, 0));
    // Index 3 is past the last image (0 to 2), so drawing fails.
    EXPECT_FALSE(ImageList_Draw(list, 3, target.dc, 0, 0, ILD_NORMAL));
    ImageList_Destroy(list);
    DestroyIcon(icon);
}

TEST(Text, MetricsFollowTheHeightConvention) {
    Canvas canvas(10, 10);
    struct Case {
        int height;
        // Each case gives the range tmHeight may fall in, which leaves room for rasterisers that
        // differ.
        int cellAtLeast, cellAtMost;
    } cases[] = {{-11, 12, 15}, {-13, 14, 17}, {16, 15, 17}, {-24, 26, 30}};
    for (const Case& c : cases) {
        HFONT font = Font(c.height);
        HGDIOBJ old = SelectObject(canvas.dc, font);
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &metrics));
        EXPECT_GE(metrics.tmHeight, c.cellAtLeast) << c.height;
        EXPECT_LE(metrics.tmHeight, c.cellAtMost) << c.height;
        EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
        // For negative heights, the cell less its internal leading is exactly the requested size:
        // -11 gives tmHeight − tmInternalLeading = 11.
        if (c.height < 0) {
            EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, -c.height);
        }
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
}

TEST(Text, ExtentGrowsWithTextAndBoldIsWider) {
    Canvas canvas(10, 10);
    HFONT normal = Font(-12), bold = Font(-12, FW_BOLD);
    SIZE a{}, ab{}, boldAb{};
    SelectObject(canvas.dc, normal);
    GetTextExtentPoint32W(canvas.dc, u"Zavo", 4, &a);
    GetTextExtentPoint32W(canvas.dc, u"Zavo Zavo", 9, &ab);
    SelectObject(canvas.dc, bold);
    GetTextExtentPoint32W(canvas.dc, u"Zavo Zavo", 9, &boldAb);
    SelectObject(canvas.dc, canvas.old);
    EXPECT_GT(a.cx, 10);
    // "Zavo Zavo" is two copies plus a space, so it is wider than twice "Zavo".
    EXPECT_GT(ab.cx, 2 * a.cx);
    EXPECT_GT(boldAb.cx, ab.cx);
    int fit = 0;
    std::vector<int> extents(9);
    SelectObject(canvas.dc, normal);
    // With a.cx as the maximum width, exactly 4 units fit. The extents are cumulative widths, so
    // extents[3] is the whole width of "Zavo". ab is reused only to receive the total size.
    GetTextExtentExPointW(canvas.dc, u"Zavo Zavo", 9, a.cx, &fit, extents.data(), &ab);
    EXPECT_EQ(fit, 4);
    EXPECT_EQ(extents[3], a.cx);
    // The system font replaces the test fonts so that neither is selected when it is deleted.
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(normal);
    DeleteObject(bold);
}

TEST(Text, DrawTextAlignsWrapsAndMeasures) {
    Canvas canvas(100, 60);
    HFONT font = Font(-12);
    SelectObject(canvas.dc, font);
    RECT measure{0, 0, 60, 0};
    // With DT_CALCRECT nothing is drawn. The call returns the height, sets measure's bottom to it,
    // and wrapping at 60 pixels needs at least two lines.
    int height = DrawTextW(canvas.dc, u"one two three four", -1, &measure, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc, &metrics);
    EXPECT_GE(height, 2 * metrics.tmHeight);
    EXPECT_EQ(measure.bottom, height);
    EXPECT_LE(measure.right, 60);

    // Centred single-line text leaves both sides of the box blank.
    RECT box{0, 0, 100, 20};
    SetBkMode(canvas.dc, TRANSPARENT);
    DrawTextW(canvas.dc, u"ii", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // True when any pixel in columns [from, to) and rows [top, bottom) is not white.
    auto inkInColumns = [&](int from, int to, int top, int bottom) {
        for (int x = from; x < to; ++x)
            for (int y = top; y < bottom; ++y)
                if (GetPixel(canvas.dc, x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    // Centred in a 100-pixel box, the narrow "ii" has all its ink in columns 40 to 59.
    EXPECT_FALSE(inkInColumns(0, 40, 0, 20));
    EXPECT_TRUE(inkInColumns(40, 60, 0, 20));
    EXPECT_FALSE(inkInColumns(60, 100, 0, 20));

    // An opaque background fills behind the text; an ellipsis keeps it in the box.
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    RECT narrow{0, 30, 40, 50};
    DrawTextW(canvas.dc, u"a long caption", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    // Pixel (1, 31) is at the narrow box's left edge, and it shows the blue background that opaque
    // mode paints behind the text.
    EXPECT_EQ(GetPixel(canvas.dc, 1, 31), RGB(0, 0, 255));
    // The ellipsis keeps ink from spilling past x 40 into the rest of the row.
    EXPECT_FALSE(inkInColumns(40, 100, 30, 50));
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Text, FontFamiliesIncludeTheDeviceNames) {
    std::vector<std::u16string> names;
    // With no context and no family given, the callback runs once per family. lParam carries the
    // vector, and returning 1 asks for the next family.
    EnumFontFamiliesW(
        nullptr, nullptr,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
            reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(font->lfFaceName);
            return 1;
        },
        reinterpret_cast<LPARAM>(&names));
    for (const char16_t* wanted : {u"Tahoma", u"MS Shell Dlg", u"DejaVu Sans"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << std::string(wanted, wanted + 5);
}

TEST(Text, AddedFontFileIsFoundByItsFamily) {
    // Any TrueType file serves; the serif face is one the default does not use.
    const char16_t* path = u"\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSerif.ttf";
    // AddFontResourceW returns how many fonts the file added, here one.
    ASSERT_EQ(AddFontResourceW(path), 1);
    Canvas canvas(10, 10);
    HFONT serif = Font(-20, FW_NORMAL, u"DejaVu Serif"), sans = Font(-20);
    SIZE withSerif{}, withSans{};
    SelectObject(canvas.dc, serif);
    GetTextExtentPoint32W(canvas.dc, u"Illinois", 8, &withSerif);
    SelectObject(canvas.dc, sans);
    GetTextExtentPoint32W(canvas.dc, u"Illinois", 8, &withSans);
    SelectObject(canvas.dc, canvas.old);
    // Different widths for the same text show that the two requests got different faces.
    EXPECT_NE(withSerif.cx, withSans.cx);
    EXPECT_TRUE(RemoveFontResourceW(path));
    // Once removed, the file is no longer added, so a second removal fails.
    EXPECT_FALSE(RemoveFontResourceW(path));
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(serif);
    DeleteObject(sans);
}

TEST(Text, RenderedSampleMatchesItsReference) {
    Canvas canvas(120, 40);
    HFONT font = Font(-12), bold = Font(-12, FW_BOLD);
    SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    SetBkMode(canvas.dc, TRANSPARENT);
    // The count is in UTF-16 units, and every character here takes one unit.
    TextOutW(canvas.dc, 2, 2, u"Zavo: Привет!", 13);
    SelectObject(canvas.dc, bold);
    SetTextColor(canvas.dc, RGB(64, 64, 255));
    TextOutW(canvas.dc, 2, 20, u"Online (3)", 10);
    // The reference is found by the name "text_sample"; a mismatch leaves an error image beside
    // it.
    ExpectMatchesGolden(canvas.dc, 120, 40, "text_sample");
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(bold);
}
