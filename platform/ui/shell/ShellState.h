// Inside the platform layer: what the shell keeps — notification icons,
// the wait cursor, and for headless runs the message-box answers, the
// record of boxes shown and the modal hook.
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/Device.h"
#include "platform/ui/Shell.h"

namespace platform::ui {

struct NotifyIcon {
    HWND window;
    UINT id;
    UINT callbackMessage;
    HICON icon;
};
std::vector<NotifyIcon> NotifyIcons();

bool WaitCursorShown();

std::optional<int> TakeMessageBoxAnswer();
void RecordMessageBox(const DeviceMessageBox& box);
void RunModalIdleHook(HWND modal);
void ResetShellState();

}  // namespace platform::ui
