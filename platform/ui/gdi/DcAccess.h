// Inside the platform layer: a device context looked up and, when it
// draws on a window, its surface locked for the time of one operation.
#pragma once

#include "platform/ui/gdi/GdiObjects.h"

namespace platform::ui {

struct DcAccess {
    std::shared_ptr<DeviceContext> dc;
    std::unique_lock<std::mutex> lock;

    explicit DcAccess(HDC handle) : dc(LookupGdi<DeviceContext>(handle)) {
        if (dc && dc->surfaceLock) lock = std::unique_lock<std::mutex>(*dc->surfaceLock);
    }
    explicit operator bool() const { return dc && dc->surface; }
    DeviceContext* operator->() const { return dc.get(); }
    Surface& surface() const { return *dc->surface; }
    // A logical rectangle in surface coordinates.
    RECT ToSurface(const RECT& r) const { return OffsetRectBy(r, dc->origin.x, dc->origin.y); }
};

// The stock objects are registered once; these give their handles.
HGDIOBJ StockObject(int index);
COLORREF PenColour(HPEN pen, int* width, bool* hollow);
COLORREF BrushColour(HBRUSH brush, bool* hollow);

}  // namespace platform::ui
