// The device's shell as the program sees it: message boxes, the wait
// cursor, tap-and-hold, the navigation bar's ok button and notification
// icons. Built on the window system.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/ui/PopupMenus.h"
#include "platform/ui/Shell.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SoftKeys.h"
#include "platform/ui/Sound.h"
#include "platform/ui/ToolbarButtons.h"
