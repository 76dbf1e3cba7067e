// Inside the platform layer: how painting and destruction meet the caret.
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// BeginPaint takes the caret out of the window before it draws; EndPaint
// puts it back.
void CaretBeforePaint(HWND window);
void CaretAfterPaint(HWND window);
void CaretWindowDestroyed(HWND window);
// Whether the caret is shown in `window` now, and where (client
// coordinates).
bool CaretShownIn(HWND window, RECT* bar);

}  // namespace platform::ui
