// The platform's controls: the standard ones (static, button, edit and the
// rich-ink stand-in) and the common ones, with their styles, messages and
// notifications. Built on the window system.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/StandardControls.h"
