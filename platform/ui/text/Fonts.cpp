/*
 * Turns a LOGFONT request into a shared SizedFont. ResolveFont first looks the request up in a
 * per-request table. Otherwise it asks Match for a file, trying fonts added through AddFontFile
 * before fontconfig, opens that file with FreeType, derives the pixel size, and reuses any
 * SizedFont already made for the same file, index, size, embolden flag and weight. One
 * process-wide FontSystem holds the FreeType library and every table, guarded by one mutex that
 * each entry point and the SizedFont destructor take. Adding or removing a font file empties the
 * match and request tables, but fonts already made stay in the size cache.
 */
#include "platform/ui/text/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/runtime/Paths.h"

namespace platform::ui {

namespace {

// The device's font roles and the installed family that plays each:
// DejaVu Sans Condensed is close to the device's UI face in width and
// x-height, so layouts made for the device fit here too.
const char* const kUiFamily = "DejaVu Sans Condensed";
const char16_t* const kRoleNames[] = {u"Tahoma", u"MS Shell Dlg", u"MS Shell Dlg 2", u"System"};

// ASCII-only folding, so face names compare without case for Latin letters while other characters
// are left as they are.
std::u16string Lower(std::u16string text) {
    for (auto& c : text)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return text;
}

// A font file registered through AddFontFile; `bold` comes from the face's own style flags.
struct AddedFont {
    std::string path;
    std::u16string family;  // lower case
    bool bold;
};

struct FontSystem {
    std::mutex lock;  // FreeType's library object and the tables below
    FT_Library library = nullptr;
    std::vector<AddedFont> added;
    // (file, face index, pixel size, embolden) -> font
    std::map<std::tuple<std::string, int, int, bool, LONG>, std::shared_ptr<SizedFont>> cache;
    // (lower-case face, bold) -> (file, face index). A failed match is stored too, as an empty
    // file, so it is not looked up again until the table is emptied.
    std::map<std::pair<std::u16string, bool>, std::pair<std::string, int>> matches;
    // (lower-case face, bold, weight, LOGFONT height) -> font: a font made
    // for every paint (the navigation bar's, a control's) is resolved
    // without opening its file again. Emptied with `matches`.
    std::map<std::tuple<std::u16string, bool, LONG, LONG>, std::shared_ptr<SizedFont>> resolved;

    FontSystem() {
        // The FreeType library object is shared by every face opened here, which is why face
        // creation and release happen under `lock`.
        FT_Init_FreeType(&library);
        FcInit();
    }
};

FontSystem& System() {
    // Never destroyed, so the lock and library stay usable for a SizedFont released late in
    // process shutdown, whose destructor takes this lock.
    static FontSystem* system = new FontSystem;  // lives until the process ends
    return *system;
}

// (file, face index) of the best installed match for a family. Called with
// the lock held.
std::pair<std::string, int> Match(FontSystem& system, const std::u16string& face, bool bold) {
    auto key = std::make_pair(Lower(face), bold);
    auto cached = system.matches.find(key);
    if (cached != system.matches.end()) return cached->second;

    std::pair<std::string, int> result;
    // Among added fonts of the same family, the last one with the requested boldness wins; one of
    // the other boldness is used only when nothing was found yet.
    for (const AddedFont& font : system.added)
        if (font.family == key.first && (font.bold == bold || result.first.empty())) result = {font.path, 0};
    if (result.first.empty()) {
        std::string family = Utf8FromWide(face.c_str());
        // The device's role names all map to the UI family, whatever fontconfig would make of
        // them.
        for (const char16_t* role : kRoleNames)
            if (key.first == Lower(role)) family = kUiFamily;
        // An empty face, which ResolveFont passes as its fallback, also asks for the UI family.
        if (family.empty()) family = kUiFamily;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // Config and default substitution fill in the pattern's aliases and unset properties
        // before FcFontMatch ranks the installed fonts against it.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult outcome;
        FcPattern* found = FcFontMatch(nullptr, pattern, &outcome);
        if (found) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(found, FC_INDEX, 0, &index);
                result = {reinterpret_cast<const char*>(file), index};
            }
            FcPatternDestroy(found);
        }
        FcPatternDestroy(pattern);
    }
    system.matches[key] = result;
    return result;
}

int Scale(long fontUnits, int pixelSize, int unitsPerEm) {
    // Rounds up, but values within 0.01 above a whole pixel stay there. For example, 1901 units at
    // 12 px and 2048 units per em give 11.139, which becomes 12, while 11.005 becomes 11 rather
    // than 12.
    return int(std::ceil(double(fontUnits) * pixelSize / unitsPerEm - 0.01));
}

}  // namespace

std::u32string CodePoints(LPCWSTR text, int length) {
    std::u32string points;
    points.reserve(length);
    for (int i = 0; i < length; ++i) {
        char32_t unit = text[i];
        // A high surrogate followed by a low one forms one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            points.push_back(0xFFFD);
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

SizedFont::SizedFont(void* face, int pixelSize, bool embolden, LONG weight) : face_(face), embolden_(embolden) {
    FT_Face ft = static_cast<FT_Face>(face_);
    // The face is set to this size once and never resized, since each SizedFont owns its own face.
    FT_Set_Pixel_Sizes(ft, 0, pixelSize);
    // Cell height from the face's Windows metrics where it has them, as
    // the device measures it.
    long ascender = ft->ascender, descender = -ft->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    // Guards the divisions in Scale against a face that reports no units per em.
    int unitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
    metrics_.tmAscent = Scale(ascender, pixelSize, unitsPerEm);
    metrics_.tmDescent = Scale(descender, pixelSize, unitsPerEm);
    metrics_.tmHeight = metrics_.tmAscent + metrics_.tmDescent;
    // Internal leading is whatever the cell adds above the em size, clamped at zero when the
    // Windows metrics are tighter than the em.
    metrics_.tmInternalLeading = std::max(0, int(metrics_.tmHeight - pixelSize));
    metrics_.tmWeight = weight;
    metrics_.tmFirstChar = 0x20;
    metrics_.tmLastChar = 0xFFFC;
    metrics_.tmDefaultChar = u'?';
    metrics_.tmBreakChar = u' ';
    metrics_.tmDigitizedAspectX = metrics_.tmDigitizedAspectY = 96;
    metrics_.tmCharSet = DEFAULT_CHARSET;
    metrics_.tmPitchAndFamily = 0x06;  // variable pitch, TrueType
    // The average width the device reports is that of the lower-case
    // letters weighted by use; 'x' is a close and stable stand-in.
    metrics_.tmAveCharWidth = GetGlyph(U'x').advance;
    // These GetGlyph calls render and cache 'x', 'W' and 'M' before the font is shared, so they
    // take only the font's own lock.
    metrics_.tmMaxCharWidth = std::max<LONG>(GetGlyph(U'W').advance, GetGlyph(U'M').advance);
}

SizedFont::~SizedFont() {
    // FreeType faces must be created and released under the same lock as the library they came
    // from.
    std::lock_guard<std::mutex> guard(System().lock);
    FT_Done_Face(static_cast<FT_Face>(face_));
}

const Glyph& SizedFont::GetGlyph(char32_t code) {
    if (code < 256) {
        // Fast path without the lock. The acquire pairs with the release store below, so a reader
        // that sees the pointer also sees the glyph's finished fields. Pointers stay valid because
        // unordered_map elements never move on rehash.
        if (const Glyph* glyph = latin_[code].load(std::memory_order_acquire)) return *glyph;
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto found = glyphs_.find(code);
    // Render is only ever called with `lock_` held, because the face's glyph slot is shared by
    // every render.
    const Glyph& glyph = found != glyphs_.end() ? found->second : Render(code);
    if (code < 256) latin_[code].store(&glyph, std::memory_order_release);
    return glyph;
}

const Glyph& SizedFont::Render(char32_t code) {
    FT_Face ft = static_cast<FT_Face>(face_);
    // The map entry is created before loading, so a glyph that fails to load or render stays
    // cached as an empty, zero-advance glyph and is not retried.
    Glyph& glyph = glyphs_[code];
    FT_UInt index = FT_Get_Char_Index(ft, code);
    // A missing character is drawn as '?'. If the face has no '?' either, the index stays 0, the
    // face's missing-glyph shape.
    if (index == 0 && code != U'?') index = FT_Get_Char_Index(ft, U'?');
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return glyph;
    if (embolden_) FT_GlyphSlot_Embolden(ft->glyph);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    glyph.left = ft->glyph->bitmap_left;
    glyph.top = ft->glyph->bitmap_top;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    // The advance is in 26.6 fixed point, rounded to the nearest pixel. For example, 460 gives
    // (460 + 32) >> 6 = 7.
    glyph.advance = int((ft->glyph->advance.x + 32) >> 6);
    glyph.coverage.resize(size_t(glyph.width) * glyph.height);
    // Copied row by row because the bitmap's pitch can be wider than its width; the padding bytes
    // are dropped so coverage is packed width x height.
    for (int y = 0; y < glyph.height; ++y)
        std::copy(bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, bitmap.buffer + ptrdiff_t(y) * bitmap.pitch + glyph.width,
                  glyph.coverage.begin() + ptrdiff_t(y) * glyph.width);
    return glyph;
}

std::shared_ptr<SizedFont> ResolveFont(const LOGFONTW& font) {
    FontSystem& system = System();
    std::u16string face(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, 0));
    // A weight of 600 or more counts as bold, and weight 0 means FW_NORMAL. FontFileFor uses the
    // same threshold.
    bool bold = font.lfWeight >= 600;
    LONG weight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    std::lock_guard<std::mutex> guard(system.lock);
    auto request = std::make_tuple(Lower(face), bold, weight, font.lfHeight);
    // The request table maps equal LOGFONT essentials straight to a font without opening any file.
    if (auto known = system.resolved.find(request); known != system.resolved.end()) return known->second;
    auto [file, index] = Match(system, face, bold);
    // When neither the added fonts nor fontconfig produced a file, the match for the empty face,
    // which is the UI family, is used.
    if (file.empty()) std::tie(file, index) = Match(system, u"", bold);

    FT_Face ft = nullptr;
    if (FT_New_Face(system.library, file.c_str(), index, &ft) != 0) return nullptr;
    // A negative height is the character (em) height; a positive one the
    // cell height, which includes the internal leading.
    int pixelSize = 12;
    if (font.lfHeight < 0) {
        pixelSize = -font.lfHeight;
    } else if (font.lfHeight > 0) {
        long cell = ft->ascender - ft->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->usWinAscent)
            cell = os2->usWinAscent + os2->usWinDescent;
        // The cell height is scaled back to an em size. For example, lfHeight 16 with 2048 units
        // per em and a 2384-unit cell gives round(13.74) = 14 px.
        pixelSize = std::max(1, int(std::lround(double(font.lfHeight) * ft->units_per_EM / cell)));
    }
    pixelSize = std::min(pixelSize, 400);
    // Bold is synthesised only when the chosen face is not bold already.
    bool embolden = bold && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
    auto key = std::make_tuple(file, index, pixelSize, embolden, weight);
    auto cached = system.cache.find(key);
    if (cached != system.cache.end()) {
        // The font already made for this file and size owns its own face, so the one opened here
        // to measure is released.
        FT_Done_Face(ft);
        system.resolved.emplace(request, cached->second);
        return cached->second;
    }
    auto sized = std::make_shared<SizedFont>(ft, pixelSize, embolden, weight);
    system.cache.emplace(key, sized);
    system.resolved.emplace(request, sized);
    return sized;
}

std::string FontFileFor(const std::u16string& face, LONG weight) {
    FontSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    return Match(system, face, weight >= 600).first;
}

// Returns 1 when the file was registered and 0 when FreeType cannot open it or it has no family
// name. Registering one path twice adds two entries.
int AddFontFile(const std::string& hostPath) {
    FontSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    FT_Face ft = nullptr;
    if (FT_New_Face(system.library, hostPath.c_str(), 0, &ft) != 0) return 0;
    std::u16string family = Lower(WideFromUtf8(ft->family_name ? ft->family_name : ""));
    bool bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    FT_Done_Face(ft);
    if (family.empty()) return 0;
    system.added.push_back(AddedFont{hostPath, family, bold});
    // Cached matches and requests may now resolve differently, so both are emptied. Fonts already
    // in `cache` stay reachable by their file key.
    system.matches.clear();
    system.resolved.clear();
    return 1;
}

bool RemoveFontFile(const std::string& hostPath) {
    FontSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    // Every entry with this path is removed. The return value is false when there was none.
    auto end = std::remove_if(system.added.begin(), system.added.end(),
                              [&](const AddedFont& font) { return font.path == hostPath; });
    if (end == system.added.end()) return false;
    system.added.erase(end, system.added.end());
    system.matches.clear();
    system.resolved.clear();
    return true;
}

std::vector<std::u16string> FontFamilies() {
    // The role names are always listed, even when no installed font bears them; the set also sorts
    // and removes duplicates.
    std::set<std::u16string> names(std::begin(kRoleNames), std::end(kRoleNames));
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // fontconfig is queried before the lock is taken; only the added fonts and the FreeType
    // library need it.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            names.insert(WideFromUtf8(reinterpret_cast<const char*>(family)));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FontSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    for (const AddedFont& font : system.added) {
        FT_Face ft = nullptr;
        // Added files are opened again to read their original-case family name, since `added`
        // keeps only the lower-case one.
        if (FT_New_Face(system.library, font.path.c_str(), 0, &ft) == 0) {
            names.insert(WideFromUtf8(ft->family_name ? ft->family_name : ""));
            FT_Done_Face(ft);
        }
    }
    return std::vector<std::u16string>(names.begin(), names.end());
}

}  // namespace platform::ui
