// The handheld shell's soft-key menu bar, full-screen dialogs, the back
// key and the input panel.
#pragma once

#include "platform/ui/PopupMenus.h"
#include "platform/ui/ToolbarButtons.h"

// Soft-key menu bars. A bar belongs to the top-level window that holds
// hwndParent; the bar of the active window shows in the bottom bar. F1 and
// F2 (or a tap) press its keys: a command key sends WM_COMMAND to the
// parent, a popup key opens its menu above the bar. nToolBarId names a
// menu-bar resource of hInstRes whose popup keys take the popups of the
// menu resource with the same number. The bar's window answers the
// SHCMBM_* and TB_* messages below; DestroyWindow removes it.
struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;  // out: the bar's window
    COLORREF clrBk;
};
constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;  // the keys are the top-level items of menu nToolBarId
// Fails (FALSE) for a missing resource or parent.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The bar of a top-level window (or of the top-level window holding it).
HWND SHFindMenuBar(HWND window);

constexpr UINT SHCMBM_SETSUBMENU = WM_USER + 400;  // wParam key command, lParam HMENU; returns the old one
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;  // wParam 0, lParam key command
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;     // the bar's whole menu
// wParam the key (VK_TBACK), lParam MAKELPARAM(mask, value) of SHMBOF_*:
// NODEFAULT keeps the key from its usual receiver; NOTIFY sends the bar's
// parent WM_HOTKEY (lParam MAKELPARAM(modifiers, key); MOD_KEYUP on release).
constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;
constexpr UINT SHCMBM_SETBKCOLOR = WM_USER + 406;
constexpr DWORD SHMBOF_NODEFAULT = 0x00000001;
constexpr DWORD SHMBOF_NOTIFY = 0x00000002;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_KEYUP = 0x1000;

// Hands the back key, taken by the parent through WM_HOTKEY, to the focus
// window as the erase key (Backspace), which edit fields act on.
void SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Full-screen dialogs, set up while handling WM_INITDIALOG.
struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;            // the screen above the input panel
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;  // the whole work area
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;  // down to the screen's bottom edge
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;
constexpr DWORD SHIDIF_WANTSCROLLBAR = 0x0040;
BOOL SHInitDialog(SHINITDLGINFO* info);

// The input panel (the on-screen keyboard above the menu bar).
constexpr DWORD SIPF_OFF = 0x00000000;
constexpr DWORD SIPF_ON = 0x00000001;
constexpr DWORD SIPF_DOCKED = 0x00000002;
constexpr DWORD SIPF_LOCKED = 0x00000004;
struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;  // the screen between the bars that the panel leaves free
    RECT rcSipRect;
    DWORD dwImDataSize;
    void* pvImData;
};
constexpr UINT SPI_SETSIPINFO = 224;
constexpr UINT SPI_GETSIPINFO = 225;
BOOL SipShowIM(DWORD flags);
BOOL SipGetInfo(SIPINFO* info);
BOOL SHSipInfo(UINT action, UINT parameter, void* value, UINT winIni);
enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
BOOL SHSipPreference(HWND window, SIPSTATE state);

// Keeps a window's input-panel state across activation: on deactivation it
// remembers whether the panel was up, on activation it restores it.
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};
constexpr DWORD SHA_INPUTDIALOG = 0x00000001;
BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
// On a change of the input panel (WM_SETTINGCHANGE with SPI_SETSIPINFO) a
// window that fills the screen between the bars is resized to the part the
// panel leaves free.
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
