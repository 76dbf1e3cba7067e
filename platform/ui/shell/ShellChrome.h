// Inside the platform layer: how the shell's chrome at the bottom of the
// screen — the soft-key menu bar, the input panel and popup menus — takes
// the device keys and taps before the windows see them, and draws itself
// into the composed screen.
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// Popup menus never become the active window, so the owner keeps its
// soft keys and navigation-bar title while a menu shows.
constexpr DWORD kExNoActivate = 0x08000000;  // WS_EX_NOACTIVATE

// True while the calling thread tracks a popup menu; the menu then takes
// every key itself.
bool PopupMenuTracking();
// True on any thread while some popup menu is open.
bool AnyPopupMenuOpen();

// A key pressed or released: true when the soft-key bar of the active
// window took it (F1/F2, and the back key when the bar overrides it).
bool MenuBarTakesKey(bool down, UINT key);
// A stylus event at a screen point: true when it fell on the active
// window's soft-key bar (or its input-panel button) and was taken.
bool MenuBarTakesStylus(bool down, bool up, POINT at);

// Draws the active window's soft keys into the bottom bar, and the input
// panel above the bar while it is up.
void DrawSoftKeyBar(HDC dc);
void DrawInputPanel(HDC dc);
// The input panel's height, and whether it is up.
int InputPanelHeight();
bool InputPanelUp();
// A stylus event at a screen point: true when it fell on the input panel,
// whose keys then type into the focus window.
bool InputPanelTakesStylus(bool down, POINT at);
// Forgets a pending Shift (a fresh device).
void ResetInputPanel();

}  // namespace platform::ui
