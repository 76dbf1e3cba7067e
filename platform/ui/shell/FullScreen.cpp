// Full-screen dialogs, the back key handed to the focus window, and the
// input panel: whether it is up, the part of the screen it leaves free,
// and the windows told when it changes.
#include <atomic>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/SoftKeys.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Windows.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

// Tracks whether the input panel is up in one atomic flag and derives from it the free part of the
// screen, which dialogs and full-width windows are sized to. Every change of state goes through
// SipShowIM, which redraws and posts WM_SETTINGCHANGE with SPI_SETSIPINFO to top-level windows;
// SHHandleWMSettingChange is the matching handler that resizes a window to the new free area.
// SHHandleWMActivate saves the panel state when a window loses activation and restores it when the
// window comes back.
std::atomic<bool> g_inputPanelUp{false};

RECT VisibleDesktop(bool panelUp) {
    RECT area = Screen().WorkArea();
    // The panel rests on the soft-key bar, so when it is up only the work area above it is free.
    if (panelUp) area.bottom -= InputPanelHeight();
    return area;
}

// Every top-level window hears of the change, as from the shell.
void AnnounceInputPanel() {
    // Handles are collected under the window manager lock and posted to only after it is released;
    // windows with kExNoActivate, such as menu bar windows, are left out.
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        for (HWND handle : Wm().topLevels) {
            Window* window = Locked(handle);
            if (window && !window->destroying && !(window->exStyle & kExNoActivate)) windows.push_back(handle);
        }
    }
    for (HWND window : windows) PostMessageW(window, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

}  // namespace

namespace platform::ui {

// Both SipGetInfo and the drawn panel use this height.
int InputPanelHeight() { return Screen().Scaled(80); }
bool InputPanelUp() { return g_inputPanelUp.load(); }

}  // namespace platform::ui

BOOL SipShowIM(DWORD flags) {
    bool up = (flags & SIPF_ON) != 0;
    // Only a real change redraws and notifies; showing a panel that is already up does neither.
    // Any flags without SIPF_ON mean down, and the call always succeeds.
    if (g_inputPanelUp.exchange(up) != up) {
        ScreenChanged();
        AnnounceInputPanel();
    }
    return TRUE;
}

BOOL SipGetInfo(SIPINFO* info) {
    if (!info) return FALSE;
    const ScreenConfig& screen = Screen();
    bool up = InputPanelUp();
    info->fdwFlags = SIPF_DOCKED | (up ? SIPF_ON : 0);
    info->rcVisibleDesktop = VisibleDesktop(up);
    // The panel rectangle sits directly above the soft-key bar whether or not the panel is up.
    int bottom = screen.height - screen.menuBarHeight();
    info->rcSipRect = RECT{0, bottom - InputPanelHeight(), screen.width, bottom};
    info->dwImDataSize = 0;
    return TRUE;
}

BOOL SHSipInfo(UINT action, UINT, void* value, UINT) {
    auto* info = static_cast<SIPINFO*>(value);
    if (!info) return FALSE;
    if (action == SPI_GETSIPINFO) return SipGetInfo(info);
    // Setting reads only the SIPF_ON bit of fdwFlags.
    if (action == SPI_SETSIPINFO) return SipShowIM(info->fdwFlags & SIPF_ON);
    return FALSE;
}

BOOL SHSipPreference(HWND, SIPSTATE state) {
    switch (state) {
    case SIP_UP: return SipShowIM(SIPF_ON);
    case SIP_DOWN:
    case SIP_FORCEDOWN: return SipShowIM(SIPF_OFF);
    // Other states leave the panel as it is.
    default: return TRUE;
    }
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info || !IsWindow(info->hDlg)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without SHIDIM_FLAGS the dialog is left untouched but the call still succeeds.
    if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
    DWORD flags = info->dwFlags;
    if (flags & SHIDIF_DONEBUTTON) SHDoneButton(info->hDlg, SHDB_SHOW);
    // The panel is lowered before sizing, so SHIDIF_SIZEDLG together with SHIDIF_SIPDOWN fills the
    // whole work area.
    if (flags & SHIDIF_SIPDOWN) SipShowIM(SIPF_OFF);
    if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        const ScreenConfig& screen = Screen();
        RECT area = Screen().WorkArea();
        // No-menu-bar full screen stretches the work area down over the soft-key bar; plain full
        // screen ignores the panel.
        if (flags & SHIDIF_FULLSCREENNOMENUBAR)
            area.bottom = screen.height;
        else if (!(flags & SHIDIF_SIZEDLGFULLSCREEN))
            area = VisibleDesktop(InputPanelUp());  // above the input panel when it is up
        MoveWindow(info->hDlg, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    }
    return TRUE;
}

void SHSendBackToFocusWindow(UINT message, WPARAM, LPARAM lParam) {
    // Only the back key's WM_HOTKEY, in the form MenuBarTakesKey posts it, is forwarded.
    if (message != WM_HOTKEY || HIWORD(lParam) != VK_TBACK) return;
    HWND focus = GetFocus();
    if (!focus) return;
    if (LOWORD(lParam) & MOD_KEYUP) {
        SendMessageW(focus, WM_KEYUP, VK_BACK, LPARAM(0xC0000001u));
        return;
    }
    // A press sends the key down and then the backspace character, so controls that act on either
    // one see it.
    SendMessageW(focus, WM_KEYDOWN, VK_BACK, 1);
    SendMessageW(focus, WM_CHAR, 8, 1);
}

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD) {
    if (!info || !IsWindow(window)) return FALSE;
    if (LOWORD(wParam) == WA_INACTIVE) {
        info->fSipUp = InputPanelUp() ? 1 : 0;
        // fSipOnDeactivation marks that fSipUp now holds a saved state.
        info->fSipOnDeactivation = 1;
        info->fActive = 0;
        return TRUE;
    }
    info->fActive = 1;
    // Only a state this window saw when it was left is brought back.
    if (info->fSipOnDeactivation) SipShowIM(info->fSipUp ? SIPF_ON : SIPF_OFF);
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO*) {
    // Only the panel notice sent by AnnounceInputPanel is handled, and only for top-level windows.
    if (wParam != SPI_SETSIPINFO || !IsWindow(window) || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) return FALSE;
    RECT rect;
    GetWindowRect(window, &rect);
    const ScreenConfig& screen = Screen();
    RECT work = screen.WorkArea();
    // Only a window that spans the screen between the bars follows the
    // panel.
    if (rect.left != 0 || rect.right != screen.width || rect.top != work.top) return FALSE;
    RECT free = VisibleDesktop(InputPanelUp());
    // TRUE means the window fits the free area, whether moved or already fitting. With the work
    // area ending at 268 and an 80-pixel panel up, the window's bottom becomes 188.
    if (rect.bottom == free.bottom) return TRUE;
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, free.bottom - rect.top, TRUE);
    return TRUE;
}
