// Cross-thread messages: a receiver interface, a thread-safe first-in
// first-out queue of (receiver, id, parameter) records, and a loop that
// delivers a queue's messages on a thread of its own, one at a time and in
// the order they were added.
#pragma once

#include <deque>

#include "platform/Runtime.h"

class CMessageLoop;

class CMessageClient {
public:
    // Clients are objects of many kinds; whoever owns one may hold it by
    // this interface.
    virtual ~CMessageClient() = default;

protected:
    // Called on the loop's thread for each message addressed to this
    // client. The handler owns `param`.
    virtual void OnMessage(DWORD id, void* param) = 0;
    friend class CMessageLoop;
};

class CMessageQueue {
public:
    CMessageQueue();
    // Messages still queued are dropped; their parameters are not touched.
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Appends a record at the tail; always returns 1.
    int AddMessage(CMessageClient* client, DWORD id, void* param);
    // Takes the record at the head; 0 (out-arguments untouched) if empty.
    int GetMessageW(CMessageClient*& client, DWORD& id, void*& param);
    // Drops every queued record addressed to `client`, keeping the order of
    // the others; returns 1. The client's owner stops posting to it first.
    int UnregisterMessageClient(CMessageClient* client);

    // Waits until a message may have arrived since the last wait, or the
    // time-out passes; a loop sleeps here instead of polling.
    void WaitForMessage(DWORD milliseconds);
    // Wakes a waiting loop without adding a message.
    void Wake();

private:
    struct Record {
        CMessageClient* client;
        DWORD id;
        void* param;
    };
    std::deque<Record> m_entries;
    CRITICAL_SECTION m_lock;
    HANDLE m_hArrived;  // auto-reset: set by every add
};

// Waits until the loop draining `queue` has delivered every message queued
// before this call (and so finished any delivery in progress), at most
// `milliseconds`; false on time-out. An object about to be destroyed calls it
// after UnregisterMessageClient so that no delivery to it is still running.
// Never call it on the loop's own thread. (After a time-out the marker it
// queued stays behind until the loop takes it.)
bool WaitForDelivery(CMessageQueue* queue, DWORD milliseconds);

class CMessageLoop {
public:
    // Starts the loop's thread at once.
    CMessageLoop();
    // Asks the thread to stop and returns once it has: a message being
    // handled is finished first. Never destroy a loop from its own thread
    // (from an OnMessage it delivers): it would wait for itself.
    ~CMessageLoop();
    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;

    CMessageQueue* GetMessageQueue() { return &m_queue; }
    // The loop thread's id, so that an owner can tell whether it runs there.
    DWORD GetThreadId() const { return m_threadId; }

private:
    static DWORD ThreadProc(LPVOID loop);
    void Run();
    int IsStopping();
    void SetStopping();
    int IsStopped();
    void SetStopped();

    CMessageQueue m_queue;
    int m_bStopping;
    CRITICAL_SECTION m_stoppingLock;
    int m_bStopped;
    CRITICAL_SECTION m_stoppedLock;
    HANDLE m_hStopped;  // manual-reset: set when the thread has left its loop
    DWORD m_threadId = 0;
};
