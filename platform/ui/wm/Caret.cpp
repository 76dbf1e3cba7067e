// The caret: a bar inverted into the window that owns it, blinking by a
// window-less timer while shown. Painting takes it out before the window
// draws and puts it back afterwards, so a repaint never leaves a stale or
// doubled bar.
#include <algorithm>
#include <mutex>

#include "platform/ui/StandardControls.h"
#include "platform/ui/wm/Caret.h"
#include "platform/ui/wm/WindowManager.h"

namespace platform::ui {
namespace {

// The one caret of the process, guarded by `lock`. `hidden` counts outstanding hides. `drawn` says
// whether the bar's pixels are inverted on the surface right now. `takenForPaint` is set between
// CaretBeforePaint and CaretAfterPaint.
struct Caret {
    std::recursive_mutex lock;
    HWND window = nullptr;
    int width = 0, height = 0;
    POINT position{};
    int hidden = 1;  // ShowCaret takes it to 0; a new caret starts hidden
    // Inverting is its own undo, so this flag must match the surface exactly: if it drifts, the
    // next toggle leaves a stale bar or a doubled one.
    bool drawn = false;
    bool takenForPaint = false;
    // The id from SetTimer; 0 means not blinking.
    UINT_PTR timer = 0;
    // Blink interval in milliseconds; SetCaretBlinkTime never lets it drop below
    // USER_TIMER_MINIMUM.
    UINT blink = 500;
};

Caret& TheCaret() {
    static Caret* caret = new Caret;  // lives until the process ends
    return *caret;
}

// Inverts the caret's pixels on the window's surface.
void Invert(const Caret& caret) {
    {
        // Takes the window lock, then the surface lock, and releases both before ScreenChanged.
        // The bar is clipped to the visible client area and to the surface bounds; for example,
        // origin (10,20), position (5,3) and size 2x16 give {15,23,17,39} before clipping. XOR
        // with 0xFFFFFF flips the low 24 bits of each pixel.
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(caret.window);
        if (!window) return;
        Window* top = TopLevelOf(window);
        if (!top || !top->surface) return;
        POINT origin = ClientOriginOnSurface(window);
        RECT visible = VisibleClientOnSurface(window), bar, clip;
        bar = RECT{origin.x + caret.position.x, origin.y + caret.position.y, origin.x + caret.position.x + caret.width,
                   origin.y + caret.position.y + caret.height};
        IntersectRects(clip, visible, bar);
        RECT inside;
        IntersectRects(inside, clip, top->surface->Bounds());
        std::lock_guard<std::mutex> surfaceGuard(Wm().surfaceLock);
        for (int y = inside.top; y < inside.bottom; ++y) {
            uint32_t* row = top->surface->Row(y);
            for (int x = inside.left; x < inside.right; ++x) row[x] ^= 0xFFFFFFu;
        }
    }
    ScreenChanged();
}

void SetDrawn(Caret& caret, bool drawn) {
    // Does nothing when the state already matches, so callers can ask for a state without checking
    // first.
    if (caret.drawn == drawn || !caret.window) return;
    Invert(caret);
    caret.drawn = drawn;
}

void CALLBACK Blink(HWND, UINT, UINT_PTR, DWORD) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    // Toggles only while shown and outside a paint, so a paint never finds the bar half-drawn.
    if (caret.window && caret.hidden == 0 && !caret.takenForPaint) SetDrawn(caret, !caret.drawn);
}

void StopBlinking(Caret& caret) {
    if (caret.timer) KillTimer(nullptr, caret.timer);
    caret.timer = 0;
}

void StartBlinking(Caret& caret) {
    StopBlinking(caret);
    // Stops any running timer first, so at most one window-less timer drives the blink.
    caret.timer = SetTimer(nullptr, 0, caret.blink, Blink);
}

}  // namespace

void CaretBeforePaint(HWND window) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    // Acts only for the caret's own window, and only once until CaretAfterPaint. Setting the flag
    // also silences Blink.
    if (caret.window != window || caret.takenForPaint) return;
    caret.takenForPaint = true;
    SetDrawn(caret, false);
}

void CaretAfterPaint(HWND window) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (caret.window != window || !caret.takenForPaint) return;
    caret.takenForPaint = false;
    // If the caret was hidden during the paint, it stays off.
    if (caret.hidden == 0) SetDrawn(caret, true);
}

void CaretWindowDestroyed(HWND window) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (caret.window != window) return;
    // The bar is not inverted back here; `drawn` is only cleared. `hidden` keeps its count.
    StopBlinking(caret);
    caret.window = nullptr;
    caret.drawn = false;
    caret.takenForPaint = false;
}

bool CaretShownIn(HWND window, RECT* bar) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (caret.window != window || caret.hidden != 0) return false;
    // For example, position (4,2) with size 1x12 gives {4,2,5,14}.
    if (bar) *bar = RECT{caret.position.x, caret.position.y, caret.position.x + caret.width, caret.position.y + caret.height};
    return true;
}

}  // namespace platform::ui

using namespace platform::ui;

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
    if (!IsWindow(window)) return FALSE;
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    // The bar comes off the old window and its timer stops before the caret moves to the new one.
    if (caret.window) {
        SetDrawn(caret, false);
        StopBlinking(caret);
    }
    caret.window = window;
    // A width or height of zero or less falls back to the border metrics.
    caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    caret.position = POINT{0, 0};
    // Starts at 1, so one ShowCaret draws it.
    caret.hidden = 1;
    caret.drawn = false;
    caret.takenForPaint = false;
    return TRUE;
}

BOOL DestroyCaret() {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (!caret.window) return FALSE;
    SetDrawn(caret, false);
    StopBlinking(caret);
    caret.window = nullptr;
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    // A null window matches the caret's own. Refusing when the count is already 0 keeps `hidden`
    // from going negative.
    if (!caret.window || (window && window != caret.window) || caret.hidden == 0) return FALSE;
    if (--caret.hidden == 0) {
        // During a paint the bar waits for CaretAfterPaint.
        if (!caret.takenForPaint) SetDrawn(caret, true);
        StartBlinking(caret);
    }
    return TRUE;
}

BOOL HideCaret(HWND window) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (!caret.window || (window && window != caret.window)) return FALSE;
    // Only the step from shown to hidden removes the bar. After two hides from shown, two
    // ShowCaret calls are needed.
    if (caret.hidden++ == 0) {
        SetDrawn(caret, false);
        StopBlinking(caret);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (!caret.window) return FALSE;
    // An unchanged position returns without restarting the blink.
    if (caret.position.x == x && caret.position.y == y) return TRUE;
    bool wasDrawn = caret.drawn;
    SetDrawn(caret, false);
    caret.position = POINT{x, y};
    // A moved caret shows at once and blinks from there.
    if ((wasDrawn || caret.hidden == 0) && !caret.takenForPaint) {
        SetDrawn(caret, true);
        StartBlinking(caret);
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    if (!point || !caret.window) return FALSE;
    *point = caret.position;
    return TRUE;
}

// Read without taking the lock.
UINT GetCaretBlinkTime() { return TheCaret().blink; }

BOOL SetCaretBlinkTime(UINT milliseconds) {
    Caret& caret = TheCaret();
    std::lock_guard<std::recursive_mutex> guard(caret.lock);
    // For example, 0 becomes USER_TIMER_MINIMUM.
    caret.blink = std::max<UINT>(milliseconds, USER_TIMER_MINIMUM);
    // A running timer restarts with the new interval; a stopped one stays stopped.
    if (caret.timer) StartBlinking(caret);
    return TRUE;
}
