/*
 * Implements the queue as a deque guarded by a critical section, with an auto-reset event that
 * wakes the loop. The loop is a thread that takes records from the head and calls each receiver's
 * OnMessage. Stopping runs through two locked flags. The destructor raises the stopping flag and
 * wakes the thread; the thread sees it before its next message, raises the stopped flag and
 * signals an event; only then does the destructor free its resources. WaitForDelivery queues a
 * marker behind the pending records and waits for the loop to reach it.
 */
#include "core/CMessageLoop.h"

#include <atomic>

CMessageQueue::CMessageQueue() : m_hArrived(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&m_lock);
}

CMessageQueue::~CMessageQueue() {
    CloseHandle(m_hArrived);
    DeleteCriticalSection(&m_lock);
}

int CMessageQueue::AddMessage(CMessageClient* client, DWORD id, void* param) {
    EnterCriticalSection(&m_lock);
    m_entries.push_back({client, id, param});
    LeaveCriticalSection(&m_lock);
    // Set after the lock is released. Being auto-reset, the event stays set until a wait consumes
    // it, so an add that lands between an empty GetMessageW and the wait still wakes the loop.
    SetEvent(m_hArrived);
    return 1;
}

int CMessageQueue::GetMessageW(CMessageClient*& client, DWORD& id, void*& param) {
    EnterCriticalSection(&m_lock);
    // Fields are copied out while the lock is held, since another thread may push at the same
    // moment.
    bool taken = !m_entries.empty();
    if (taken) {
        const Record& head = m_entries.front();
        client = head.client;
        id = head.id;
        param = head.param;
        m_entries.pop_front();
    }
    LeaveCriticalSection(&m_lock);
    return taken ? 1 : 0;
}

int CMessageQueue::UnregisterMessageClient(CMessageClient* client) {
    EnterCriticalSection(&m_lock);
    // Rebuilding into a new deque removes the records in one pass and keeps the others in order.
    std::deque<Record> kept;
    for (const Record& record : m_entries)
        if (record.client != client) kept.push_back(record);
    m_entries.swap(kept);
    LeaveCriticalSection(&m_lock);
    return 1;
}

void CMessageQueue::WaitForMessage(DWORD milliseconds) { WaitForSingleObject(m_hArrived, milliseconds); }

void CMessageQueue::Wake() { SetEvent(m_hArrived); }

CMessageLoop::CMessageLoop()
    : m_bStopping(0), m_bStopped(0), m_hStopped(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    InitializeCriticalSection(&m_stoppingLock);
    InitializeCriticalSection(&m_stoppedLock);
    HANDLE thread = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_threadId);
    CloseHandle(thread);  // the thread runs on; the loop does not keep its handle
}

CMessageLoop::~CMessageLoop() {
    SetStopping();
    // Without the wake, a thread blocked in WaitForMessage(INFINITE) on an empty queue would never
    // see the stopping flag.
    m_queue.Wake();
    // The flag stays the authority; the event only saves polling for it.
    while (!IsStopped()) WaitForSingleObject(m_hStopped, 100);
    CloseHandle(m_hStopped);
    DeleteCriticalSection(&m_stoppingLock);
    DeleteCriticalSection(&m_stoppedLock);
}

DWORD CMessageLoop::ThreadProc(LPVOID loop) {
    static_cast<CMessageLoop*>(loop)->Run();
    return 0;
}

void CMessageLoop::Run() {
    for (;;) {
        // Checked before each message, so records still queued when stopping is set are not
        // delivered.
        if (IsStopping()) {
            SetStopped();
            return;
        }
        CMessageClient* client;
        DWORD id;
        void* param;
        if (m_queue.GetMessageW(client, id, param)) {
            try {
                client->OnMessage(id, param);
            } catch (...) {
                // A receiver's failure ends only its own message.
            }
        } else {
            m_queue.WaitForMessage(INFINITE);
        }
    }
}

int CMessageLoop::IsStopping() {
    EnterCriticalSection(&m_stoppingLock);
    int stopping = m_bStopping;
    LeaveCriticalSection(&m_stoppingLock);
    return stopping;
}

void CMessageLoop::SetStopping() {
    EnterCriticalSection(&m_stoppingLock);
    m_bStopping = 1;
    LeaveCriticalSection(&m_stoppingLock);
}

int CMessageLoop::IsStopped() {
    EnterCriticalSection(&m_stoppedLock);
    int stopped = m_bStopped;
    LeaveCriticalSection(&m_stoppedLock);
    return stopped;
}

void CMessageLoop::SetStopped() {
    // Once the flag is seen the destructor may free the loop: take the
    // handle first and touch nothing of the loop afterwards.
    HANDLE stopped = m_hStopped;
    EnterCriticalSection(&m_stoppedLock);
    m_bStopped = 1;
    LeaveCriticalSection(&m_stoppedLock);
    SetEvent(stopped);
}

namespace {

// A marker queued behind everything else; it lives until both the waiter
// and the loop are done with it, whichever finishes last.
class DeliveryMarker final : public CMessageClient {
public:
    HANDLE delivered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    void Release() {
        // The count starts at 2: one hold for the waiter and one for the loop's delivery.
        // Whichever release comes second closes the event and deletes the marker.
        if (--m_holders == 0) {
            CloseHandle(delivered);
            delete this;
        }
    }

protected:
    void OnMessage(DWORD, void*) override {
        SetEvent(delivered);
        Release();
    }

private:
    std::atomic<int> m_holders{2};
};

}  // namespace

bool WaitForDelivery(CMessageQueue* queue, DWORD milliseconds) {
    auto* marker = new DeliveryMarker;
    queue->AddMessage(marker, 0, nullptr);
    // The waiter's own hold keeps the marker and its event alive across this wait, even if the
    // loop has already released its hold.
    bool delivered = WaitForSingleObject(marker->delivered, milliseconds) == WAIT_OBJECT_0;
    marker->Release();
    return delivered;
}
