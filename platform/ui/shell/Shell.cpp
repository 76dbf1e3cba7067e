// Shell services: notification icons, the wait cursor, the ok button,
// device metrics and colours, and the headless records behind them.
#include <algorithm>
#include <utility>
#include <mutex>

#include "platform/ui/Gdi.h"
#include "platform/ui/SoftKeys.h"
#include "platform/ui/Windows.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellState.h"
#include "platform/ui/gdi/GdiObjects.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

// LoadCursorW returns these two fixed handles, which are only compared by identity here.
const HCURSOR kArrow = reinterpret_cast<HCURSOR>(uintptr_t(32512));
const HCURSOR kWait = reinterpret_cast<HCURSOR>(uintptr_t(32514));

// One lock guards every field. answers is a first-in, first-out queue of scripted message-box
// results, boxes records each box shown, and hook with hookContext is the modal idle callback.
struct ShellState {
    std::mutex lock;
    std::vector<NotifyIcon> icons;
    HCURSOR cursor = nullptr;
    std::vector<int> answers;
    std::vector<DeviceMessageBox> boxes;
    DeviceModalIdleHook hook = nullptr;
    void* hookContext = nullptr;
};

ShellState& State() {
    static ShellState* state = new ShellState;  // lives until the process ends
    return *state;
}

}  // namespace

namespace platform::ui {

std::vector<NotifyIcon> NotifyIcons() {
    std::vector<NotifyIcon> icons;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        icons = State().icons;
    }
    // The icon of a window that is gone goes with it, as when its program
    // ends on the device.
    std::vector<NotifyIcon> live;
    // IsWindow is called with the shell lock released.
    for (const NotifyIcon& icon : icons)
        if (IsWindow(icon.window)) live.push_back(icon);
    if (live.size() != icons.size()) {
        std::lock_guard<std::mutex> guard(State().lock);
        auto& stored = State().icons;
        // Each stored icon whose window and id pair matches no live icon is erased. Example:
        // stored A and B, B's window destroyed, live holds only A, so B is removed and later calls
        // no longer see it.
        stored.erase(std::remove_if(stored.begin(), stored.end(),
                                    [&](const NotifyIcon& icon) {
                                        return std::none_of(live.begin(), live.end(), [&](const NotifyIcon& kept) {
                                            return kept.window == icon.window && kept.id == icon.id;
                                        });
                                    }),
                     stored.end());
    }
    return live;
}

bool WaitCursorShown() {
    std::lock_guard<std::mutex> guard(State().lock);
    // True only when the cursor last set by SetCursor is the handle LoadCursorW gives for
    // IDC_WAIT.
    return State().cursor == kWait;
}

std::optional<int> TakeMessageBoxAnswer() {
    std::lock_guard<std::mutex> guard(State().lock);
    // Answers come out in the order they were queued; an empty queue gives no answer.
    if (State().answers.empty()) return std::nullopt;
    int answer = State().answers.front();
    State().answers.erase(State().answers.begin());
    return answer;
}

void RecordMessageBox(const DeviceMessageBox& box) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().boxes.push_back(box);
}

void RunModalIdleHook(HWND modal) {
    DeviceModalIdleHook hook;
    void* context;
    {
        // The hook and its context are read together under the lock and called after it is
        // released; std::mutex is not recursive, so a hook calling DeviceSetModalIdleHook or
        // another function here would otherwise deadlock.
        std::lock_guard<std::mutex> guard(State().lock);
        hook = State().hook;
        context = State().hookContext;
    }
    if (hook) hook(modal, context);
}

void ResetShellState() {
    std::lock_guard<std::mutex> guard(State().lock);
    // Notification icons are kept; only the headless records, the hook and the cursor are cleared.
    State().answers.clear();
    State().boxes.clear();
    State().hook = nullptr;
    State().hookContext = nullptr;
    State().cursor = nullptr;
}

}  // namespace platform::ui

void DeviceQueueMessageBoxAnswer(int answer) {
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().answers.push_back(answer);
    }
    // Every queue is woken so a waiting thread can look for the new answer without sitting out its
    // timeout.
    platform::ui::WakeAllQueues();
}

std::vector<DeviceMessageBox> DeviceShownMessageBoxes() {
    std::lock_guard<std::mutex> guard(State().lock);
    // Returns a snapshot taken under the lock.
    return State().boxes;
}

void DeviceSetModalIdleHook(DeviceModalIdleHook hook, void* context) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().hook = hook;
    State().hookContext = context;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    // Names are compared by pointer value with the IDC_ constants; any other name gives nullptr.
    if (name == IDC_WAIT) return kWait;
    if (name == IDC_ARROW) return kArrow;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // The swap happens under the lock, so two racing callers each get back the cursor the
        // other replaced.
        previous = std::exchange(State().cursor, cursor);
    }
    // The screen is only marked changed when the cursor really differs, since the wait cursor's
    // dots are part of the composed screen.
    if (previous != cursor) ScreenChanged();
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().cursor;
}

BOOL SHDoneButton(HWND handle, DWORD state) {
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return FALSE;
        // Any state but SHDB_SHOW hides the button; an unknown handle returns FALSE before the
        // screen is marked changed.
        window->doneButton = state == SHDB_SHOW;
    }
    ScreenChanged();
    return TRUE;
}

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (!data) return FALSE;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto& icons = State().icons;
        // Icons are keyed by their window and id pair.
        auto found = std::find_if(icons.begin(), icons.end(),
                                  [&](const NotifyIcon& icon) { return icon.window == data->hWnd && icon.id == data->uID; });
        switch (message) {
        case NIM_ADD:
            if (found != icons.end()) return FALSE;
            // Adding a pair that exists fails; a field whose flag is absent is stored as 0 or
            // nullptr.
            icons.push_back(NotifyIcon{data->hWnd, data->uID, (data->uFlags & NIF_MESSAGE) ? data->uCallbackMessage : 0,
                                       (data->uFlags & NIF_ICON) ? data->hIcon : nullptr});
            break;
        case NIM_MODIFY:
            if (found == icons.end()) return FALSE;
            // Only fields whose flags are set change; the rest keep their values.
            if (data->uFlags & NIF_MESSAGE) found->callbackMessage = data->uCallbackMessage;
            if (data->uFlags & NIF_ICON) found->icon = data->hIcon;
            break;
        case NIM_DELETE:
            if (found == icons.end()) return FALSE;
            icons.erase(found);
            break;
        // Every failure returns inside the lock scope, so the screen is only marked changed after
        // a real change.
        default: return FALSE;
        }
    }
    ScreenChanged();
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT parameter, LPVOID value, UINT winIni) {
    // Input-panel actions go to SHSipInfo; apart from them only SPI_GETWORKAREA with a non-null
    // value succeeds, giving the area between the two bars, 0, 26, 240, 294 at the default size.
    if (action == SPI_GETSIPINFO || action == SPI_SETSIPINFO) return SHSipInfo(action, parameter, value, winIni);
    if (action != SPI_GETWORKAREA || !value) return FALSE;
    *static_cast<RECT*>(value) = Screen().WorkArea();
    return TRUE;
}

int GetSystemMetrics(int index) {
    const ScreenConfig& screen = Screen();
    // Unlisted metrics are 0. Sizes scale with dpi: a vertical scroll bar is 13 pixels at 96 dpi
    // and 26 with vga, while borders stay 1.
    switch (index) {
    case SM_CXSCREEN: return screen.width;
    case SM_CYSCREEN: return screen.height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return screen.Scaled(13);
    case SM_CYCAPTION: return screen.navigationHeight();
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return screen.Scaled(32);
    case SM_CYMENU: return screen.menuBarHeight();
    case SM_CXSMICON:
    case SM_CYSMICON: return screen.Scaled(16);
    default: return 0;
    }
}

DWORD GetSysColor(int index) {
    // Any colour index not listed is black.
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(224, 224, 224);
    case COLOR_BACKGROUND: return RGB(255, 255, 255);
    case COLOR_ACTIVECAPTION: return RGB(0, 48, 140);
    case COLOR_MENU: return RGB(232, 232, 232);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT: return RGB(0, 72, 200);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 212, 212);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_STATIC: return RGB(255, 255, 255);
    case COLOR_STATICTEXT: return RGB(0, 0, 0);
    default: return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(int index) {
    // One stock-like brush per colour, made once and never deleted.
    static std::mutex lock;
    static HBRUSH brushes[32] = {};
    // Indices outside 0..31 give nullptr rather than reading past the table.
    if (index < 0 || index >= 32) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Each brush is made on first request under the lock, so racing first calls still make only
    // one, and it is marked stock in the GDI object table.
    if (!brushes[index]) {
        brushes[index] = CreateSolidBrush(GetSysColor(index));
        if (auto object = platform::ui::LookupGdiObject(brushes[index])) object->stock = true;
    }
    return brushes[index];
}
