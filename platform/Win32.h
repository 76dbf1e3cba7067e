// The Win32-style interface of the platform layer: everything outside
// platform/ includes this header and nothing of the host system.
#pragma once

#include "platform/runtime/CodePage.h"
#include "platform/runtime/ConnectionManager.h"
#include "platform/runtime/DataProtection.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Modules.h"
#include "platform/runtime/ResourceTable.h"
#include "platform/runtime/Sockets.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Trace.h"
#include "platform/runtime/Types.h"
#include "platform/ui/Device.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PopupMenus.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"
#include "platform/ui/SoftKeys.h"
#include "platform/ui/ToolbarButtons.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/Windows.h"
