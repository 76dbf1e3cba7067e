// Device contexts, drawing objects, shapes and block copies.
#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>

#include "platform/ui/Windows.h"
#include "platform/ui/gdi/DcAccess.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/text/Fonts.h"

using namespace platform::ui;

namespace platform::ui {

namespace {

// Slot 18 holds the 1x1 bitmap of new memory contexts.
constexpr int kDefaultBitmap = 18;
// Slots run from 0 to kDefaultBitmap. A slot with no object made for it keeps a null handle, so
// StockObject returns nullptr for that index.
constexpr int kStockCount = 19;

// Builds each stock object on the first StockObject call and registers it, filling objects by
// stock index.
struct StockTable {
    HGDIOBJ objects[kStockCount] = {};
    StockTable() {
        auto brush = [](COLORREF colour, bool hollow = false) {
            auto object = std::make_shared<BrushObject>();
            object->colour = colour;
            object->hollow = hollow;
            return object;
        };
        auto pen = [](COLORREF colour, int style = PS_SOLID) {
            auto object = std::make_shared<PenObject>();
            object->colour = colour;
            object->style = style;
            return object;
        };
        auto font = [](const char16_t* face, int points, LONG weight) {
            auto object = std::make_shared<FontObject>();
            // A negative height asks for the character height in pixels, rounded to the nearest
            // pixel. For example, 9 points at 96 dpi gives -(864 + 36) / 72 = -12, and 8 points
            // gives -(768 + 36) / 72 = -11.
            object->font.lfHeight = -(points * Screen().dpi + 36) / 72;
            object->font.lfWeight = weight;
            std::copy(face, face + std::char_traits<char16_t>::length(face), object->font.lfFaceName);
            return object;
        };
        std::shared_ptr<GdiObject> made[kStockCount];
        made[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        made[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        made[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        made[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        made[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        made[NULL_BRUSH] = brush(0, true);
        made[WHITE_PEN] = pen(RGB(255, 255, 255));
        made[BLACK_PEN] = pen(RGB(0, 0, 0));
        made[NULL_PEN] = pen(0, PS_NULL);
        made[SYSTEM_FONT] = font(u"Tahoma", 9, FW_BOLD);
        made[DEFAULT_GUI_FONT] = font(u"Tahoma", 8, FW_NORMAL);
        // This 1x1 surface backs memory contexts before any bitmap is selected. SelectObject and
        // CreateCompatibleDC give it an empty limit, so nothing is drawn on it.
        auto placeholder = std::make_shared<BitmapObject>();
        placeholder->surface = std::make_shared<Surface>(1, 1);
        made[kDefaultBitmap] = placeholder;
        for (int i = 0; i < kStockCount; ++i) {
            if (!made[i]) continue;
            // Objects are marked stock before they are registered. DeleteObject refuses stock
            // objects, and SelectObject lets the stock bitmap sit in several memory contexts at
            // once.
            made[i]->stock = true;
            objects[i] = RegisterGdiObject(made[i]);
        }
    }
};

}  // namespace

HGDIOBJ StockObject(int index) {
    // The table is initialised once, even under concurrent first calls, and never destroyed, so
    // stock handles stay valid during static destruction.
    static StockTable* table = new StockTable;  // lives until the process ends
    // An index out of range gives nullptr instead of reading past the table.
    return index >= 0 && index < kStockCount ? table->objects[index] : nullptr;
}

// An unknown handle reads as a hollow black pen of width 1, and any width is raised to at least 1.
// Both out-parameters must be non-null.
COLORREF PenColour(HPEN pen, int* width, bool* hollow) {
    auto object = LookupGdi<PenObject>(pen);
    *width = object ? std::max(1, object->width) : 1;
    *hollow = !object || object->style == PS_NULL;
    return object ? object->colour : 0;
}

// An unknown handle reads as a hollow brush, so callers skip filling.
COLORREF BrushColour(HBRUSH brush, bool* hollow) {
    auto object = LookupGdi<BrushObject>(brush);
    *hollow = !object || object->hollow;
    return object ? object->colour : 0;
}

// One mutex shared by every FontObject serialises resolution. The result is cached in sized, so
// ResolveFont runs again only while it keeps returning null.
std::shared_ptr<SizedFont> FontObject::Sized() {
    // Fonts are shared between threads; the first use resolves them once.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!sized) sized = ResolveFont(font);
    return sized;
}

}  // namespace platform::ui

HGDIOBJ GetStockObject(int object) { return StockObject(object); }

// A width below 1, such as 0, is stored as 1.
HPEN CreatePen(int style, int width, COLORREF colour) {
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    pen->width = std::max(1, width);
    pen->colour = colour;
    return static_cast<HPEN>(RegisterGdiObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_shared<BrushObject>();
    brush->colour = colour;
    return static_cast<HBRUSH>(RegisterGdiObject(brush));
}

// Picks a branch by the object's dynamic type and returns the handle it replaced, moving one
// selection count from the old object to the new one. Regions are passed on to SelectClipRgn. The
// context's surface lock is held throughout.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DcAccess access(dc);
    auto selected = LookupGdiObject(object);
    if (!access.dc || !selected) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    if (std::dynamic_pointer_cast<PenObject>(selected)) {
        previous = std::exchange(access->pen, static_cast<HPEN>(object));
    } else if (std::dynamic_pointer_cast<BrushObject>(selected)) {
        previous = std::exchange(access->brush, static_cast<HBRUSH>(object));
    } else if (std::dynamic_pointer_cast<FontObject>(selected)) {
        previous = std::exchange(access->font, static_cast<HFONT>(object));
    } else if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(selected)) {
        // Bitmaps go only into memory contexts. A non-stock bitmap already selected somewhere is
        // refused unless this context already holds it, while the stock placeholder may be shared.
        if (!access->memory || (!bitmap->stock && bitmap->selections > 0 && access->bitmap != object)) return nullptr;
        previous = std::exchange(access->bitmap, static_cast<HBITMAP>(object));
        access->surface = bitmap->surface;
        // Limit and clip reset to the whole new bitmap. The stock placeholder gets an empty
        // rectangle, so nothing is drawn on it.
        access->limit = access->clip = bitmap->stock ? RECT{0, 0, 0, 0} : bitmap->surface->Bounds();
    } else if (auto region = std::dynamic_pointer_cast<RegionObject>(selected)) {
        // Releases the surface lock first, because SelectClipRgn opens its own DcAccess on the
        // same context and would wait on the same mutex.
        access.lock = {};
        // The region kind, not a handle, comes back through the handle type.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    } else {
        return nullptr;
    }
    // The increment comes before the decrement, so reselecting the object already held leaves its
    // count unchanged.
    ++selected->selections;
    if (auto old = LookupGdiObject(previous)) --old->selections;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto found = LookupGdiObject(object);
    // Device contexts are released through DeleteDC, not here.
    if (!found || std::dynamic_pointer_cast<DeviceContext>(found)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Stock objects and objects still selected stay registered, and no last error is set for them.
    if (found->stock || found->selections > 0) return FALSE;
    return UnregisterGdiObject(object) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    auto found = LookupGdiObject(object);
    if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(found)) {
        // A null buffer asks for the size needed.
        if (!buffer) return sizeof(BITMAP);
        if (size < int(sizeof(BITMAP))) return 0;
        // Rows are 32-bit with no padding, so a 10-pixel-wide bitmap reports bmWidthBytes 40.
        // bmBits points at the live pixels.
        BITMAP info{0, bitmap->surface->width, bitmap->surface->height, bitmap->surface->width * 4, 1, 32,
                    bitmap->surface->pixels.data()};
        std::memcpy(buffer, &info, sizeof info);
        return sizeof info;
    }
    if (auto font = std::dynamic_pointer_cast<FontObject>(found)) {
        if (!buffer) return sizeof(LOGFONTW);
        if (size < int(sizeof(LOGFONTW))) return 0;
        std::memcpy(buffer, &font->font, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// The argument is ignored, so every memory context starts the same way.
HDC CreateCompatibleDC(HDC) {
    // A memory context starts with the stock 1x1 bitmap, on which nothing
    // is drawn, as on the device.
    HBITMAP placeholder = static_cast<HBITMAP>(StockObject(kDefaultBitmap));
    auto bitmap = LookupGdi<BitmapObject>(placeholder);
    // The empty limit keeps the placeholder untouched until a real bitmap is selected.
    HDC dc = CreateSurfaceContext(bitmap->surface, POINT{0, 0}, RECT{0, 0, 0, 0}, nullptr, nullptr);
    if (auto context = LookupGdi<DeviceContext>(dc)) {
        context->memory = true;
        context->bitmap = placeholder;
        // Counted like any selection, so the decrement in DeleteDC balances it.
        ++bitmap->selections;
    }
    return dc;
}

// Lowers the selection count of each handle the context holds, skipping any handle that no longer
// resolves, then unregisters the context. The selected objects themselves stay registered.
BOOL DeleteDC(HDC dc) {
    auto context = LookupGdi<DeviceContext>(dc);
    if (!context) return FALSE;
    for (HGDIOBJ selected : {HGDIOBJ(context->pen), HGDIOBJ(context->brush), HGDIOBJ(context->font),
                             HGDIOBJ(context->bitmap)})
        if (auto object = LookupGdiObject(selected)) --object->selections;
    return UnregisterGdiObject(dc) ? TRUE : FALSE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // The area is multiplied in 64 bits, so large sides cannot overflow. For example, 8192x8192 is
    // exactly 1 << 26 pixels and passes, while 8193x8192 fails.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (1 << 26)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::make_shared<Surface>(width, height, 0);
    return static_cast<HBITMAP>(RegisterGdiObject(bitmap));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
    HBITMAP handle = CreateCompatibleBitmap(nullptr, width, height);
    auto bitmap = LookupGdi<BitmapObject>(handle);
    // Only 32-bit bits are copied, with the top byte cleared; other depths leave the zeroed
    // surface. bits must hold width*height 32-bit values.
    if (bitmap && bits && bitsPerPixel == 32) {
        const auto* from = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < bitmap->surface->pixels.size(); ++i) bitmap->surface->pixels[i] = from[i] & 0xFFFFFFu;
    }
    return handle;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (!info || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biHeight >= 0) {
        // Only top-down 32-bit sections: the layout the surfaces have.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A negative biHeight marks a top-down section, so its negation is the height.
    HBITMAP handle = CreateCompatibleBitmap(nullptr, info->bmiHeader.biWidth, -info->bmiHeader.biHeight);
    auto bitmap = LookupGdi<BitmapObject>(handle);
    // The pointer refers to the surface's own pixel storage, so the caller writes straight into
    // the bitmap.
    if (bitmap && bits) *bits = bitmap->surface->pixels.data();
    return handle;
}

// The context is ignored and answers come from the screen configuration. Unknown indices give 0.
int GetDeviceCaps(HDC, int index) {
    switch (index) {
    case HORZRES: return Screen().width;
    case VERTRES: return Screen().height;
    case BITSPIXEL: return 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return Screen().dpi;
    default: return 0;
    }
}

// Each use defines a setter that returns the previous value and a getter, both under the context's
// surface lock. Both return failure for an unknown handle.
#define DC_FIELD_ACCESSOR(Set, Get, Type, field, failure) \
    Type Set(HDC dc, Type value) {                        \
        DcAccess access(dc);                              \
        if (!access.dc) return failure;                   \
        return std::exchange(access->field, value);       \
    }                                                     \
    Type Get(HDC dc) {                                    \
        DcAccess access(dc);                              \
        return access.dc ? access->field : failure;       \
    }
DC_FIELD_ACCESSOR(SetTextColor, GetTextColor, COLORREF, textColour, CLR_INVALID)
DC_FIELD_ACCESSOR(SetBkColor, GetBkColor, COLORREF, backColour, CLR_INVALID)
DC_FIELD_ACCESSOR(SetBkMode, GetBkMode, int, backMode, 0)
#undef DC_FIELD_ACCESSOR

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // The rectangle stays in logical coordinates and is moved by a context's origin only when it
    // is selected.
    auto region = std::make_shared<RegionObject>();
    region->rect = RECT{left, top, right, bottom};
    return static_cast<HRGN>(RegisterGdiObject(region));
}

HRGN CreateRectRgnIndirect(LPCRECT rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

namespace {
// Every clip is a single rectangle, so only the empty and simple kinds occur.
int ClipKind(const RECT& clip) { return IsRectEmptyish(clip) ? NULLREGION : SIMPLEREGION; }
}  // namespace

// A null region restores the clip to the full limit. Otherwise the region replaces the clip,
// intersected with the limit rather than with the current clip.
int SelectClipRgn(HDC dc, HRGN region) {
    DcAccess access(dc);
    if (!access.dc) return ERROR;
    if (!region) {
        access->clip = access->limit;
        return SIMPLEREGION;
    }
    auto object = LookupGdi<RegionObject>(region);
    if (!object) return ERROR;
    IntersectRects(access->clip, access->limit, access.ToSurface(object->rect));
    return ClipKind(access->clip);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DcAccess access(dc);
    if (!access.dc) return ERROR;
    // The clip is copied so the intersection is not written into one of its own inputs. Unlike
    // SelectClipRgn, this narrows the current clip.
    RECT clip = access->clip;
    IntersectRects(access->clip, clip, access.ToSurface(RECT{left, top, right, bottom}));
    return ClipKind(access->clip);
}

int GetClipBox(HDC dc, LPRECT rect) {
    DcAccess access(dc);
    if (!access.dc || !rect) return ERROR;
    *rect = OffsetRectBy(access->clip, -access->origin.x, -access->origin.y);
    return ClipKind(access->clip);
}

int FillRect(HDC dc, LPCRECT rect, HBRUSH brush) {
    DcAccess access(dc);
    // access is false for a context without a surface.
    if (!access || !rect) return 0;
    bool hollow = false;
    COLORREF colour = BrushColour(brush, &hollow);
    // Returns 1 even when a hollow brush draws nothing.
    if (!hollow) FillPixels(access.surface(), access->clip, access.ToSurface(*rect), PixelFromColour(colour));
    return 1;
}

namespace {

// The outline of a rectangle drawn with the pen, inside the rectangle for
// widths above one so that frames stay within what they frame.
void Outline(DcAccess& access, const RECT& r) {
    int width = 1;
    bool hollow = false;
    COLORREF colour = PenColour(access->pen, &width, &hollow);
    if (hollow || IsRectEmptyish(r)) return;
    uint32_t pixel = PixelFromColour(colour);
    RECT s = access.ToSurface(r);
    // The stroke width is capped at the shorter side. For example, a 10x4 rectangle with a width-6
    // pen uses 4, so each strip stays inside the rectangle.
    width = std::min<int>(width, std::min(s.right - s.left, s.bottom - s.top));
    Surface& target = access.surface();
    // Draws four strips (top, bottom, left, right), which overlap at the corners.
    FillPixels(target, access->clip, RECT{s.left, s.top, s.right, s.top + width}, pixel);
    FillPixels(target, access->clip, RECT{s.left, s.bottom - width, s.right, s.bottom}, pixel);
    FillPixels(target, access->clip, RECT{s.left, s.top, s.left + width, s.bottom}, pixel);
    FillPixels(target, access->clip, RECT{s.right - width, s.top, s.right, s.bottom}, pixel);
}

}  // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DcAccess access(dc);
    if (!access) return FALSE;
    bool hollow = false;
    COLORREF colour = BrushColour(access->brush, &hollow);
    // The fill is drawn first, so the outline goes over it.
    if (!hollow)
        FillPixels(access.surface(), access->clip, access.ToSurface(RECT{left, top, right, bottom}),
                   PixelFromColour(colour));
    Outline(access, RECT{left, top, right, bottom});
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    DcAccess access(dc);
    if (!access || right <= left || bottom <= top) return FALSE;
    bool hollowBrush = false, hollowPen = false;
    int width = 1;
    uint32_t fill = PixelFromColour(BrushColour(access->brush, &hollowBrush));
    uint32_t edge = PixelFromColour(PenColour(access->pen, &width, &hollowPen));
    // Each row is spanned at its pixel centre. For 0,0,10,10 the first row has dy = (0.5 - 5) / 5
    // = -0.9 and half = 5 * sqrt(0.19) ≈ 2.18, so it spans lround(2.82) = 3 to lround(7.18) = 7,
    // which is pixels 3 to 6.
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    for (int y = top; y < bottom; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        // Rows whose centre falls outside the ellipse are skipped.
        if (dy * dy > 1) continue;
        double half = rx * std::sqrt(1 - dy * dy);
        int from = int(std::lround(cx - half)), to = int(std::lround(cx + half));
        RECT row = access.ToSurface(RECT{from, y, to, y + 1});
        if (!hollowBrush) FillPixels(access.surface(), access->clip, row, fill);
        if (!hollowPen) {
            // The pen marks only the end pixels of each row, width pixels wide, so the top and
            // bottom edges come from the short rows near the ends.
            FillPixels(access.surface(), access->clip, RECT{row.left, row.top, row.left + width, row.bottom}, edge);
            FillPixels(access.surface(), access->clip, RECT{row.right - width, row.top, row.right, row.bottom}, edge);
        }
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    DcAccess access(dc);
    if (!access.dc) return FALSE;
    // The position is kept in logical coordinates.
    if (previous) *previous = access->position;
    access->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    DcAccess access(dc);
    if (!access) return FALSE;
    int width = 1;
    bool hollow = false;
    COLORREF colour = PenColour(access->pen, &width, &hollow);
    POINT from = access->position;
    if (!hollow)
        DrawLinePixels(access.surface(), access->clip, from.x + access->origin.x, from.y + access->origin.y,
                       x + access->origin.x, y + access->origin.y, width, PixelFromColour(colour));
    // The position moves even when the pen is hollow, so the next LineTo starts here.
    access->position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    // Failures of single segments are not reported, and the current position ends at the last
    // point.
    if (!points || count < 2) return FALSE;
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    for (int i = 1; i < count; ++i) LineTo(dc, points[i].x, points[i].y);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    DcAccess access(dc);
    if (!access) return CLR_INVALID;
    POINT at{x + access->origin.x, y + access->origin.y};
    RECT clip = access->clip;
    // Writes only inside the clip.
    if (at.x < clip.left || at.x >= clip.right || at.y < clip.top || at.y >= clip.bottom) return CLR_INVALID;
    access.surface().Row(at.y)[at.x] = PixelFromColour(colour);
    // Returns the requested colour with its top byte cleared, not a read-back of the pixel.
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DcAccess access(dc);
    if (!access) return CLR_INVALID;
    POINT at{x + access->origin.x, y + access->origin.y};
    RECT limit;
    IntersectRects(limit, access->limit, access.surface().Bounds());
    // Reads are checked against the limit and the surface bounds, not the clip, so pixels outside
    // the clip can still be read.
    if (at.x < limit.left || at.x >= limit.right || at.y < limit.top || at.y >= limit.bottom) return CLR_INVALID;
    return ColourFromPixel(access.surface().Row(at.y)[at.x]);
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT) {
    DcAccess access(dc);
    if (!access || !rect) return FALSE;
    // Only BDR_RAISEDOUTER is examined, so any other edge draws sunken. The flags argument is
    // ignored.
    bool raised = (edge & BDR_RAISEDOUTER) != 0;
    uint32_t light = PixelFromColour(GetSysColor(COLOR_BTNHIGHLIGHT));
    uint32_t dark = PixelFromColour(GetSysColor(COLOR_BTNSHADOW));
    uint32_t topLeft = raised ? light : dark, bottomRight = raised ? dark : light;
    RECT s = access.ToSurface(*rect);
    FillPixels(access.surface(), access->clip, RECT{s.left, s.top, s.right, s.top + 1}, topLeft);
    FillPixels(access.surface(), access->clip, RECT{s.left, s.top, s.left + 1, s.bottom}, topLeft);
    // Bottom and right are drawn last, so their colour wins at the top-right and bottom-left
    // corners.
    FillPixels(access.surface(), access->clip, RECT{s.left, s.bottom - 1, s.right, s.bottom}, bottomRight);
    FillPixels(access.surface(), access->clip, RECT{s.right - 1, s.top, s.right, s.bottom}, bottomRight);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, LPCRECT rect) {
    DcAccess access(dc);
    if (!access || !rect) return FALSE;
    // A dotted frame: every other pixel inverted.
    RECT s = access.ToSurface(*rect), clip;
    IntersectRects(clip, access->clip, access.surface().Bounds());
    auto invert = [&](int x, int y) {
        // The parity of surface coordinates picks the dots, so neighbouring frames share one
        // pattern. Because of the XOR, drawing the same frame twice restores it.
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && ((x + y) & 1) == 0)
            access.surface().Row(y)[x] ^= 0xFFFFFFu;
    };
    for (int x = s.left; x < s.right; ++x) {
        invert(x, s.top);
        invert(x, s.bottom - 1);
    }
    // The columns skip the top and bottom rows, so no corner pixel is inverted twice.
    for (int y = s.top + 1; y < s.bottom - 1; ++y) {
        invert(s.left, y);
        invert(s.right - 1, y);
    }
    return TRUE;
}

namespace {

// The source of a copy: a device context or, for TransparentImage, a
// bitmap. Copying a surface onto itself goes through a snapshot.
struct CopySource {
    // Either shared with the source or a private snapshot.
    std::shared_ptr<Surface> surface;
    // The source origin, which stays zero for bitmaps.
    POINT origin{};
};

// A context with a surface lock is copied under that lock, and the lock is released on return, so
// a copy never holds the source and destination locks together. A bitmap is shared as it is. A
// context without a surface fails.
bool ResolveSource(HANDLE source, CopySource& out) {
    auto object = LookupGdiObject(source);
    if (auto dc = std::dynamic_pointer_cast<DeviceContext>(object)) {
        std::unique_lock<std::mutex> lock;
        if (dc->surfaceLock) lock = std::unique_lock<std::mutex>(*dc->surfaceLock);
        out.surface = dc->surfaceLock ? std::make_shared<Surface>(*dc->surface) : dc->surface;
        out.origin = dc->origin;
        return out.surface != nullptr;
    }
    if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(object)) {
        out.surface = bitmap->surface;
        return true;
    }
    return false;
}

BOOL Copy(HDC destination, int x, int y, int width, int height, HANDLE source, int sx, int sy, int sw, int sh,
          DWORD operation, bool useKey, COLORREF key) {
    // Fill operations ignore the source. PATCOPY uses the selected brush and draws nothing when
    // the brush is hollow.
    if (operation == BLACKNESS || operation == WHITENESS || operation == PATCOPY) {
        DcAccess access(destination);
        if (!access) return FALSE;
        bool hollow = false;
        uint32_t pixel = operation == BLACKNESS   ? 0
                         : operation == WHITENESS ? 0xFFFFFFu
                                                  : PixelFromColour(BrushColour(access->brush, &hollow));
        if (!hollow) FillPixels(access.surface(), access->clip, access.ToSurface(RECT{x, y, x + width, y + height}), pixel);
        return TRUE;
    }
    // Any other raster operation is refused.
    if (operation != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CopySource from;
    if (!ResolveSource(source, from)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Self-copies are found by comparing surface pointers, before the destination lock is taken.
    if (auto self = LookupGdi<DeviceContext>(destination); self && self->surface == from.surface)
        from.surface = std::make_shared<Surface>(*from.surface);
    DcAccess access(destination);
    if (!access) return FALSE;
    // Both positions are moved into surface coordinates. CopyPixels gets the destination and
    // source sizes separately, so they may differ.
    CopyPixels(access.surface(), access->clip, x + access->origin.x, y + access->origin.y, width, height, *from.surface,
               sx + from.origin.x, sy + from.origin.y, sw, sh, useKey, PixelFromColour(key));
    return TRUE;
}

}  // namespace

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD operation) {
    // The source size is the destination size.
    return Copy(destination, x, y, width, height, source, sourceX, sourceY, width, height, operation, false, 0);
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD operation) {
    return Copy(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, operation,
                false, 0);
}

BOOL TransparentImage(HDC destination, int x, int y, int width, int height, HANDLE source, int sourceX, int sourceY,
                      int sourceWidth, int sourceHeight, COLORREF transparent) {
    // A key with bits above the 24 colour bits matches no pixel.
    bool useKey = (transparent & 0xFF000000u) == 0;
    // Always a plain copy, and the source may be a bitmap handle as well as a context. For
    // example, passing 0xFF000000 turns the key off.
    return Copy(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY, useKey,
                transparent);
}
