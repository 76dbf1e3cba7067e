/*
 * Implements threads, events, semaphores and critical sections with POSIX threads and C++ mutexes.
 * Each waitable kind keeps its own mutex and condition variable, waits through WaitUntil and lives
 * behind a handle from platform::RegisterHandle. SetEvent, ReleaseSemaphore and GetExitCodeThread
 * find the object again with LookupHandleAs, and WaitForSingleObject calls its virtual Wait. A
 * thread runs detached: RunThread gets a heap ThreadStart that holds its own reference to the
 * ThreadObject, records the exit code there when the routine returns, and then frees the
 * ThreadStart. Thread ids come from one counter shared by CreateThread and GetCurrentThreadId.
 */
#include "platform/runtime/Threads.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/runtime/Handles.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits on `condition` until `ready()` or the time-out; shared by every
// waitable object.
template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
               DWORD milliseconds, Ready ready) {
    if (milliseconds == INFINITE) {
        condition.wait(lock, ready);
        return true;
    }
    // The deadline is computed once, so spurious wake-ups do not stretch the wait. With a
    // predicate, wait_until returns the predicate's value at time-out, so a signal that lands
    // exactly at the deadline still counts as success.
    return condition.wait_until(lock, Clock::now() + std::chrono::milliseconds(milliseconds), ready);
}

class ThreadObject : public platform::KernelObject {
public:
    bool IsWaitable() const override { return true; }
    // finished_ never goes back to false, so every wait that starts after the thread has ended
    // returns true at once.
    bool Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        return WaitUntil(lock, ended_, milliseconds, [this] { return finished_; });
    }
    void Finish(DWORD exitCode) {
        std::lock_guard<std::mutex> guard(mutex_);
        exitCode_ = exitCode;
        finished_ = true;
        ended_.notify_all();
    }
    DWORD ExitCode() {
        std::lock_guard<std::mutex> guard(mutex_);
        // Before Finish this reports STILL_ACTIVE (259), and a routine that itself returns 259
        // reads the same way afterwards.
        return finished_ ? exitCode_ : STILL_ACTIVE;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
};

class EventObject : public platform::KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    bool IsWaitable() const override { return true; }
    bool Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // An auto-reset event clears the signal while still holding the lock. If several threads
        // wait, only the first to wake passes, and the others go back to waiting.
        if (!WaitUntil(lock, changed_, milliseconds, [this] { return signalled_; })) return false;
        if (!manualReset_) signalled_ = false;
        return true;
    }
    void Set() {
        std::lock_guard<std::mutex> guard(mutex_);
        signalled_ = true;
        // A single auto-reset signal can release only one waiter, so waking one is enough; a
        // manual-reset signal releases them all.
        if (manualReset_)
            changed_.notify_all();
        else
            changed_.notify_one();
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(mutex_);
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const bool manualReset_;
    bool signalled_;
};

class SemaphoreObject : public platform::KernelObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
    bool IsWaitable() const override { return true; }
    bool Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!WaitUntil(lock, changed_, milliseconds, [this] { return count_ > 0; })) return false;
        --count_;
        return true;
    }
    bool Release(LONG releaseCount, LONG* previous) {
        std::lock_guard<std::mutex> guard(mutex_);
        // Comparing against maximum_ - count_ avoids computing count_ + releaseCount, which could
        // overflow. Example with maximum 5 and count 3: a release of 2 gives 5 and reports 3 as
        // previous, while a release of 3 fails, changes nothing and leaves `previous` unwritten.
        if (releaseCount <= 0 || releaseCount > maximum_ - count_) return false;
        if (previous) *previous = count_;
        count_ += releaseCount;
        // One wake-up per unit added; each woken waiter takes a single unit in Wait.
        for (LONG i = 0; i < releaseCount; ++i) changed_.notify_one();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    LONG count_;
    const LONG maximum_;
};

// Numbering starts at 1 so that 0 in t_threadId can mean that the thread has no id yet.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

struct ThreadStart {
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    DWORD id;
    std::shared_ptr<ThreadObject> object;
};

void* RunThread(void* argument) {
    ThreadStart* run = static_cast<ThreadStart*>(argument);
    // The id is stored before the routine runs, so GetCurrentThreadId inside the routine returns
    // the id that CreateThread handed out.
    t_threadId = run->id;
    DWORD exitCode = run->start(run->parameter);
    run->object->Finish(exitCode);
    // Deleting the start record drops RunThread's reference to the ThreadObject; the object stays
    // alive while its handle is registered.
    delete run;
    return nullptr;
}

}  // namespace

// The lock lives on the heap and every other call casts it back, so InitializeCriticalSection must
// come first and DeleteCriticalSection last.
void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->lock = new std::recursive_mutex; }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete static_cast<std::recursive_mutex*>(section->lock);
    section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex*>(section->lock)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex*>(section->lock)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return static_cast<std::recursive_mutex*>(section->lock)->try_lock() ? TRUE : FALSE;
}

HANDLE CreateThread(void*, DWORD stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
    if (!start || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    // The id is drawn before the thread starts, so the caller and the new thread see the same
    // number.
    auto* run = new ThreadStart{start, parameter, g_nextThreadId++, object};
    DWORD id = run->id;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The thread is detached and never joined; its end is observed only through the ThreadObject.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A requested stack below 64 KiB is raised to it (4096 becomes 65536), and 0 keeps the pthread
    // default.
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize < 65536 ? 65536 : stackSize);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, RunThread, run);
    pthread_attr_destroy(&attributes);
    if (failed) {
        // No thread exists to free the record, so it is freed here, and the ThreadObject goes with
        // it.
        delete run;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = id;
    // The thread may already have finished by now; that is harmless, because Finish left the
    // result in the object that is being registered.
    return platform::RegisterHandle(std::move(object));
}

DWORD GetCurrentThreadId() {
    // A thread not started by CreateThread, such as the main thread, takes the next number from
    // the shared counter on its first call.
    if (t_threadId == 0) t_threadId = g_nextThreadId++;
    return t_threadId;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = platform::LookupHandleAs<ThreadObject>(thread);
    if (!object || !exitCode) return FALSE;
    *exitCode = object->ExitCode();
    return TRUE;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return platform::RegisterHandle(std::make_shared<EventObject>(manualReset, initialState));
}

BOOL SetEvent(HANDLE event) {
    auto object = platform::LookupHandleAs<EventObject>(event);
    if (!object) return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = platform::LookupHandleAs<EventObject>(event);
    if (!object) return FALSE;
    object->Reset();
    return TRUE;
}

HANDLE CreateSemaphoreW(void*, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    if (name || maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return platform::RegisterHandle(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto object = platform::LookupHandleAs<SemaphoreObject>(semaphore);
    if (!object) return FALSE;
    if (!object->Release(releaseCount, previousCount)) {
        // A non-positive count is a bad argument; any other refusal means the count would pass the
        // maximum.
        SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = platform::LookupHandle(handle);
    // Looking up the handle succeeds for any registered object, so IsWaitable separately rules out
    // objects that cannot be waited on.
    if (!object || !object->IsWaitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
