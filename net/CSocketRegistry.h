// The library's socket registry and its worker thread: one per loaded
// library, built at load (which also starts Winsock) and taken down at
// unload (which stops the worker and Winsock).
//
// Sockets enter and leave through two lists that the worker takes over.
// The worker runs in cycles of 100 ms. At the start of each it checks the
// device's data connection, looks at every socket once, reads what arrived
// into the sockets' receive buffers and posts their events, ready-to-send
// included. For the rest of the cycle it waits for data, for connection
// attempts to finish and for changes to the lists, and handles each at
// once (everything but ready-to-send), so that received bytes reach their
// owner without waiting for the next cycle and Close returns promptly.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/Runtime.h"

class CSocket;
class CMessageQueue;

class CSocketRegistry {
public:
    static CSocketRegistry& Instance();

    CSocketRegistry();
    ~CSocketRegistry();
    CSocketRegistry(const CSocketRegistry&) = delete;
    CSocketRegistry& operator=(const CSocketRegistry&) = delete;

    // Hands a newly opened socket to the worker, starting the worker first
    // if it is not running yet; its events will go to `queue`.
    void Add(CSocket* socket, SOCKET handle, CMessageQueue* queue);
    // Takes the socket from the worker and purges its queued events;
    // returns once the worker has done so. Never call it on the worker.
    void Remove(CSocket* socket);
    // Asks the connection manager for the Internet data connection and
    // keeps its handle for the worker's checks (replacing, not releasing,
    // the one before).
    void RequestDataConnection();
    // Makes the worker look at its sockets and lists now: after a change
    // the wait would not notice (a connection started, a full receive
    // buffer drained).
    void Wake();

private:
    struct Record {
        CSocket* socket;
        SOCKET handle;
        bool connected;
        bool closed;
        CMessageQueue* queue;
        // A read failed without ending the connection: the socket is not
        // waited for again before the next cycle, so that a lasting error is
        // reported once per cycle rather than as fast as it repeats.
        bool readFailed;
    };

    static DWORD WorkerProc(LPVOID registry);
    void Run();
    void TakeChanges(std::vector<Record>& watched);
    void CloseAllWhileDataConnectionDown(std::vector<Record>& watched);
    void PollAll(std::vector<Record>& watched);
    void WaitForCycleEnd(std::vector<Record>& watched, DWORD cycleEnd);
    void Handle(Record& record, short ready, bool cycleStart);
    void ReadInto(Record& record);
    void Post(const Record& record, DWORD id, int error);
    void StartWorker();
    void OpenWakeSocket();
    void DrainWakeSocket();

    int IsPending();
    void SetPending(int pending);
    int IsStopping();
    int IsStopped();
    void SetStopped(int stopped);

    std::vector<Record> m_added;
    std::vector<CSocket*> m_removed;
    CRITICAL_SECTION m_listLock;  // guards both lists
    int m_bPending;
    CRITICAL_SECTION m_pendingLock;
    HANDLE m_hWorker;  // null until the first socket is created
    std::once_flag m_workerStart;
    int m_bStop;
    CRITICAL_SECTION m_stopLock;
    int m_bStopped;
    CRITICAL_SECTION m_stoppedLock;
    std::atomic<HANDLE> m_hDataConnection;
    // A datagram socket connected to itself: a byte sent to it ends the
    // worker's wait.
    std::atomic<SOCKET> m_hWakeSocket;
    bool m_bWinsockStarted;
};
