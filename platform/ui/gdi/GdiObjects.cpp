#include "platform/ui/gdi/GdiObjects.h"

#include <unordered_map>

namespace platform::ui {

namespace {

struct GdiTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    // GDI handles are multiples of 4 from 0x10000 on, apart from kernel
    // handles and never reused within a run.
    uintptr_t next = 0x10000;
};

GdiTable& Table() {
    static GdiTable* table = new GdiTable;  // lives until the process ends
    return *table;
}

}  // namespace

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object) {
    GdiTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
    GdiTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second;
}

bool UnregisterGdiObject(HGDIOBJ handle) {
    std::shared_ptr<GdiObject> object;  // released outside the lock
    GdiTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.objects.end()) return false;
    object = std::move(found->second);
    table.objects.erase(found);
    return true;
}

HDC CreateSurfaceContext(std::shared_ptr<Surface> surface, POINT origin, RECT limit, HWND window,
                         std::mutex* surfaceLock) {
    auto context = std::make_shared<DeviceContext>();
    context->surface = std::move(surface);
    context->origin = origin;
    context->limit = limit;
    context->clip = limit;
    context->window = window;
    context->surfaceLock = surfaceLock;
    context->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    context->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    context->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ selected : {HGDIOBJ(context->pen), HGDIOBJ(context->brush), HGDIOBJ(context->font)})
        if (auto object = LookupGdiObject(selected)) ++object->selections;
    return static_cast<HDC>(RegisterGdiObject(std::move(context)));
}

}  // namespace platform::ui
