// Inside the platform layer: the edit control's window procedure, which
// the rich-ink stand-in builds on.
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::ui
