/*
 * Keeps the process-wide window table, turns window geometry into surface and screen coordinates
 * by walking parent links, and calls window procedures. Locked expects the caller to hold
 * Wm().lock and returns a raw pointer that is usable only while that lock is held.
 * FindWindowObject takes the lock itself and hands back a shared owner. The geometry helpers reach
 * parents through Locked, so they also need the lock held, as the painting code does.
 * CallProcedure reads the procedure under the lock but calls it after releasing it.
 */
#include "platform/ui/wm/WindowManager.h"

#include <algorithm>

#include "platform/ui/CommonControls.h"
#include "platform/ui/controls/StandardControls.h"
#include "platform/ui/shell/ScreenConfig.h"

namespace platform::ui {

WindowManager& Wm() {
    // Never deleted, so it stays usable while threads end during process exit.
    static WindowManager* manager = new WindowManager;  // lives until the process ends
    return *manager;
}

void StartWindowSystem() {
    static std::once_flag once;
    // The controls are registered once, however many threads call this.
    std::call_once(once, [] {
        RegisterStandardControls();
        RegisterCommonControls();
    });
}

Window* Locked(HWND handle) {
    auto& windows = Wm().windows;
    auto found = windows.find(reinterpret_cast<uintptr_t>(handle));
    return found == windows.end() ? nullptr : found->second.get();
}

std::shared_ptr<Window> FindWindowObject(HWND handle) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    auto& windows = Wm().windows;
    auto found = windows.find(reinterpret_cast<uintptr_t>(handle));
    if (found == windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return found->second;
}

// Either border style gives a one-pixel border.
int BorderWidth(const Window& window) { return (window.style & (WS_BORDER | WS_DLGFRAME)) ? 1 : 0; }

int ScrollBarWidth(const Window& window) {
    return (window.style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
}

RECT ClientRectOf(const Window& window) {
    int border = BorderWidth(window);
    LONG width = window.rect.right - window.rect.left - 2 * border - ScrollBarWidth(window);
    LONG height = window.rect.bottom - window.rect.top - 2 * border;
    // Negative sizes become 0: a window 10 pixels wide with a border and a 15-pixel scroll bar has
    // a client width of 0.
    return RECT{0, 0, std::max<LONG>(0, width), std::max<LONG>(0, height)};
}

Window* TopLevelOf(Window* window) {
    while (window && window->parent) window = Locked(window->parent);
    return window;
}

POINT ClientOriginOnSurface(Window* window) {
    int border = BorderWidth(*window);
    // A top-level client starts just inside its border, so surface coordinates start at the
    // window's outer corner.
    if (!window->parent) return POINT{border, border};
    POINT parent = ClientOriginOnSurface(Locked(window->parent));
    // A child's rect is in its parent's client coordinates, so parent origins add up along the
    // chain.
    return POINT{parent.x + window->rect.left + border, parent.y + window->rect.top + border};
}

bool IsShown(Window* window) {
    for (; window; window = window->parent ? Locked(window->parent) : nullptr)
        if (!(window->style & WS_VISIBLE)) return false;
    return true;
}

RECT VisibleClientOnSurface(Window* window) {
    if (!IsShown(window)) return RECT{0, 0, 0, 0};
    POINT origin = ClientOriginOnSurface(window);
    RECT visible = OffsetRectBy(ClientRectOf(*window), origin.x, origin.y);
    // Narrowed by each ancestor's client area in turn; an empty result means none of the client
    // shows.
    for (Window* ancestor = window->parent ? Locked(window->parent) : nullptr; ancestor;
         ancestor = ancestor->parent ? Locked(ancestor->parent) : nullptr) {
        POINT at = ClientOriginOnSurface(ancestor);
        RECT limit = OffsetRectBy(ClientRectOf(*ancestor), at.x, at.y), narrowed;
        IntersectRects(narrowed, visible, limit);
        visible = narrowed;
    }
    return visible;
}

POINT ScreenOriginOfClient(Window* window) {
    Window* top = TopLevelOf(window);
    POINT origin = ClientOriginOnSurface(window);
    // The top-level window's rect places its surface on the screen.
    return POINT{origin.x + top->rect.left, origin.y + top->rect.top};
}

LRESULT CallProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = nullptr;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        if (Window* window = Locked(handle)) procedure = window->procedure;
    }
    // The procedure runs with the lock released, so it can call functions that take it; a handle
    // with no window gives 0.
    return procedure ? procedure(handle, message, wParam, lParam) : 0;
}

}  // namespace platform::ui
