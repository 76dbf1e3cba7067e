// Inside the platform layer: a block of 32-bit pixels (0x00RRGGBB, or
// 0xAARRGGBB for pictures with transparency), rows top-down, and the
// primitives that draw into it. Every primitive clips to `clip`, given in
// the surface's own coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

inline uint32_t PixelFromColour(COLORREF colour) {
    return (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
}
inline COLORREF ColourFromPixel(uint32_t pixel) {
    return RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
}

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    void Resize(int w, int h, uint32_t fill);
    uint32_t* Row(int y) { return pixels.data() + size_t(y) * width; }
    const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * width; }
    RECT Bounds() const { return RECT{0, 0, width, height}; }
};

bool IntersectRects(RECT& out, const RECT& a, const RECT& b);
bool IsRectEmptyish(const RECT& r);
RECT UnionRects(const RECT& a, const RECT& b);
RECT OffsetRectBy(RECT r, int dx, int dy);

void FillPixels(Surface& target, const RECT& clip, RECT area, uint32_t pixel);
void DrawLinePixels(Surface& target, const RECT& clip, int x0, int y0, int x1, int y1, int width, uint32_t pixel);
// Copies `width` x `height` pixels from `source` at (sx, sy) to (x, y),
// scaling to `destWidth` x `destHeight` (nearest pixel). Pixels equal to
// `key` are skipped when `useKey` is set.
void CopyPixels(Surface& target, const RECT& clip, int x, int y, int destWidth, int destHeight, const Surface& source,
                int sx, int sy, int width, int height, bool useKey, uint32_t key);
// Blends 0xAARRGGBB pixels of `source` over the target (straight alpha).
void BlendPixels(Surface& target, const RECT& clip, int x, int y, int destWidth, int destHeight, const Surface& source);
// Blends `colour` over the target with an 8-bit coverage mask.
void BlendCoverage(Surface& target, const RECT& clip, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitch, uint32_t colour);

}  // namespace platform::ui
