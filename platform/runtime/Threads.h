// Threads and the synchronisation objects the system uses: recursive
// critical sections, events and semaphores, waited on with time-outs.
// Threads, events and semaphores are kernel objects referred to by
// handles and released with CloseHandle; a thread runs on after its handle
// is closed.
#pragma once

#include "platform/runtime/Types.h"

// A recursive lock: the owning thread may enter it again, and leaves it as
// many times as it entered.
struct CRITICAL_SECTION {
    void* lock;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define INFINITE 0xFFFFFFFFu
#define STILL_ACTIVE 259u
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Starts `start(parameter)` on a new thread. The security attributes are
// ignored; `stackSize` 0 means the default; `flags` must be 0 (the thread
// runs at once). Returns the thread's handle, which becomes signalled when
// the thread ends, or null on failure.
HANDLE CreateThread(void* securityAttributes, DWORD stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
DWORD GetCurrentThreadId();
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Events: manual-reset events stay signalled until reset; auto-reset events
// release one waiter and reset themselves. Names are not supported (null).
HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Semaphores with a count between 0 and `maximumCount`; a wait takes one.
HANDLE CreateSemaphoreW(void* securityAttributes, LONG initialCount, LONG maximumCount,
                        LPCWSTR name);
// Fails (FALSE, ERROR_TOO_MANY_POSTS) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Waits until the object is signalled or `milliseconds` have passed
// (INFINITE: no limit). Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED
// (invalid handle, or an object that cannot be waited on).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Releases a handle of any kernel object (thread, event, semaphore, file).
BOOL CloseHandle(HANDLE object);

constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
