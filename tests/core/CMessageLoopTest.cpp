/*
 * Tests CMessageQueue, a first-in first-out list of client, id and parameter records, and
 * CMessageLoop, which owns a queue and delivers each record to its client's OnMessage on a thread
 * other than the poster's. Recorder is the test client: it logs each message under a mutex, adds
 * one to an int parameter, releases a semaphore per message so the test thread can wait for a
 * count, and can be told to sleep on or throw from one id. The tests cover order from one and from
 * many posting threads, receivers that throw or post from inside OnMessage, and that destroying
 * the loop or calling WaitForDelivery waits for messages already taken.
 */
#include "core/CMessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Records what it receives (and on which thread), and can be told to throw
// or to take its time over one message.
class Recorder final : public CMessageClient {
public:
    // The semaphore starts at 0 and may count up to 100000, more than any test posts, so every
    // message's release succeeds.
    explicit Recorder(int name = 0) : name_(name), done_(CreateSemaphoreW(nullptr, 0, 100000, nullptr)) {}
    ~Recorder() { CloseHandle(done_); }

    std::vector<std::pair<int, DWORD>> Received() {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }
    // Takes one semaphore count per expected message and gives up after 10 seconds on any one of
    // them, so a lost message fails the test instead of hanging it.
    bool WaitFor(int count) {
        for (int i = 0; i < count; ++i)
            if (WaitForSingleObject(done_, 10000) != WAIT_OBJECT_0) return false;
        return true;
    }
    DWORD thread = 0;
    // 0xFFFFFFFF marks no id; the tests post small ids, so by default nothing throws or sleeps.
    DWORD throwOn = 0xFFFFFFFF;
    DWORD slowOn = 0xFFFFFFFF;
    std::atomic<bool> slowFinished{false};

protected:
    // The semaphore is released before the optional throw, so WaitFor still counts a message whose
    // handler throws.
    void OnMessage(DWORD id, void* param) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            received_.push_back({name_, id});
            thread = GetCurrentThreadId();
        }
        if (param) *static_cast<int*>(param) += 1;
        if (id == slowOn) {
            Sleep(300);
            slowFinished = true;
        }
        ReleaseSemaphore(done_, 1, nullptr);
        if (id == throwOn) throw std::runtime_error("receiver failure");
    }

private:
    int name_;
    HANDLE done_;
    std::mutex lock_;
    std::vector<std::pair<int, DWORD>> received_;
};

}  // namespace

TEST(CMessageQueue, GetOnEmptyQueueLeavesOutArgumentsAlone) {
    CMessageQueue queue;
    // An arbitrary non-null pointer, used only to see that GetMessageW with nothing queued writes
    // none of its out arguments.
    CMessageClient* client = reinterpret_cast<CMessageClient*>(0x1234);
    DWORD id = 77;
    void* param = &id;
    EXPECT_EQ(queue.GetMessageW(client, id, param), 0);
    EXPECT_EQ(client, reinterpret_cast<CMessageClient*>(0x1234));
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(param, &id);
}

TEST(CMessageQueue, UnregisterRemovesOnlyThatClientsRecordsInOrder) {
    CMessageQueue queue;
    Recorder x, y;
    // Unregistering returns 1 whether or not the client had anything queued.
    EXPECT_EQ(queue.UnregisterMessageClient(&x), 1);  // empty queue
    queue.AddMessage(&x, 1, nullptr);
    queue.AddMessage(&y, 1, nullptr);
    queue.AddMessage(&x, 2, nullptr);
    queue.AddMessage(&y, 2, nullptr);
    // Only x's two records go; y's stay in the order they were added.
    EXPECT_EQ(queue.UnregisterMessageClient(&x), 1);
    EXPECT_EQ(queue.UnregisterMessageClient(&x), 1);  // nothing left for x

    std::vector<std::pair<CMessageClient*, DWORD>> left;
    CMessageClient* client;
    DWORD id;
    void* param;
    while (queue.GetMessageW(client, id, param)) left.push_back({client, id});
    std::vector<std::pair<CMessageClient*, DWORD>> expected{{&y, 1}, {&y, 2}};
    EXPECT_EQ(left, expected);
}

TEST(CMessageLoop, DeliversInOrderOnItsOwnThread) {
    Recorder recorder;
    int touched = 0;
    {
        CMessageLoop loop;
        // All 100 messages share one counter, so touched reaching 100 shows each parameter was
        // passed to OnMessage once.
        for (DWORD id = 1; id <= 100; ++id) loop.GetMessageQueue()->AddMessage(&recorder, id, &touched);
        // Waiting inside the block keeps the loop alive until all 100 are handled, before its
        // destructor runs.
        ASSERT_TRUE(recorder.WaitFor(100));
    }
    auto received = recorder.Received();
    ASSERT_EQ(received.size(), 100u);
    for (DWORD i = 0; i < 100; ++i) EXPECT_EQ(received[i].second, i + 1);
    EXPECT_EQ(touched, 100);
    // The handler ran on the loop's own thread, not the one that posted.
    EXPECT_NE(recorder.thread, GetCurrentThreadId());
}

TEST(CMessageLoop, ProducersOnManyThreadsKeepEachOnesOrder) {
    // Each of 4 threads posts ids 0 to 499 to its own recorder; messages from different threads
    // may interleave, but each recorder must see its own ids in order.
    constexpr int kThreads = 4, kEach = 500;
    std::vector<Recorder*> recorders;
    for (int i = 0; i < kThreads; ++i) recorders.push_back(new Recorder(i));
    {
        CMessageLoop loop;
        struct Job {
            CMessageQueue* queue;
            Recorder* recorder;
        };
        std::vector<Job> jobs;
        // The jobs vector is filled before any thread starts and never grows afterwards, so the
        // &job pointers handed to the threads stay valid.
        for (Recorder* r : recorders) jobs.push_back({loop.GetMessageQueue(), r});
        std::vector<HANDLE> threads;
        for (Job& job : jobs)
            threads.push_back(CreateThread(
                nullptr, 0,
                [](LPVOID p) -> DWORD {
                    Job* job = static_cast<Job*>(p);
                    for (DWORD id = 0; id < kEach; ++id) job->queue->AddMessage(job->recorder, id, nullptr);
                    return 0;
                },
                &job, 0, nullptr));
        for (HANDLE t : threads) {
            EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
            CloseHandle(t);
        }
        // The posting threads have finished; now wait until the loop has handled all 500 messages
        // of each recorder.
        for (Recorder* r : recorders) ASSERT_TRUE(r->WaitFor(kEach));
    }
    for (Recorder* r : recorders) {
        auto received = r->Received();
        ASSERT_EQ(received.size(), size_t(kEach));
        for (DWORD i = 0; i < kEach; ++i) EXPECT_EQ(received[i].second, i);
        // Recorders are deleted only after the loop is destroyed, so no delivery can reach a freed
        // client.
        delete r;
    }
}

TEST(CMessageLoop, AThrowingReceiverDoesNotStopTheLoop) {
    Recorder recorder;
    // Message 1 throws after being recorded; message 2 still arriving shows the loop caught the
    // exception and carried on.
    recorder.throwOn = 1;
    CMessageLoop loop;
    loop.GetMessageQueue()->AddMessage(&recorder, 1, nullptr);
    loop.GetMessageQueue()->AddMessage(&recorder, 2, nullptr);
    ASSERT_TRUE(recorder.WaitFor(2));
    EXPECT_EQ(recorder.Received().back().second, 2u);
}

TEST(CMessageLoop, DestructionWaitsForTheMessageBeingHandled) {
    Recorder recorder;
    recorder.slowOn = 5;
    {
        CMessageLoop loop;
        loop.GetMessageQueue()->AddMessage(&recorder, 5, nullptr);
        // Wait until the slow message has started, then destroy the loop.
        while (recorder.Received().empty()) Sleep(1);
    }
    // slowFinished being set shows the destructor waited for the sleep to end.
    EXPECT_TRUE(recorder.slowFinished);
}

TEST(CMessageLoop, ReceiverMayPostFromInsideOnMessage) {
    class Chain : public CMessageClient {
    public:
        CMessageQueue* queue = nullptr;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> count{0};
        ~Chain() { CloseHandle(done); }

    protected:
        // Each message posts the next id to the same queue from the loop thread, so adding during
        // delivery must not block; id 10 ends the chain after 10 messages.
        void OnMessage(DWORD id, void*) override {
            ++count;
            if (id < 10)
                queue->AddMessage(this, id + 1, nullptr);
            else
                SetEvent(done);
        }
    } chain;
    CMessageLoop loop;
    chain.queue = loop.GetMessageQueue();
    chain.queue->AddMessage(&chain, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(chain.done, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(chain.count, 10);
}

TEST(CMessageLoop, WaitForDeliveryReturnsOnceEarlierMessagesAreHandled) {
    Recorder recorder;
    recorder.slowOn = 1;
    CMessageLoop loop;
    loop.GetMessageQueue()->AddMessage(&recorder, 1, nullptr);
    loop.GetMessageQueue()->AddMessage(&recorder, 2, nullptr);
    // Message 1 sleeps 300 ms, so a true result with slowFinished set and both messages recorded
    // shows WaitForDelivery waited for what was queued before the call.
    EXPECT_TRUE(WaitForDelivery(loop.GetMessageQueue(), 10000));
    EXPECT_TRUE(recorder.slowFinished);
    EXPECT_EQ(recorder.Received().size(), 2u);
}
