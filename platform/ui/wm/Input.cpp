// The device clock and the raw input queue: taps and keys become mouse
// and key messages of the window under the stylus or with the focus, one
// at a time as threads take their messages; tap-and-hold recognition.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>

#include "platform/runtime/System.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/Shell.h"
#include "platform/ui/StandardControls.h"
#include "platform/ui/backends/Backend.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

std::atomic<DWORD> g_headlessTime{0};

// Which keys are down (bit 0x80) and toggled (bit 0x01), as of the last key
// message made from input: shortcuts ask for Shift and Ctrl while handling
// the key they modify.
std::atomic<uint8_t> g_keys[256];

void NoteKey(UINT key, bool down) {
    if (key >= 256) return;
    uint8_t state = g_keys[key].load();
    if (down && !(state & 0x80)) state ^= 0x01;
    g_keys[key] = uint8_t(down ? (state | 0x80) : (state & ~0x80));
}

struct InputQueue {
    std::mutex lock;
    std::deque<RawInput> events;
    // The last stylus-down, for double taps.
    HWND lastDownWindow = nullptr;
    DWORD lastDownTime = 0;
    POINT lastDown{};
    bool stylusDown = false;
    // A scroll-bar thumb being dragged: its window, and how far below the
    // thumb's top the stylus took hold of it.
    HWND thumbWindow = nullptr;
    int thumbGrip = 0;
};

InputQueue& Input() {
    static InputQueue* queue = new InputQueue;  // lives until the process ends
    return *queue;
}

constexpr DWORD kDoubleTapMilliseconds = 500;
constexpr int kTapTolerance = 5;

enum class HitKind { None, Client, ScrollBar, ScrollThumb };

struct Hit {
    HitKind kind = HitKind::None;
    HWND window = nullptr;
    POINT client{};
    WORD scrollCode = 0;
};

// The window under a screen point, with the lock held: the front-most
// shown top-level window, then its front-most shown child, and so on. A
// disabled window takes no input.
Hit HitTest(POINT at) {
    Hit hit;
    auto& order = Wm().topLevels;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* window = Locked(*it);
        if (!window || !(window->style & WS_VISIBLE)) continue;
        const RECT& r = window->rect;
        if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) continue;
        while (true) {
            if (window->style & WS_DISABLED) return Hit{};
            POINT origin = ScreenOriginOfClient(window);
            POINT local{at.x - origin.x, at.y - origin.y};
            RECT client = ClientRectOf(*window);
            if (local.x >= client.right && local.x < client.right + ScrollBarWidth(*window) && local.y >= 0 &&
                local.y < client.bottom) {
                // The scroll bar: arrows at both ends, the track between
                // with the thumb in it.
                int arrow = ScrollBarWidth(*window);
                ScrollThumb thumb;
                bool hasThumb = ScrollThumbOf(*window, thumb);
                int inTrack = int(local.y) - arrow;
                if (local.y >= arrow && local.y < client.bottom - arrow && hasThumb && inTrack >= thumb.top &&
                    inTrack < thumb.top + thumb.length)
                    return Hit{HitKind::ScrollThumb, window->handle, local, SB_THUMBTRACK};
                WORD code = local.y < arrow                    ? SB_LINEUP
                            : local.y >= client.bottom - arrow ? SB_LINEDOWN
                            : inTrack < thumb.top              ? SB_PAGEUP
                                                               : SB_PAGEDOWN;
                return Hit{HitKind::ScrollBar, window->handle, local, code};
            }
            Window* inner = nullptr;
            for (auto child = window->children.rbegin(); child != window->children.rend(); ++child) {
                Window* candidate = Locked(*child);
                if (!candidate || !(candidate->style & WS_VISIBLE)) continue;
                const RECT& cr = candidate->rect;
                if (local.x >= cr.left && local.x < cr.right && local.y >= cr.top && local.y < cr.bottom) {
                    inner = candidate;
                    break;
                }
            }
            if (!inner) {
                bool inside = local.x >= 0 && local.y >= 0 && local.x < client.right && local.y < client.bottom;
                return inside ? Hit{HitKind::Client, window->handle, local, 0} : Hit{};
            }
            window = inner;
        }
    }
    return hit;
}

std::shared_ptr<ThreadQueue> QueueOf(HWND handle) {
    auto window = FindWindowObject(handle);
    return window ? window->queue : nullptr;
}

// Delivers a message made from input: returned when the window belongs to
// this thread, posted to its thread otherwise.
bool Deliver(const MSG& made, MSG& message) {
    auto queue = QueueOf(made.hwnd);
    if (!queue) return false;
    if (queue->threadId == GetCurrentThreadId()) {
        message = made;
        return true;
    }
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->posted.push_back(made);
    queue->Wake();
    return false;
}

// Dragging a scroll bar's thumb: SB_THUMBTRACK with each new position
// while the stylus moves (the position also in the bar's track position,
// for ranges past 16 bits), SB_THUMBPOSITION and SB_ENDSCROLL when it is
// lifted. The window moves the thumb itself when it sets the new position.
bool ThumbMessage(const RawInput& input, const Hit& hit, POINT at, MSG& message) {
    InputQueue& queue = Input();
    HWND window;
    int grip;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (input.kind == InputKind::StylusDown && !queue.thumbWindow) {
            queue.thumbWindow = hit.window;
            queue.thumbGrip = 0;
        }
        window = queue.thumbWindow;
        grip = queue.thumbGrip;
        if (input.kind == InputKind::StylusUp) queue.thumbWindow = nullptr;
    }
    int track = 0;
    bool moved = false;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* object = Locked(window);
        if (!object) {
            std::lock_guard<std::mutex> inputGuard(queue.lock);
            queue.thumbWindow = nullptr;
            return false;
        }
        ScrollThumb thumb;
        bool hasThumb = ScrollThumbOf(*object, thumb);
        int arrow = ScrollBarWidth(*object);
        int inTrack = int(at.y - ScreenOriginOfClient(object).y) - arrow;
        if (input.kind == InputKind::StylusDown) {
            grip = hasThumb ? inTrack - thumb.top : 0;
            object->vertical.track = object->vertical.position;
        } else if (input.kind == InputKind::StylusMove && hasThumb) {
            int wanted = ScrollPositionAt(*object, thumb, inTrack - grip);
            moved = wanted != object->vertical.track;
            object->vertical.track = wanted;
        }
        track = object->vertical.track;
    }
    if (input.kind == InputKind::StylusDown) {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.thumbGrip = grip;
        return false;
    }
    if (input.kind == InputKind::StylusMove) {
        if (!moved) return false;
        return Deliver(MSG{window, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, track), 0, Now(), at}, message);
    }
    bool delivered = Deliver(MSG{window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, track), 0, Now(), at}, message);
    PostMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    return delivered;
}

bool StylusMessage(const RawInput& input, MSG& message) {
    POINT at{input.x, input.y};
    // While a window (a popup menu) holds the capture, every stylus event
    // is its own; otherwise the shell's bars take what falls on them.
    if (!GetCapture()) {
        if (input.kind == InputKind::StylusDown && at.y < Screen().navigationHeight()) {
            TapNavigationBar(at);
            return false;
        }
        if (MenuBarTakesStylus(input.kind == InputKind::StylusDown, input.kind == InputKind::StylusUp, at)) return false;
    }
    HWND capture, target;
    Hit hit;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        capture = Wm().capture;
        hit = HitTest(at);
        target = capture ? capture : hit.window;
        if (capture) {
            Window* window = Locked(capture);
            if (!window) return false;
            POINT origin = ScreenOriginOfClient(window);
            hit.client = POINT{at.x - origin.x, at.y - origin.y};
        }
    }
    // A thumb being dragged takes the stylus wherever it goes, off the
    // window and off the screen too.
    bool dragging;
    {
        std::lock_guard<std::mutex> guard(Input().lock);
        dragging = Input().thumbWindow != nullptr;
    }
    if (dragging || (hit.kind == HitKind::ScrollThumb && !capture && input.kind == InputKind::StylusDown))
        return ThumbMessage(input, hit, at, message);
    if (!target) return false;
    InputQueue& queue = Input();
    if (input.kind == InputKind::StylusDown) {
        HWND topLevel = target;
        while (GetWindowLongW(topLevel, GWL_STYLE) & WS_CHILD) topLevel = GetParent(topLevel);
        if (GetActiveWindow() != topLevel && !(GetWindowLongW(topLevel, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
            SetActiveWindow(topLevel);
    }
    if (hit.kind == HitKind::ScrollBar && !capture) {
        if (input.kind != InputKind::StylusDown) return false;
        return Deliver(MSG{target, WM_VSCROLL, MAKEWPARAM(hit.scrollCode, 0), 0, Now(), at}, message);
    }
    UINT kind = WM_MOUSEMOVE;
    if (input.kind == InputKind::StylusDown) {
        kind = WM_LBUTTONDOWN;
        bool doubleTaps = false;
        {
            std::lock_guard<std::mutex> windows(Wm().lock);
            if (Window* window = Locked(target)) doubleTaps = window->windowClass->info.style & CS_DBLCLKS;
        }
        std::lock_guard<std::mutex> guard(queue.lock);
        if (doubleTaps && queue.lastDownWindow == target && Now() - queue.lastDownTime <= kDoubleTapMilliseconds &&
            std::abs(queue.lastDown.x - at.x) <= kTapTolerance && std::abs(queue.lastDown.y - at.y) <= kTapTolerance) {
            kind = WM_LBUTTONDBLCLK;
            queue.lastDownWindow = nullptr;
        } else {
            queue.lastDownWindow = target;
            queue.lastDownTime = Now();
            queue.lastDown = at;
        }
    } else if (input.kind == InputKind::StylusUp) {
        kind = WM_LBUTTONUP;
    }
    WPARAM buttons = input.kind == InputKind::StylusUp ? 0 : MK_LBUTTON;
    return Deliver(MSG{target, kind, buttons, MAKELPARAM(hit.client.x, hit.client.y), Now(), at}, message);
}

bool KeyMessage(const RawInput& input, MSG& message) {
    if ((input.kind == InputKind::KeyDown || input.kind == InputKind::KeyUp) &&
        MenuBarTakesKey(input.kind == InputKind::KeyDown, input.value))
        return false;
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) {
        if (input.kind == InputKind::KeyDown || input.kind == InputKind::KeyUp)
            NoteKey(input.value, input.kind == InputKind::KeyDown);
        return false;
    }
    if (input.kind == InputKind::KeyDown || input.kind == InputKind::KeyUp)
        NoteKey(input.value, input.kind == InputKind::KeyDown);
    switch (input.kind) {
    case InputKind::KeyDown: return Deliver(MSG{target, WM_KEYDOWN, input.value, 1, Now(), {}}, message);
    case InputKind::KeyUp: return Deliver(MSG{target, WM_KEYUP, input.value, LPARAM(0xC0000001u), Now(), {}}, message);
    default: return Deliver(MSG{target, WM_CHAR, input.value, 1, Now(), {}}, message);
    }
}

// The earliest timer of this thread.
bool OwnEarliestTimer(DWORD& due) {
    auto queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(queue->lock);
    bool any = false;
    for (const Timer& timer : queue->timers) {
        if (!any || int32_t(timer.due - due) < 0) due = timer.due;
        any = true;
    }
    return any;
}

}  // namespace

namespace platform::ui {

bool RealTime() { return CurrentBackend().RealTime(); }

DWORD Now() { return RealTime() ? GetTickCount() : g_headlessTime.load(); }

void AdvanceClock(DWORD milliseconds) {
    g_headlessTime += milliseconds;
    WakeAllQueues();
}

void ResetClock() { g_headlessTime = 0; }

void PushInput(const RawInput& input) {
    {
        std::lock_guard<std::mutex> guard(Input().lock);
        Input().events.push_back(input);
    }
    WakeAllQueues();
}

void ClearInput() {
    for (auto& key : g_keys) key = 0;
    std::lock_guard<std::mutex> guard(Input().lock);
    Input().events.clear();
    Input().lastDownWindow = nullptr;
    Input().thumbWindow = nullptr;
}

bool InputPending() {
    std::lock_guard<std::mutex> guard(Input().lock);
    return !Input().events.empty();
}

bool PullInput(MSG& message, bool& progressed) {
    progressed = false;
    RawInput input;
    {
        InputQueue& queue = Input();
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.events.empty()) return false;
        input = queue.events.front();
        if (input.kind == InputKind::Wait && !RealTime()) {
            // Time passes up to this thread's next timer at most, so that
            // timers fire at their own moments within a long wait.
            DWORD due = 0, now = Now();
            if (OwnEarliestTimer(due) && int32_t(due - now) <= 0) return false;
            DWORD step = input.value;
            if (OwnEarliestTimer(due) && due - now < step) step = due - now;
            queue.events.front().value -= step;
            if (queue.events.front().value == 0) queue.events.pop_front();
            g_headlessTime += step;
            progressed = true;
        } else {
            queue.events.pop_front();
            progressed = true;
        }
    }
    switch (input.kind) {
    case InputKind::Wait:
        WakeAllQueues();
        return false;
    case InputKind::Hold: return false;
    case InputKind::StylusDown:
    case InputKind::StylusMove:
    case InputKind::StylusUp: return StylusMessage(input, message);
    default: return KeyMessage(input, message);
    }
}

}  // namespace platform::ui

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) return 0;
    uint8_t state = g_keys[virtualKey].load();
    return SHORT(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) { return SHORT(GetKeyState(virtualKey) & 0x8000); }

DWORD SHRecognizeGesture(SHRGINFO* info) {
    if (!info || !IsWindow(info->hwndClient)) return 0;
    POINT down = info->ptDown;
    ClientToScreen(info->hwndClient, &down);
    DWORD start = Now();
    bool held = false;
    while (!held) {
        {
            InputQueue& queue = Input();
            std::lock_guard<std::mutex> guard(queue.lock);
            if (!queue.events.empty()) {
                RawInput& next = queue.events.front();
                if (next.kind == InputKind::Hold) {
                    queue.events.pop_front();
                    held = true;
                    break;
                }
                if (next.kind == InputKind::Wait) {
                    g_headlessTime += next.value;
                    queue.events.pop_front();
                    held = Now() - start >= SHRG_HOLD_MILLISECONDS;
                    continue;
                }
                if (next.kind == InputKind::StylusMove && std::abs(next.x - down.x) <= kTapTolerance &&
                    std::abs(next.y - down.y) <= kTapTolerance) {
                    queue.events.pop_front();
                    continue;
                }
                // Lifted, moved away or a key: no gesture; the input stays
                // for the window.
                return 0;
            }
        }
        if (RealTime() && Now() - start >= SHRG_HOLD_MILLISECONDS) break;
        // Headless input is all queued in advance: nothing more will come.
        if (!RealTime()) return 0;
        if (!CurrentBackend().Pump()) Sleep(10);
    }
    if (info->dwFlags & SHRG_NOTIFYPARENT) {
        HWND parent = GetParent(info->hwndClient);
        NMHDR header{info->hwndClient, UINT_PTR(GetDlgCtrlID(info->hwndClient)), GN_CONTEXTMENU};
        if (parent) SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    return GN_CONTEXTMENU;
}
