// The window system of the platform: windows and their messages, painting,
// drawing and text, menus, dialogs and resource loading. Built on the
// runtime layer.
#pragma once

#include "platform/Runtime.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/Windows.h"
