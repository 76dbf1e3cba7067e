// The standard controls: class names, styles, messages and notifications
// of STATIC, BUTTON and EDIT, the dialog helpers that drive them, the
// caret, the clipboard and character classes.
#pragma once

#include "platform/ui/UiTypes.h"
