// The Win32-style interface of the platform layer in one include, for
// program code: everything outside platform/ includes this (or one of the
// layer headers it gathers) and nothing of the host system.
//
// The headless device's test interface (platform/ui/Device.h) is not part
// of it: only tests and tools include that header.
#pragma once

#include "platform/Controls.h"
#include "platform/Runtime.h"
#include "platform/ShellApi.h"
#include "platform/WindowSystem.h"
