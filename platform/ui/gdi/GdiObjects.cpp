/*
 * Keeps GDI objects in a single process-wide handle table and builds device contexts over a
 * surface. Objects go in as shared pointers and come back from lookups as shared pointers, found
 * by handle. A new context takes the stock black pen, white brush and system font, each counted as
 * a selection.
 */
#include "platform/ui/gdi/GdiObjects.h"

#include "platform/runtime/HandleTable.h"

namespace platform::ui {

namespace {

HandleTable<GdiObject>& Table() {
    // GDI handles start at 0x10000, apart from kernel handles; the table
    // lives until the process ends.
    static auto* table = new HandleTable<GdiObject>(0x10000);
    return *table;
}

}  // namespace

// The table receives the shared pointer, and each lookup hands back another shared pointer to the
// same object.
HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object) { return Table().Register(std::move(object)); }

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) { return Table().Lookup(handle); }

bool UnregisterGdiObject(HGDIOBJ handle) { return Table().Unregister(handle); }

HDC CreateSurfaceContext(std::shared_ptr<Surface> surface, POINT origin, RECT limit, HWND window,
                         std::mutex* surfaceLock) {
    auto context = std::make_shared<DeviceContext>();
    context->surface = std::move(surface);
    context->origin = origin;
    context->limit = limit;
    // The clip starts as the full limit, and SelectClipRgn with a null region returns to it.
    context->clip = limit;
    context->window = window;
    context->surfaceLock = surfaceLock;
    context->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    context->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    context->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // These are counted as selections so that DeleteDC can lower the counts again.
    for (HGDIOBJ selected : {HGDIOBJ(context->pen), HGDIOBJ(context->brush), HGDIOBJ(context->font)})
        if (auto object = LookupGdiObject(selected)) ++object->selections;
    return static_cast<HDC>(RegisterGdiObject(std::move(context)));
}

}  // namespace platform::ui
