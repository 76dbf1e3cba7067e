/*
 * Composes the device screen into one shared surface and handles taps on its navigation bar.
 * ComposeScreen fills the buffer with the desktop colour and draws the menu bar frame. It then
 * copies each visible top-level window's pixels at its rect, and draws the input panel, the soft
 * keys, the navigation bar and, while the wait cursor is set, a ring of dots. ScreenChanged and
 * TakeScreenChanged share one flag that tells a caller when a new composition is due.
 * DoneButtonRect and IconRect lay out the navigation bar for both drawing and TapNavigationBar, so
 * hits match what is drawn. RunModalLoop and WaitForQueue pump and wait on the calling thread's
 * message queue.
 */
#include "platform/ui/shell/Screen.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/Device.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"
#include "platform/ui/gdi/GdiObjects.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/shell/ShellState.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/WindowManager.h"

namespace platform::ui {

namespace {

// Starts true so the first TakeScreenChanged reports a change and the screen is composed once
// before anything marks it dirty.
std::atomic<bool> g_screenChanged{true};

struct ScreenSurface {
    std::mutex lock;
    // The buffer is sized from Screen() on first use and keeps that size for the run, since the
    // geometry is fixed.
    std::shared_ptr<Surface> surface = std::make_shared<Surface>(Screen().width, Screen().height, 0);
};

// Every composition and every screen device context share this one surface and its lock.
ScreenSurface& ScreenBuffer() {
    static ScreenSurface* screen = new ScreenSurface;  // lives until the process ends
    return *screen;
}

constexpr COLORREF kNavigationColour = RGB(0, 48, 140);
constexpr COLORREF kDesktopColour = RGB(255, 255, 255);

// A square at the right end of the navigation bar, 3 scaled pixels below its top; at 96 dpi on a
// 240-wide screen the size is 26 - 6 = 20, so it spans x 216..236 and y 3..23.
RECT DoneButtonRect() {
    const ScreenConfig& screen = Screen();
    int size = screen.navigationHeight() - screen.Scaled(6);
    int right = screen.width - screen.Scaled(4);
    int top = screen.Scaled(3);
    return RECT{right - size, top, right, top + size};
}

// Icons go right to left, index 0 nearest the right edge or the ok button, each 16 scaled pixels
// with a 4-pixel gap. At 96 dpi, width 240 and no ok button, icon 0 spans x 220..236 and icon 1
// spans 200..216; with the ok button icon 0 moves to 196..212. Each is centred vertically: (26 -
// 16) / 2 = 5.
RECT IconRect(int index, bool doneButton) {
    const ScreenConfig& screen = Screen();
    int icon = screen.Scaled(16);
    int right = (doneButton ? DoneButtonRect().left : screen.width) - screen.Scaled(4) - index * (icon + screen.Scaled(4));
    int top = (screen.navigationHeight() - icon) / 2;
    return RECT{right - icon, top, right, top + icon};
}

// What the navigation bar shows: the active window's title and whether it
// asks for an ok button.
void ActiveWindowState(std::u16string& title, bool& doneButton, HWND& doneWindow) {
    // Title, flag and handle are read together under the window manager's lock so they describe
    // one window, and the lock is released before any drawing.
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* active = Locked(Wm().active);
    title = active ? active->text : u"";
    doneButton = active && active->doneButton;
    doneWindow = active ? active->handle : nullptr;
}

void DrawNavigationBar(HDC dc) {
    const ScreenConfig& screen = Screen();
    std::u16string title;
    bool doneButton;
    HWND doneWindow;
    ActiveWindowState(title, doneButton, doneWindow);
    HBRUSH bar = CreateSolidBrush(kNavigationColour);
    RECT area{0, 0, screen.width, screen.navigationHeight()};
    FillRect(dc, &area, bar);
    // The brush is deleted right after the fill, since nothing keeps it selected.
    DeleteObject(bar);

    // A negative height asks GDI for a character height of 12 scaled pixels rather than a cell
    // height.
    HFONT font = CreateFontW(-screen.Scaled(12), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    std::vector<NotifyIcon> icons = NotifyIcons();
    // The title ends 4 pixels left of the leftmost icon, the one with the highest index: with two
    // icons at 96 dpi and no ok button, icon 1 starts at 200, so text.right is 196, and
    // DT_END_ELLIPSIS cuts a longer title.
    RECT text{screen.Scaled(6), 0, IconRect(int(icons.size()) - 1, doneButton).left - screen.Scaled(4),
              screen.navigationHeight()};
    // With no icons the title runs up to the ok button, or to the screen edge, less the gap.
    if (icons.empty()) text.right = (doneButton ? DoneButtonRect().left : screen.width) - screen.Scaled(4);
    DrawTextW(dc, title.c_str(), int(title.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    for (size_t i = 0; i < icons.size(); ++i) {
        RECT r = IconRect(int(i), doneButton);
        DrawIconEx(dc, r.left, r.top, icons[i].icon, r.right - r.left, r.bottom - r.top, 0, nullptr, DI_NORMAL);
    }
    // The ok button is a white circle with no outline and the word ok in the bar colour over it.
    if (doneButton) {
        RECT r = DoneButtonRect();
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        HGDIOBJ oldBrush = SelectObject(dc, white);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        SetTextColor(dc, kNavigationColour);
        HFONT small = CreateFontW(-screen.Scaled(10), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
        SelectObject(dc, small);
        DrawTextW(dc, u"ok", 2, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The bold font goes back into the context before the small one is deleted, so a deleted
        // font is never left selected.
        SelectObject(dc, font);
        DeleteObject(small);
    }
    // The context's original font is restored before the bold font is deleted, for the same
    // reason.
    SelectObject(dc, old);
    DeleteObject(font);
}

void DrawMenuBarFrame(HDC dc) {
    const ScreenConfig& screen = Screen();
    RECT area{0, screen.height - screen.menuBarHeight(), screen.width, screen.height};
    FillRect(dc, &area, GetSysColorBrush(COLOR_MENU));
    RECT line{0, area.top, screen.width, area.top + 1};
    // A one-pixel shadow line along the menu bar's top edge separates it from the windows above.
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
}

// A spinning-wheel stand-in: a ring of dots in the middle of the screen.
void DrawWaitCursor(HDC dc) {
    const ScreenConfig& screen = Screen();
    int radius = screen.Scaled(14), dot = screen.Scaled(3);
    int cx = screen.width / 2, cy = screen.height / 2;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH colours[2] = {CreateSolidBrush(RGB(0, 48, 140)), CreateSolidBrush(RGB(120, 150, 210))};
    // Eight points around a circle of radius 10, one every 45 degrees with 7 on the diagonals,
    // scaled to radius: at 96 dpi radius is 14, and (7, -7) lands 9 pixels right of and above the
    // centre, since 7 * 14 / 10 truncates to 9.
    static const int offsets[8][2] = {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}};
    for (int i = 0; i < 8; ++i) {
        // Dots alternate between the dark and the light blue.
        SelectObject(dc, colours[i % 2]);
        int x = cx + offsets[i][0] * radius / 10, y = cy + offsets[i][1] * radius / 10;
        // Ellipse leaves out the right and bottom edges of its box, hence the + 1, so each dot is
        // 2 * dot + 1 pixels wide and centred on its point.
        Ellipse(dc, x - dot, y - dot, x + dot + 1, y + dot + 1);
    }
    // The stock white brush replaces the created ones before they are deleted, so neither is
    // deleted while selected.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, oldPen);
    DeleteObject(colours[0]);
    DeleteObject(colours[1]);
}

}  // namespace

void ScreenChanged() { g_screenChanged = true; }

// exchange clears the flag and returns its old value in one step, so each change is reported to
// one caller only, and a change made during a composition stays set for the next call.
bool TakeScreenChanged() { return g_screenChanged.exchange(false); }

void ComposeScreen(Surface& out) {
    ScreenSurface& screen = ScreenBuffer();
    // Locks are taken in the order buffer, window manager, window surfaces; the inner block
    // releases the window manager's lock before the chrome is drawn, because DrawNavigationBar
    // takes it again and std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(screen.lock);
    Surface& target = *screen.surface;
    // Each composition starts from a plain desktop, so nothing of the previous frame survives.
    FillPixels(target, target.Bounds(), target.Bounds(), PixelFromColour(kDesktopColour));
    // No lock is handed to this context because this function already holds the buffer's lock
    // throughout.
    HDC dc = CreateSurfaceContext(screen.surface, POINT{0, 0}, target.Bounds(), nullptr, nullptr);
    // The menu bar frame is drawn under the windows, so a window reaching the bottom covers it,
    // while the soft keys are drawn later on top.
    DrawMenuBarFrame(dc);
    {
        std::lock_guard<std::mutex> windows(Wm().lock);
        std::lock_guard<std::mutex> pixels(Wm().surfaceLock);
        // Windows are copied in list order, so a later window covers an earlier one where they
        // overlap.
        for (HWND handle : Wm().topLevels) {
            Window* window = Locked(handle);
            // Hidden windows and windows without a pixel surface are skipped.
            if (!window || !(window->style & WS_VISIBLE) || !window->surface) continue;
            const Surface& from = *window->surface;
            CopyPixels(target, target.Bounds(), window->rect.left, window->rect.top, from.width, from.height, from, 0, 0,
                       from.width, from.height, false, 0);
        }
    }
    // The shell's chrome lies above the windows: the input panel, the
    // active window's soft keys, the navigation bar.
    DrawInputPanel(dc);
    DrawSoftKeyBar(dc);
    DrawNavigationBar(dc);
    if (WaitCursorShown()) DrawWaitCursor(dc);
    // The context is deleted before the buffer is assigned to out, so all drawing through it is
    // finished.
    DeleteDC(dc);
    out = target;
}

HDC CreateScreenContext() {
    ScreenSurface& screen = ScreenBuffer();
    // Unlike in ComposeScreen, this context is handed the buffer's lock, since its caller does not
    // hold it.
    return CreateSurfaceContext(screen.surface, POINT{0, 0}, screen.surface->Bounds(), nullptr, &screen.lock);
}

void TapNavigationBar(POINT at) {
    std::u16string title;
    bool doneButton;
    HWND doneWindow;
    ActiveWindowState(title, doneButton, doneWindow);
    // A half-open test, as RECT is: the right and bottom edges lie outside.
    auto inside = [&](const RECT& r) { return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom; };
    // The ok button is tested first, so a tap on it never reaches an icon; WM_COMMAND with IDOK
    // goes to the window that was active at the tap.
    if (doneButton && inside(DoneButtonRect())) {
        PostMessageW(doneWindow, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return;
    }
    std::vector<NotifyIcon> icons = NotifyIcons();
    for (size_t i = 0; i < icons.size(); ++i)
        if (inside(IconRect(int(i), doneButton)) && icons[i].callbackMessage)
            PostMessageW(icons[i].window, icons[i].callbackMessage, icons[i].id, WM_LBUTTONDOWN);
}

void WaitForQueue(DWORD milliseconds) {
    auto queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(queue->lock);
    // Returns at once when sent or posted messages are pending or quit is set; otherwise waits on
    // changed for at most the given time, so the caller must look at the queue again afterwards.
    if (queue->sent.empty() && queue->posted.empty() && !queue->quit)
        queue->changed.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

void RunModalLoop(HWND modal, const std::function<bool()>& done, const std::function<void()>& idle) {
    while (!done()) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // WM_QUIT is posted again so the loop outside this one ends too.
                PostQuitMessage(int(message.wParam));
                return;
            }
            // IsDialogMessageW sees each message first, so the modal window's dialog keys work;
            // only messages it does not take are translated and dispatched.
            if (!IsDialogMessageW(modal, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            // Every pending message is drained before idle runs.
            continue;
        }
        idle();
        RunModalIdleHook(modal);
        // idle or the hook may have finished the work, so done is checked again before blocking.
        if (done()) break;
        // A real-time backend needs polling; headless waits for anything
        // that arrives, with a bound in case a wake-up came just before.
        if (RealTime()) {
            WaitMessage();
        } else {
            WaitForQueue(50);
        }
    }
}

const ScreenConfig& Screen() {
    // Built once on first call as a function-local static and fixed for the run.
    static const ScreenConfig config = [] {
        const char* value = std::getenv("ZAVO_SCREEN");
        // Only the exact value vga selects 480 x 640 at 192 dpi, where Scaled doubles lengths; any
        // other value or none gives 240 x 320 at 96 dpi, where Scaled leaves them unchanged.
        if (value && std::strcmp(value, "vga") == 0) return ScreenConfig{480, 640, 192};
        return ScreenConfig{240, 320, 96};
    }();
    return config;
}

}  // namespace platform::ui
