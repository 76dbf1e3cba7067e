// Inside the platform layer: the device screen as the user sees it, put
// together from the top-level windows and the shell's chrome — the
// navigation bar at the top, the menu bar's frame at the bottom and the
// wait cursor.
#pragma once

#include <functional>

#include "platform/ui/gdi/Surface.h"

namespace platform::ui {

void ScreenChanged();
bool TakeScreenChanged();
// Composes the screen into `out` (resized to the screen).
void ComposeScreen(Surface& out);
HDC CreateScreenContext();
// A tap on the navigation bar: its ok button or a notification icon.
void TapNavigationBar(POINT at);

// Runs the calling thread's messages until `done()` holds; `idle` runs
// whenever nothing is left to do (and the headless modal hook after it).
// WM_QUIT ends the loop and is posted again for the loop outside.
void RunModalLoop(HWND modal, const std::function<bool()>& done, const std::function<void()>& idle);
// Waits until the calling thread's queue may have something, at most
// `milliseconds`.
void WaitForQueue(DWORD milliseconds);

}  // namespace platform::ui
