// Mutexes, and through a named one the single-instance rule across
// processes: a named mutex lives in a lock file in the user's runtime
// folder, keyed by the program folder, so a second start of the program
// from the same folder gets ERROR_ALREADY_EXISTS (from another folder it
// does not). The kernel drops the lock of a process that dies, so a killed
// run never blocks the next one. While the second start holds such a
// mutex, FindWindowW also finds the first run's top-level windows, and
// SetForegroundWindow on one brings it to the front in that run.
#pragma once

#include "platform/runtime/Types.h"

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// The calling thread owns the new mutex when `initialOwner` is set and it
// was not there already. Wait with WaitForSingleObject (recursive for its
// owner), release with ReleaseMutex, close with CloseHandle.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
