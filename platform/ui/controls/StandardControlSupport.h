// Inside the platform layer: what every control shares — its private
// state in the first window slot, notifications to the parent, colours
// asked of the parent, the device's default font and the look.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/ui/StandardControls.h"

namespace platform::ui {

// Each control keeps a pointer to its private state in its first window
// slot: made on WM_CREATE, deleted on WM_NCDESTROY.
constexpr int kControlExtraBytes = int(sizeof(LONG_PTR));

template <class State>
State* StateOf(HWND control) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(control, 0));
}

template <class State>
State* AttachState(HWND control) {
    auto* state = new State;
    SetWindowLongPtrW(control, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}

template <class State>
void DetachState(HWND control) {
    delete StateOf<State>(control);
    SetWindowLongPtrW(control, 0, 0);
}

void RegisterControlClass(LPCWSTR name, WNDPROC procedure, UINT classStyle = 0);

// WM_COMMAND with `code` to the control's parent.
void NotifyParent(HWND control, WORD code);

// Asks the parent for the control's colours with `message`
// (WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLOREDIT); without an answer
// the system colours are set on `dc` and the system brush `fallback`
// (a COLOR_* index) is returned.
HBRUSH ControlColours(HWND control, HDC dc, UINT message, int fallback);

// The font set on the control with WM_SETFONT, else the device's dialog
// font (8-point Tahoma).
HFONT ControlFont(HWND control);
HFONT DefaultControlFont();

// Pixels for a length given at 96 dots per inch.
int Scaled(int pixels);

// One-pixel frame in `colour` around `rect`.
void FrameRectangle(HDC dc, const RECT& rect, COLORREF colour);
void FillColour(HDC dc, const RECT& rect, COLORREF colour);

}  // namespace platform::ui
