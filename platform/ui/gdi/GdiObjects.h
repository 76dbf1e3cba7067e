// Inside the platform layer: the drawing objects behind GDI handles. Like
// kernel handles, a GDI handle is a small number looked up in a table, so
// a deleted or made-up handle is refused instead of followed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/gdi/Surface.h"

namespace platform::ui {

class SizedFont;

struct GdiObject {
    virtual ~GdiObject() = default;
    bool stock = false;
    std::atomic<int> selections{0};  // device contexts that have it selected
};

struct PenObject : GdiObject {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct BrushObject : GdiObject {
    bool hollow = false;
    COLORREF colour = 0;
};

struct BitmapObject : GdiObject {
    std::shared_ptr<Surface> surface;
};

struct RegionObject : GdiObject {
    RECT rect{};
};

struct FontObject : GdiObject {
    LOGFONTW font{};
    std::shared_ptr<SizedFont> sized;  // resolved on first use
    std::shared_ptr<SizedFont> Sized();
};

// A picture with transparency (0xAARRGGBB pixels).
struct IconObject : GdiObject {
    Surface picture;
};

struct ImageListObject : GdiObject {
    int width = 16;
    int height = 16;
    bool masked = false;
    COLORREF background = CLR_NONE;
    std::vector<Surface> pictures;  // 0xAARRGGBB
};

// A device context draws into a window's part of its top-level window's
// surface, into the whole screen, or into the bitmap selected into a
// memory context.
struct DeviceContext : GdiObject {
    std::shared_ptr<Surface> surface;
    POINT origin{};  // where logical (0, 0) lies on the surface
    RECT limit{};    // what the context may touch at all, in surface coordinates
    RECT clip{};     // the current clip, inside `limit`
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;  // memory contexts only
    COLORREF textColour = 0;
    COLORREF backColour = RGB(255, 255, 255);
    int backMode = OPAQUE;
    POINT position{};
    HWND window = nullptr;
    bool memory = false;
    // Window surfaces are read by the screen composer on other threads.
    std::mutex* surfaceLock = nullptr;
};

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
bool UnregisterGdiObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> LookupGdi(HGDIOBJ handle) {
    auto object = std::dynamic_pointer_cast<T>(LookupGdiObject(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// A device context on `surface`; `limit` and `origin` in surface
// coordinates. Registered; released with DeleteDC or ReleaseDC.
HDC CreateSurfaceContext(std::shared_ptr<Surface> surface, POINT origin, RECT limit, HWND window,
                         std::mutex* surfaceLock);

}  // namespace platform::ui
