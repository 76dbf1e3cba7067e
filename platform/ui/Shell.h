// The device's shell as the program sees it: message boxes, the wait
// cursor, tap-and-hold recognition, the navigation bar's ok button and
// notification-area icons.
#pragma once

#include "platform/ui/UiTypes.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
// Shows a modal box on the device screen and returns the button chosen
// (IDOK, IDYES ...). The owner, if any, is disabled while it shows; other
// windows keep painting. In headless mode the answer comes from the
// headless interface (platform/ui/Device.h).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Cursors: the device shows only the wait cursor, in the middle of the
// screen, while it is set.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Tap-and-hold: called while handling WM_LBUTTONDOWN, waits until the
// stylus is lifted, moves away or has been held long enough. Returns
// GN_CONTEXTMENU for a hold (and, with SHRG_NOTIFYPARENT, also sends
// WM_NOTIFY to the window's parent), 0 otherwise.
struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;  // client coordinates of hwndClient
    DWORD dwFlags;
};
constexpr DWORD SHRG_RETURNCMD = 0x00000001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x00000002;
constexpr DWORD GN_CONTEXTMENU = 1000;
constexpr DWORD SHRG_HOLD_MILLISECONDS = 500;
DWORD SHRecognizeGesture(SHRGINFO* info);

// The ok button that a full-screen dialog shows in the navigation bar; a
// tap on it sends WM_COMMAND IDOK to the window.
constexpr DWORD SHDB_SHOW = 0x0001;
constexpr DWORD SHDB_HIDE = 0x0002;
BOOL SHDoneButton(HWND window, DWORD state);

// Notification-area icons, drawn in the navigation bar. A tap sends the
// callback message with lParam WM_LBUTTONDOWN to the icon's window.
constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[64];
};
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

// The screen's work area: between the navigation bar and the menu bar.
constexpr UINT SPI_GETWORKAREA = 48;
BOOL SystemParametersInfoW(UINT action, UINT parameter, LPVOID value, UINT winIni);
