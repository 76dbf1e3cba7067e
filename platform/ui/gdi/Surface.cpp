/*
 * Implements the Surface primitives on top of a few rectangle helpers. Each primitive first
 * narrows the requested area to the part that lies inside both the clip and the surface bounds,
 * then writes row by row through Row. Lines are built from FillPixels squares. CopyPixels writes
 * opaque 0x00RRGGBB pixels with an optional colour key. BlendPixels and BlendCoverage mix with
 * rounded straight alpha through Mix.
 */
#include "platform/ui/gdi/Surface.h"

#include <algorithm>
#include <cstdlib>

namespace platform::ui {

// Every pixel is replaced by `fill`; the old contents are not kept, even where the sizes overlap.
void Surface::Resize(int w, int h, uint32_t fill) {
    width = w;
    height = h;
    pixels.assign(size_t(w) * h, fill);
}

// For example, {0,0,10,10} with {5,5,20,20} gives {5,5,10,10}. Rectangles that are disjoint or
// only touch leave `out` zeroed and return false.
bool IntersectRects(RECT& out, const RECT& a, const RECT& b) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    if (out.left >= out.right || out.top >= out.bottom) {
        out = RECT{0, 0, 0, 0};
        return false;
    }
    return true;
}

// A rectangle that is inverted or has zero width or zero height counts as empty.
bool IsRectEmptyish(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// An empty operand is ignored, so the union of {0,0,0,0} and {5,5,8,8} is {5,5,8,8}, not a
// rectangle stretched to the origin.
RECT UnionRects(const RECT& a, const RECT& b) {
    if (IsRectEmptyish(a)) return b;
    if (IsRectEmptyish(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT OffsetRectBy(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

namespace {
// The part of `area` inside both the clip and the surface.
bool Visible(const Surface& target, const RECT& clip, const RECT& area, RECT& out) {
    RECT limited;
    // Clipping against the surface first keeps every later Row and column index inside the pixel
    // buffer.
    return IntersectRects(limited, clip, target.Bounds()) && IntersectRects(out, limited, area);
}
}  // namespace

void FillPixels(Surface& target, const RECT& clip, RECT area, uint32_t pixel) {
    RECT r;
    if (!Visible(target, clip, area, r)) return;
    for (int y = r.top; y < r.bottom; ++y) std::fill(target.Row(y) + r.left, target.Row(y) + r.right, pixel);
}

void DrawLinePixels(Surface& target, const RECT& clip, int x0, int y0, int x1, int y1, int width, uint32_t pixel) {
    // Bresenham; a wide pen stamps a square centred on each point.
    int half = (width - 1) / 2;
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    // Like the device, the last point of a line is not drawn.
    while (x0 != x1 || y0 != y1) {
        FillPixels(target, clip, RECT{x0 - half, y0 - half, x0 - half + width, y0 - half + width}, pixel);
        int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x0 += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void CopyPixels(Surface& target, const RECT& clip, int x, int y, int destWidth, int destHeight, const Surface& source,
                int sx, int sy, int width, int height, bool useKey, uint32_t key) {
    // Any zero or negative size copies nothing; this also keeps the divisions below from dividing
    // by zero.
    if (width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0) return;
    RECT r;
    if (!Visible(target, clip, RECT{x, y, x + destWidth, y + destHeight}, r)) return;
    const bool plain = destWidth == width && destHeight == height;
    for (int ty = r.top; ty < r.bottom; ++ty) {
        // When scaling, the product is taken in int64_t before dividing. Copying 10 rows into 20,
        // target offset 7 reads source row sy + 7*10/20 = sy + 3.
        int row = sy + (plain ? ty - y : int(int64_t(ty - y) * height / destHeight));
        // Rows and columns that fall outside the source are skipped, leaving the target pixel
        // unchanged.
        if (row < 0 || row >= source.height) continue;
        const uint32_t* from = source.Row(row);
        uint32_t* to = target.Row(ty);
        for (int tx = r.left; tx < r.right; ++tx) {
            int column = sx + (plain ? tx - x : int(int64_t(tx - x) * width / destWidth));
            if (column < 0 || column >= source.width) continue;
            // The alpha byte is cleared before the key comparison, so the key must be given as
            // 0x00RRGGBB.
            uint32_t value = from[column] & 0x00FFFFFFu;
            if (useKey && value == key) continue;
            to[tx] = value;
        }
    }
}

namespace {
inline uint32_t Mix(uint32_t under, uint32_t over, uint32_t alpha) {
    uint32_t inverse = 255 - alpha;
    // Adding 127 rounds to the nearest value: alpha 128 of white over black gives (255*128 + 127)
    // / 255 = 128.
    uint32_t r = (((over >> 16) & 0xFF) * alpha + ((under >> 16) & 0xFF) * inverse + 127) / 255;
    uint32_t g = (((over >> 8) & 0xFF) * alpha + ((under >> 8) & 0xFF) * inverse + 127) / 255;
    uint32_t b = ((over & 0xFF) * alpha + (under & 0xFF) * inverse + 127) / 255;
    return (r << 16) | (g << 8) | b;
}
}  // namespace

void BlendPixels(Surface& target, const RECT& clip, int x, int y, int destWidth, int destHeight,
                 const Surface& source) {
    // An empty destination fails Visible below, so the divisions by destWidth and destHeight are
    // never reached with zero.
    if (source.width <= 0 || source.height <= 0) return;
    RECT r;
    if (!Visible(target, clip, RECT{x, y, x + destWidth, y + destHeight}, r)) return;
    for (int ty = r.top; ty < r.bottom; ++ty) {
        const uint32_t* from = source.Row(int(int64_t(ty - y) * source.height / destHeight));
        uint32_t* to = target.Row(ty);
        for (int tx = r.left; tx < r.right; ++tx) {
            uint32_t value = from[int64_t(tx - x) * source.width / destWidth];
            // Alpha 0 leaves the target alone and 255 replaces it. Anything between is mixed, and
            // the written pixel always has a zero alpha byte.
            uint32_t alpha = value >> 24;
            if (alpha == 255)
                to[tx] = value & 0x00FFFFFFu;
            else if (alpha != 0)
                to[tx] = Mix(to[tx], value, alpha);
        }
    }
}

void BlendCoverage(Surface& target, const RECT& clip, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitch, uint32_t colour) {
    RECT r;
    if (!Visible(target, clip, RECT{x, y, x + width, y + height}, r)) return;
    for (int ty = r.top; ty < r.bottom; ++ty) {
        // The pointer is shifted back by x so that indexing it with target column tx reads mask
        // column tx - x. `pitch` is the number of bytes per mask row.
        const uint8_t* from = coverage + size_t(ty - y) * pitch - x;
        uint32_t* to = target.Row(ty);
        for (int tx = r.left; tx < r.right; ++tx) {
            uint32_t alpha = from[tx];
            if (alpha == 255)
                to[tx] = colour;
            else if (alpha != 0)
                to[tx] = Mix(to[tx], colour, alpha);
        }
    }
}

}  // namespace platform::ui
