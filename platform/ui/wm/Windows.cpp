// Window classes, windows and their geometry, attributes, focus,
// activation and capture.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/PeerInstance.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/wm/Caret.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

// Folds only the ASCII letters A to Z to lower case and leaves every other code unit as it is, so
// "Edit" and "EDIT" both become "edit" when class names are compared.
std::u16string Lower(std::u16string text) {
    for (auto& c : text)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return text;
}

// A null name gives an empty key. An integer resource name gives "#" followed by one code unit
// made from the value. Any other name is copied as a string.
std::u16string NameOf(LPCWSTR name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) return u"#" + std::u16string(1, char16_t(reinterpret_cast<ULONG_PTR>(name)));
    return name;
}

// With the lock held.
std::shared_ptr<WindowClass> FindClass(const std::u16string& name) {
    // A linear search that compares lowered names, so the case of a class name never matters.
    // RegisterClassW refuses a name that already matches, so classes it adds never collide.
    std::u16string key = Lower(name);
    for (auto& windowClass : Wm().classes)
        if (Lower(windowClass->name) == key) return windowClass;
    return nullptr;
}

// A handle that is no longer in the table counts as not top-most. The lock must be held, as for
// every Locked call.
bool IsTopmost(HWND handle) {
    Window* window = Locked(handle);
    return window && (window->exStyle & WS_EX_TOPMOST);
}

// Puts a top-level window at the top of its band (top-most windows stay
// above the others). With the lock held.
void RaiseTopLevel(HWND handle) {
    // The handle is removed first so that it appears only once; for a new window the removal does
    // nothing. A top-most window goes to the very end. Any other window goes just below the first
    // top-most one. Example: with [A, B, T], where T is top-most, raising A gives [B, A, T] and
    // raising T gives [A, B, T].
    auto& order = Wm().topLevels;
    order.erase(std::remove(order.begin(), order.end(), handle), order.end());
    auto at = order.end();
    if (!IsTopmost(handle))
        at = std::find_if(order.begin(), order.end(), [](HWND other) { return IsTopmost(other); });
    order.insert(at, handle);
}

// A window with no queue counts as belonging to another thread.
bool SameThread(Window* window) { return window->queue && window->queue->threadId == GetCurrentThreadId(); }

// A null rectangle marks the whole client area, and TRUE asks for the background to be erased as
// well.
void InvalidateWhole(HWND handle) { InvalidateRect(handle, nullptr, TRUE); }

// The parent's area that a window covered, so that it repaints what the
// window no longer hides.
void InvalidateCovered(HWND handle) {
    // Only the parent and the rectangle are copied under the lock. The rectangle is already in the
    // parent's client coordinates, so it can be passed straight to InvalidateRect. A top-level
    // window's rectangle is on the screen, so the screen as a whole is marked changed instead.
    HWND parent = nullptr;
    RECT covered{};
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return;
        parent = window->parent;
        covered = window->rect;
    }
    if (parent)
        InvalidateRect(parent, &covered, TRUE);
    else
        ScreenChanged();
}

// The last visible, enabled top-level window other than `except`.
HWND NextToActivate(HWND except) {
    // Walks the z-order from the top down (the vector stores the bottom first). It skips windows
    // that are being destroyed, hidden, disabled or marked no-activate, and returns null when none
    // is left.
    std::lock_guard<std::mutex> guard(Wm().lock);
    auto& order = Wm().topLevels;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* window = Locked(*it);
        if (*it != except && window && !window->destroying && (window->style & WS_VISIBLE) &&
            !(window->style & WS_DISABLED) && !(window->exStyle & kExNoActivate))
            return *it;
    }
    return nullptr;
}

// Returns the previously active window. It returns null without changing anything for an unknown
// handle or a child window. A null handle deactivates without raising anything. The state changes
// under the lock, and WM_ACTIVATE is sent only after the lock is released.
HWND Activate(HWND handle) {
    HWND previous;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = handle ? Locked(handle) : nullptr;
        if (handle && (!window || window->parent)) return nullptr;
        // Popup menus and the soft-key bars never take the activation.
        if (window && (window->exStyle & kExNoActivate)) return Wm().active;
        previous = Wm().active;
        // Re-activating the active window only raises it in the z-order; no WM_ACTIVATE is sent.
        if (previous == handle) {
            if (handle) RaiseTopLevel(handle);
            return previous;
        }
        Wm().active = handle;
        if (handle) RaiseTopLevel(handle);
    }
    ScreenChanged();
    // The old window is told first (WA_INACTIVE, with the new window in lParam), then the new one
    // (WA_ACTIVE, with the old one in lParam). The old window is checked again because it may have
    // been destroyed since the lock was dropped.
    if (previous && IsWindow(previous))
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(handle));
    if (handle) SendMessageW(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    return previous;
}

// The destroying flag is set first, so that a nested call for the same window (from an owned
// window or a handler) returns at once. Owned windows go first. Then this window gets WM_DESTROY,
// then its children are torn down recursively, then it gets WM_NCDESTROY. The children list is
// copied because handlers may change it.
void DestroyTree(HWND handle) {
    std::vector<HWND> owned, children;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window || window->destroying) return;
        window->destroying = true;
        for (auto& [value, other] : Wm().windows)
            if (other->owner == handle && !other->destroying) owned.push_back(other->handle);
        children = window->children;
    }
    for (HWND other : owned) DestroyWindow(other);
    CallProcedure(handle, WM_DESTROY, 0, 0);
    for (HWND child : children) DestroyTree(child);
    CallProcedure(handle, WM_NCDESTROY, 0, 0);
    CaretWindowDestroyed(handle);

    // Declared before the guard so that it is destroyed after the guard unlocks. The Window
    // object, and anything its destructor frees, is therefore released outside the lock.
    std::shared_ptr<Window> released;  // freed outside the lock
    std::lock_guard<std::mutex> guard(Wm().lock);
    auto& manager = Wm();
    auto found = manager.windows.find(reinterpret_cast<uintptr_t>(handle));
    // Another path may already have taken the entry out of the table.
    if (found == manager.windows.end()) return;
    released = found->second;
    manager.windows.erase(found);
    if (Window* parent = Locked(released->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    manager.topLevels.erase(std::remove(manager.topLevels.begin(), manager.topLevels.end(), handle),
                            manager.topLevels.end());
    // Focus, capture and activation are cleared here without any messages; DestroyWindow has
    // already moved focus and activation away where needed.
    if (manager.focus == handle) manager.focus = nullptr;
    if (manager.capture == handle) manager.capture = nullptr;
    if (manager.active == handle) manager.active = nullptr;
    // The window's timers are dropped from its thread's queue. The queue's own lock is taken here
    // while the manager's lock is held.
    if (released->queue) {
        std::lock_guard<std::mutex> queueGuard(released->queue->lock);
        auto& timers = released->queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == handle; }),
                     timers.end());
    }
}

}  // namespace

// Needs a structure, a class name and a procedure. The structure is copied, but its name and
// menu-name pointers are cleared because they point into the caller's memory; the name lives on in
// WindowClass::name. The atom is 0xC000 plus the class count after adding, so the first class
// registered here gets 0xC001.
ATOM RegisterClassW(const WNDCLASSW* info) {
    if (!info || !info->lpszClassName || !info->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(Wm().lock);
    std::u16string name = NameOf(info->lpszClassName);
    if (FindClass(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->info = *info;
    windowClass->info.lpszClassName = nullptr;
    windowClass->info.lpszMenuName = nullptr;
    Wm().classes.push_back(windowClass);
    return ATOM(0xC000 + Wm().classes.size());
}

// The system classes are started before the lock is taken, because StartWindowSystem must never
// run with the lock held. The instance is ignored. Windows that already exist keep their shared
// pointer to the class.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    StartWindowSystem();
    std::lock_guard<std::mutex> guard(Wm().lock);
    auto windowClass = FindClass(NameOf(className));
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    auto& classes = Wm().classes;
    classes.erase(std::remove(classes.begin(), classes.end(), windowClass), classes.end());
    return TRUE;
}

// The copy that comes back has null name and menu-name pointers. A null output pointer is reported
// as ERROR_CLASS_DOES_NOT_EXIST too.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* info) {
    StartWindowSystem();
    std::lock_guard<std::mutex> guard(Wm().lock);
    auto windowClass = FindClass(NameOf(className));
    if (!windowClass || !info) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *info = windowClass->info;
    return TRUE;
}

// Everything that can fail is checked under one lock before the window enters the table. Messages
// are sent only after the lock is released: WM_CREATE, then WM_SIZE and WM_MOVE. Visible windows
// are then invalidated, and visible top-level windows are also activated.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    StartWindowSystem();
    auto window = std::make_shared<Window>();
    HWND handle;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        window->windowClass = FindClass(NameOf(className));
        if (!window->windowClass) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        Window* parentWindow = parent ? Locked(parent) : nullptr;
        if (parent && !parentWindow) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) && !parentWindow) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The defaults come from the work area for top-level windows and are zero for children. y
        // follows only a defaulted x, and height only a defaulted width. Example: with a work area
        // of {0, 26, 240, 320}, CW_USEDEFAULT for both x and width gives the rectangle {0, 26,
        // 240, 320}.
        if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
            RECT work = (style & WS_CHILD) ? RECT{0, 0, 0, 0} : Screen().WorkArea();
            if (x == CW_USEDEFAULT) x = work.left, y = work.top;
            if (width == CW_USEDEFAULT) width = work.right - work.left, height = work.bottom - work.top;
        }
        window->procedure = window->windowClass->info.lpfnWndProc;
        window->style = style;
        window->exStyle = exStyle;
        window->text = windowName ? windowName : u"";
        // The extra bytes start as zero; a negative cbWndExtra gives none. A negative width or
        // height is clamped to zero in the rectangle below.
        window->extra.assign(size_t(std::max(0, window->windowClass->info.cbWndExtra)), 0);
        window->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        // The window belongs to the creating thread's queue. DestroyWindow refuses calls from any
        // other thread.
        window->queue = CurrentQueue();
        if (style & WS_CHILD) {
            window->parent = parent;
            // For a child window the menu argument carries the control ID.
            window->id = reinterpret_cast<UINT_PTR>(menu);
        } else {
            // A top-level window's "parent" is its owner.
            window->owner = parentWindow ? TopLevelOf(parentWindow)->handle : nullptr;
            window->surface = std::make_shared<Surface>(std::max(1, width), std::max(1, height), 0xFFFFFFu);
        }
        // Handles come from a counter that steps by 4 and only grows, so a handle of a destroyed
        // window is not issued again.
        handle = reinterpret_cast<HWND>(Wm().next);
        Wm().next += 4;
        window->handle = handle;
        Wm().windows.emplace(reinterpret_cast<uintptr_t>(handle), window);
        // A new child is appended, which puts it on top of its siblings. A top-level window is
        // raised within its band.
        if (window->parent)
            parentWindow->children.push_back(handle);
        else
            RaiseTopLevel(handle);
    }
    // lpszClass is null when the class was named by an integer resource.
    CREATESTRUCTW create{parameter, instance, menu, parent, height, width, y, x, LONG(style), windowName,
                         IS_INTRESOURCE(className) ? nullptr : className, exStyle};
    // When WM_CREATE returns -1 the window is destroyed and null is returned. If a handler
    // destroyed the window itself, the IsWindow check returns null as well.
    if (CallProcedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    RECT client;
    GetClientRect(handle, &client);
    // These go straight to the procedure with the final client size and the position (possibly
    // defaulted).
    CallProcedure(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    CallProcedure(handle, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) {
        InvalidateWhole(handle);
        if (!(style & WS_CHILD)) Activate(handle);
    }
    return handle;
}

// Only the window's own thread may destroy it. Focus is found by walking from the focused window
// up through its parents.
BOOL DestroyWindow(HWND handle) {
    HWND parent = nullptr;
    bool wasActive = false, hadFocusInside = false;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (!SameThread(window)) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return FALSE;
        }
        parent = window->parent;
        wasActive = Wm().active == handle;
        for (Window* focus = Locked(Wm().focus); focus; focus = Locked(focus->parent))
            if (focus->handle == handle) hadFocusInside = true;
    }
    // The order matters. Focus and activation leave while the window still exists, so WM_KILLFOCUS
    // and WM_ACTIVATE reach it. The covered area is read before DestroyTree removes the rectangle.
    // The next window is chosen only after the tree is gone.
    if (hadFocusInside) SetFocus(nullptr);
    if (wasActive) Activate(nullptr);
    if (parent) InvalidateCovered(handle);
    DestroyTree(handle);
    ScreenChanged();
    if (wasActive)
        if (HWND next = NextToActivate(handle)) Activate(next);
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    // A null handle is never a window.
    return handle && Locked(handle) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    // Checks WS_VISIBLE on the window and on every ancestor, not just on the window itself.
    return window && IsShown(window) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

// Follows the parent chain, so grandchildren count. Owners do not count, and a window is never its
// own child.
BOOL IsChild(HWND parent, HWND handle) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    for (Window* window = Locked(handle); window && window->parent; window = Locked(window->parent))
        if (window->parent == parent) return TRUE;
    return FALSE;
}

// Returns the previous disabled state: nonzero means the window was disabled. When nothing changes
// it returns at once, without WM_ENABLE or a repaint. Disabling a window that holds the focus, or
// whose descendant holds it, drops the focus first.
BOOL EnableWindow(HWND handle, BOOL enable) {
    bool wasDisabled, focusInside = false;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return FALSE;
        wasDisabled = (window->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) return wasDisabled;
        window->style = enable ? (window->style & ~WS_DISABLED) : (window->style | WS_DISABLED);
        for (Window* focus = Locked(Wm().focus); focus; focus = Locked(focus->parent))
            if (focus->handle == handle) focusInside = true;
    }
    if (!enable && focusInside) SetFocus(nullptr);
    SendMessageW(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateWhole(handle);
    return wasDisabled;
}

// SW_HIDE and SW_MINIMIZE hide the window; every other command shows it. Returns whether the
// window was visible before the call.
BOOL ShowWindow(HWND handle, int command) {
    bool show = command != SW_HIDE && command != SW_MINIMIZE, wasVisible, topLevel, active;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return FALSE;
        wasVisible = (window->style & WS_VISIBLE) != 0;
        topLevel = !window->parent;
        active = Wm().active == handle;
    }
    if (wasVisible != show) {
        // WM_SHOWWINDOW goes out before the style changes, so the handler still sees the old
        // visibility. The window is looked up again afterwards because the handler may have
        // destroyed it.
        SendMessageW(handle, WM_SHOWWINDOW, show, 0);
        {
            std::lock_guard<std::mutex> guard(Wm().lock);
            if (Window* window = Locked(handle))
                window->style = show ? (window->style | WS_VISIBLE) : (window->style & ~WS_VISIBLE);
        }
        if (show)
            InvalidateWhole(handle);
        else
            InvalidateCovered(handle);
        ScreenChanged();
    }
    // Showing a top-level window activates it even when it was already visible, except with
    // SW_SHOWNA. Hiding the active window passes activation to the next candidate, or to null.
    if (topLevel && show && command != SW_SHOWNA) Activate(handle);
    if (topLevel && !show && active) Activate(NextToActivate(handle));
    return wasVisible;
}

// The new rectangle keeps the old origin under SWP_NOMOVE and the old size under SWP_NOSIZE.
// Example: old {10, 10, 110, 60} with x=20, y=30 and SWP_NOSIZE becomes {20, 30, 120, 80}, which
// is moved but not sized.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    bool moved, sized;
    RECT old;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        old = window->rect;
        RECT next = old;
        if (!(flags & SWP_NOMOVE)) next = RECT{x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
        if (!(flags & SWP_NOSIZE)) next.right = next.left + std::max(0, width), next.bottom = next.top + std::max(0, height);
        moved = next.left != old.left || next.top != old.top;
        sized = next.right - next.left != old.right - old.left || next.bottom - next.top != old.bottom - old.top;
        window->rect = next;
        // A size change replaces the top-level surface with a fresh one of the new size, so the
        // old pixels are dropped until the window repaints.
        if (sized && window->surface)
            window->surface = std::make_shared<Surface>(std::max<int>(1, next.right - next.left),
                                                        std::max<int>(1, next.bottom - next.top), 0xFFFFFFu);
        // Only top-level windows change their z-order here. The top-most flag is set or cleared
        // before the raise so that the window lands in the right band. Any other insertAfter value
        // just raises the window within its band.
        if (!(flags & SWP_NOZORDER) && !window->parent) {
            if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
            RaiseTopLevel(handle);
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(handle, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
    // The parent repaints the old area of a child and the window repaints all of itself. WINDOWPOS
    // carries the arguments as they were passed, not the resulting rectangle. DefWindowProcW turns
    // the message into WM_SIZE and WM_MOVE.
    if (moved || sized) {
        HWND parent = GetParent(handle);
        if (parent && (GetWindowLongW(handle, GWL_STYLE) & WS_CHILD)) InvalidateRect(parent, &old, TRUE);
        InvalidateWhole(handle);
        ScreenChanged();
        WINDOWPOS position{handle, insertAfter, x, y, width, height, flags};
        SendMessageW(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    }
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
    // The repaint flag is ignored. The z-order and activation never change.
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A top-level rectangle is already in screen coordinates. A child's rectangle is shifted by the
// screen origin of its parent's client area.
BOOL GetWindowRect(HWND handle, LPRECT rect) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window || !rect) return FALSE;
    if (!window->parent) {
        *rect = window->rect;
        return TRUE;
    }
    POINT origin = ScreenOriginOfClient(Locked(window->parent));
    *rect = OffsetRectBy(window->rect, origin.x, origin.y);
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window || !rect) return FALSE;
    *rect = ClientRectOf(*window);
    return TRUE;
}

BOOL ClientToScreen(HWND handle, LPPOINT point) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window || !point) return FALSE;
    POINT origin = ScreenOriginOfClient(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window || !point) return FALSE;
    POINT origin = ScreenOriginOfClient(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// One shift is found by mapping the point (0, 0) from the client area of `from` to the screen and
// then into the client area of `to`; a null handle stands for the screen. Example: client origins
// at screen (5, 30) and (0, 26) give a shift of (5, 4). The shift is packed into the return value.
// `points` must hold `count` entries.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT shift{0, 0};
    if (from) ClientToScreen(from, &shift);
    if (to) ScreenToClient(to, &shift);
    for (UINT i = 0; i < count; ++i) points[i].x += shift.x, points[i].y += shift.y;
    return MAKELPARAM(shift.x, shift.y);
}

HWND GetParent(HWND handle) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return nullptr;
    // A top-level window reports its owner here.
    return window->parent ? window->parent : window->owner;
}

// Both sibling lists are stored bottom first, so the top is at the back. Example: with [A, B, C],
// GW_HWNDFIRST gives C, GW_HWNDNEXT of B gives A, GW_HWNDPREV of B gives C, and GW_CHILD gives a
// parent's last child.
HWND GetWindow(HWND handle, UINT relation) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return nullptr;
    if (relation == GW_OWNER) return window->owner;
    if (relation == GW_CHILD) return window->children.empty() ? nullptr : window->children.back();
    // Siblings, top of the z-order first as on the device.
    const std::vector<HWND>& order = window->parent ? Locked(window->parent)->children : Wm().topLevels;
    auto at = std::find(order.begin(), order.end(), handle);
    switch (relation) {
    case GW_HWNDFIRST: return order.back();
    case GW_HWNDLAST: return order.front();
    case GW_HWNDNEXT: return at == order.begin() ? nullptr : *(at - 1);
    case GW_HWNDPREV: return at + 1 == order.end() ? nullptr : *(at + 1);
    default: return nullptr;
    }
}

// No desktop window object exists. Null is returned, the same value that top-level windows hold as
// their parent.
HWND GetDesktopWindow() { return nullptr; }

// Named indices are read from their fields. Any other index is a byte offset into the extra bytes,
// where a whole LONG_PTR must fit. Example: with 8 extra bytes and an 8-byte LONG_PTR, index 0
// works and index 4 fails. memcpy copes with offsets that are not aligned.
LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWL_ID: return LONG_PTR(window->id);
    case GWL_STYLE: return LONG_PTR(LONG(window->style));
    case GWL_EXSTYLE: return LONG_PTR(window->exStyle);
    case GWL_USERDATA: return window->userData;
    default: break;
    }
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG_PTR value;
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

// Returns the value that was replaced. Changing the style or extended style here sends no message
// and causes no repaint.
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(std::exchange(window->procedure, reinterpret_cast<WNDPROC>(value)));
    case GWL_ID: return LONG_PTR(std::exchange(window->id, UINT_PTR(value)));
    case GWL_STYLE: return LONG_PTR(LONG(std::exchange(window->style, DWORD(value))));
    case GWL_EXSTYLE: return LONG_PTR(std::exchange(window->exStyle, DWORD(value)));
    case GWL_USERDATA: return std::exchange(window->userData, value);
    default: break;
    }
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG_PTR previous;
    std::memcpy(&previous, window->extra.data() + index, sizeof previous);
    std::memcpy(window->extra.data() + index, &value, sizeof value);
    return previous;
}

// Both go through the pointer-sized versions and cut the result down to LONG.
LONG GetWindowLongW(HWND handle, int index) { return LONG(GetWindowLongPtrW(handle, index)); }
LONG SetWindowLongW(HWND handle, int index, LONG value) { return LONG(SetWindowLongPtrW(handle, index, value)); }

// Goes through WM_GETTEXT so that the window procedure answers. The buffer is terminated first, so
// a procedure that writes nothing leaves an empty string.
int GetWindowTextW(HWND handle, LPWSTR text, int size) {
    if (!text || size <= 0) return 0;
    text[0] = 0;
    return int(SendMessageW(handle, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND handle) { return int(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
    return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetDlgCtrlID(HWND handle) { return int(GetWindowLongPtrW(handle, GWL_ID)); }

// Copies the name as it was registered, keeping its case, cut to size - 1 units plus a terminator.
// Example: "Button" with size 4 gives "But" and returns 3.
int GetClassNameW(HWND handle, LPWSTR name, int size) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window || !name || size <= 0) return 0;
    int length = std::min<int>(int(window->windowClass->name.size()), size - 1);
    window->windowClass->name.copy(name, size_t(length));
    name[length] = 0;
    return length;
}

// Searches top-level windows only, from the top of the z-order down, and skips windows that are
// being destroyed. A null class or title matches anything. Classes are compared without regard to
// ASCII case, titles exactly. The lock is released before the peer search.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        std::u16string wantedClass = Lower(NameOf(className));
        for (auto it = Wm().topLevels.rbegin(); it != Wm().topLevels.rend(); ++it) {
            Window* window = Locked(*it);
            if (!window || window->destroying) continue;
            if (className && Lower(window->windowClass->name) != wantedClass) continue;
            if (windowName && window->text != windowName) continue;
            return *it;
        }
    }
    // Another run of the program (known through a named mutex it holds).
    return FindPeerWindow(className, windowName);
}

// Every window reports process ID 1. An unknown handle gives thread 0.
DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (processId) *processId = 1;
    return window && window->queue ? window->queue->threadId : 0;
}

// An unknown or disabled window gets null and nothing changes. Setting the focus to the window
// that already holds it sends no messages. The focus is stored before a top-level window in the
// background is activated, so that DefWindowProcW's WM_ACTIVATE handling finds the focus already
// inside and leaves it there. Then WM_KILLFOCUS goes to the old window and WM_SETFOCUS to the new
// one.
HWND SetFocus(HWND handle) {
    HWND previous, topLevel = nullptr;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = handle ? Locked(handle) : nullptr;
        if (handle && (!window || (window->style & WS_DISABLED))) return nullptr;
        previous = Wm().focus;
        if (previous == handle) return previous;
        Wm().focus = handle;
        if (window && TopLevelOf(window)->handle != Wm().active) topLevel = TopLevelOf(window)->handle;
    }
    if (topLevel) Activate(topLevel);
    if (previous && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    if (handle) SendMessageW(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard<std::mutex> guard(Wm().lock);
    return Wm().focus;
}

HWND SetActiveWindow(HWND handle) { return Activate(handle); }

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> guard(Wm().lock);
    return Wm().active;
}

BOOL SetForegroundWindow(HWND handle) {
    // Windows of another run of the program are activated through the peer. A local window gets
    // TRUE whatever Activate did with it.
    if (IsPeerWindow(handle)) return ActivatePeerWindow(handle) ? TRUE : FALSE;
    if (!IsWindow(handle)) return FALSE;
    Activate(handle);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// An unknown handle returns null and leaves the capture as it is; null releases the capture.
// WM_CAPTURECHANGED reaches the old holder only when the holder changed and still exists.
HWND SetCapture(HWND handle) {
    HWND previous;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        if (handle && !Locked(handle)) return nullptr;
        previous = std::exchange(Wm().capture, handle);
    }
    if (previous && previous != handle && IsWindow(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

BOOL ReleaseCapture() {
    SetCapture(nullptr);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> guard(Wm().lock);
    return Wm().capture;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure yields 0.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // An empty BeginPaint/EndPaint pair validates the update region, so WM_PAINT does not
        // repeat.
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        {
            std::lock_guard<std::mutex> guard(Wm().lock);
            if (Window* window = Locked(handle)) brush = window->windowClass->info.hbrBackground;
        }
        // A class background may be a system colour index plus one.
        auto value = reinterpret_cast<uintptr_t>(brush);
        if (value > 0 && value <= 32) brush = GetSysColorBrush(int(value - 1));
        if (!brush) return 0;
        RECT client;
        GetClientRect(handle, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_CLOSE: DestroyWindow(handle); return 0;
    case WM_WINDOWPOSCHANGED: {
        RECT client, frame;
        // GetClientRect takes the lock itself and std::mutex is not recursive, so it must run
        // before the guard below.
        GetClientRect(handle, &client);
        {
            std::lock_guard<std::mutex> guard(Wm().lock);
            Window* window = Locked(handle);
            if (!window) return 0;
            frame = window->rect;
        }
        SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        // The frame's left and top are in the parent's client coordinates for a child, or in
        // screen coordinates for a top-level window.
        SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(frame.left, frame.top));
        return 0;
    }
    case WM_SETTEXT: {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return FALSE;
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text stores an empty string. A change to a top-level window's text also marks the
        // screen changed.
        window->text = text ? text : u"";
        if (!window->parent) ScreenChanged();
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        auto* text = reinterpret_cast<LPWSTR>(lParam);
        if (!window || !text || wParam == 0) return 0;
        // wParam is the buffer size including the terminator. Example: "Hello" with wParam 4 gives
        // "Hel" and returns 3.
        size_t length = std::min(window->text.size(), size_t(wParam) - 1);
        window->text.copy(text, length);
        text[length] = 0;
        return LRESULT(length);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        return window ? LRESULT(window->text.size()) : 0;
    }
    case WM_SETFONT: {
        std::lock_guard<std::mutex> guard(Wm().lock);
        // The handle is only stored; nothing is repainted.
        if (Window* window = Locked(handle)) window->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        return window ? reinterpret_cast<LRESULT>(window->font) : 0;
    }
    case WM_ACTIVATE: {
        // An activated window takes the focus unless it already holds it
        // inside.
        if (LOWORD(wParam) == WA_INACTIVE) return 0;
        HWND focus = GetFocus();
        // A null focus is never a child, so an enabled window with no focus anywhere takes the
        // focus itself.
        if (focus != handle && !IsChild(handle, focus) && IsWindowEnabled(handle)) SetFocus(handle);
        return 0;
    }
    default: return 0;
    }
}
