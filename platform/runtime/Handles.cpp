/*
 * Keeps each thread's last error and the process-wide table of kernel handles. CloseHandle only
 * drops the table's reference, so an object ends when its last user releases it.
 */
#include "platform/runtime/Handles.h"

#include "platform/runtime/HandleTable.h"
#include "platform/runtime/Threads.h"

namespace {

// Each thread has its own copy, so one thread's error never overwrites another's.
thread_local DWORD t_lastError = ERROR_SUCCESS;

platform::HandleTable<platform::KernelObject>& Table() {
    // Kernel handles start at 0x1000; the table lives until the process ends.
    static auto* table = new platform::HandleTable<platform::KernelObject>(0x1000);
    return *table;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace platform {

// The default for objects that cannot be waited on: the wait fails at once.
bool KernelObject::Wait(DWORD) { return false; }

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) { return Table().Register(std::move(object)); }

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) { return Table().Lookup(handle); }

bool UnregisterHandle(HANDLE handle) { return Table().Unregister(handle); }

}  // namespace platform

BOOL CloseHandle(HANDLE object) {
    if (!platform::UnregisterHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
