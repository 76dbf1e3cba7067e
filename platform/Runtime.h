// The runtime layer of the platform: types, code pages, threads and
// synchronisation, files, modules and resource tables, trace output, the
// Winsock subset and the connection manager. Code that never shows a
// window (byte readers, strings, sockets) includes only this.
#pragma once

#include "platform/runtime/CodePage.h"
#include "platform/runtime/ConnectionManager.h"
#include "platform/runtime/DataProtection.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Internet.h"
#include "platform/runtime/LocalMemory.h"
#include "platform/runtime/Modules.h"
#include "platform/runtime/ResourceTable.h"
#include "platform/runtime/Sockets.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Trace.h"
#include "platform/runtime/Types.h"
