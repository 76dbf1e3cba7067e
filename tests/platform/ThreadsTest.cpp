/*
 * Exercises the thread and synchronisation calls: a thread's parameter, exit code and id; a
 * recursive critical section with two threads competing for it; auto-reset and manual-reset
 * events; a bounded semaphore; and the errors returned for closed or invented handles. Each test
 * closes the handles it opens. Most waits have a timeout, so a broken primitive fails the test
 * instead of hanging it. The wait across threads uses INFINITE.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/Win32.h"

TEST(Threads, ThreadRunsWithItsParameterAndSignalsItsEnd) {
    struct Job {
        std::atomic<int> value{0};
        // The new thread writes its own id here, so the test can compare it with the id that
        // CreateThread reported.
        DWORD thread = 0;
    } job;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            Job* job = static_cast<Job*>(p);
            job->value = 42;
            job->thread = GetCurrentThreadId();
            return 7;
        },
        &job, 0, &id);
    ASSERT_NE(thread, nullptr);
    // Waiting on the thread handle returns only after the thread has ended, so the fields it wrote
    // are read after it has finished.
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(job.value, 42);
    EXPECT_EQ(job.thread, id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, CriticalSectionIsRecursiveAndExcludesOthers) {
    struct Shared {
        CRITICAL_SECTION lock;
        long counter = 0;
    } shared;
    InitializeCriticalSection(&shared.lock);
    EnterCriticalSection(&shared.lock);
    EnterCriticalSection(&shared.lock);  // the owner may enter again
    LeaveCriticalSection(&shared.lock);
    LeaveCriticalSection(&shared.lock);

    auto work = [](LPVOID p) -> DWORD {
        Shared* s = static_cast<Shared*>(p);
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&s->lock);
            // This is a plain read-then-write, not an atomic increment, so the final count of
            // 40000 holds only if the lock keeps the two threads apart.
            s->counter = s->counter + 1;
            LeaveCriticalSection(&s->lock);
        }
        return 0;
    };
    HANDLE a = CreateThread(nullptr, 0, work, &shared, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, work, &shared, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(a, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 20000), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(shared.counter, 40000);
    DeleteCriticalSection(&shared.lock);
}

TEST(Threads, EventsAutoResetOrStaySignalled) {
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 10), WAIT_TIMEOUT);  // reset by the first wait
    SetEvent(automatic);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);

    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A manual-reset event stays signalled across any number of waits until ResetEvent is called.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(automatic);
    CloseHandle(manual);
}

TEST(Threads, EventWakesAWaiterOnAnotherThread) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE setter = CreateThread(
        nullptr, 0,
        [](LPVOID e) -> DWORD {
            Sleep(20);
            SetEvent(static_cast<HANDLE>(e));
            return 0;
        },
        event, 0, nullptr);
    // The setter sleeps first, so this wait has likely started blocking before the event is set.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    WaitForSingleObject(setter, INFINITE);
    CloseHandle(setter);
    CloseHandle(event);
}

TEST(Threads, SemaphoreCountsAndRefusesToPassItsMaximum) {
    // Initial count 1, maximum 2. One release reaches 2 and reports the old count of 1. A second
    // release would pass the maximum, so it fails with ERROR_TOO_MANY_POSTS. The count of 2 then
    // lets exactly two zero-timeout waits succeed.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 20), WAIT_TIMEOUT);
    CloseHandle(semaphore);
    // An initial count above the maximum is refused when the semaphore is created.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
}

TEST(Threads, ClosedAndMadeUpHandlesAreRejected) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The closed handle's value is used again here to check that each call rejects it.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
    EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
}
