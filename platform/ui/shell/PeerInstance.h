// Inside the platform layer: top-level windows of another run of the
// program from the same program folder, found through the named mutex it
// holds (platform/ui/SingleInstance.h). Their handles are tokens that only
// SetForegroundWindow accepts.
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

HWND FindPeerWindow(LPCWSTR className, LPCWSTR windowName);
bool IsPeerWindow(HWND window);
bool ActivatePeerWindow(HWND window);

}  // namespace platform::ui
