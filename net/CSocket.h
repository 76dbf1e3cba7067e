// A non-blocking TCP socket that reports its events as callbacks.
//
// The library's worker thread watches every created socket, reads what
// arrives into the socket's receive buffer and posts the socket's events
// to the message queue given at construction; the queue's loop thread then
// calls OnMessage, which calls the owner's CSocketEventHandler. Every
// callback thus runs on the owner's loop thread. Received bytes and a
// connection's outcome are reported as soon as the worker sees them;
// readiness to send once per worker cycle (about every 100 ms).
//
// Create, Connect, Send and Close run on the caller's thread. Close waits
// until the worker has let go of the socket, so it must not run on the
// worker (no callback does); after it returns no event for the socket
// remains queued. A socket is closed and deleted on its queue's loop thread
// (from inside a callback is fine) or while that loop delivers nothing to
// it.
#pragma once

#include "core/CBuffer.h"
#include "core/CMessageLoop.h"
#include "core/CString.h"
#include "net/CResult.h"
#include "net/CSocketEventHandler.h"

class CSocket : public CMessageClient {
public:
    // The queue belongs to the owner's message loop; neither it nor the
    // handler is owned.
    CSocket(CSocketEventHandler* handler, CMessageQueue* queue);
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Opens a socket of `type` (1: stream), registers it with the worker,
    // binds it to `port` (0: any) on the dotted IPv4 `address` (null: any)
    // and makes it non-blocking. 0 or the error number.
    CResult Create(UINT port, int type, const WCHAR* address);
    // Binds the open socket; `address` must be a dotted IPv4 address (no
    // name lookup), otherwise WSAEADDRNOTAVAIL.
    CResult Bind(UINT port, const WCHAR* address);
    // Passed straight to the platform's send: the number of bytes taken
    // (possibly fewer than `length`), or -1 (WSAGetLastError tells why,
    // WSAEWOULDBLOCK when the connection cannot take more now).
    int Send(const void* data, int length, int flags);
    // Takes up to `length` bytes from the receive buffer; returns how many
    // (0 when nothing is buffered). `flags` are ignored. Never fails. While
    // the buffer is full (16384 unread bytes) the worker reads nothing more
    // for the socket; what arrives waits in the connection meanwhile.
    int Receive(void* buffer, int length, int flags);
    // Accepts a waiting connection into `target`, which must hold an open
    // socket (its handle is replaced); the accepted socket is neither
    // watched nor non-blocking. Nothing in the system listens; kept for
    // completeness of the socket's interface.
    CResult Accept(CSocket& target, sockaddr* address, int* addressLength);

    // Virtual operations, declared in the order of their table slots.
protected:
    // Dispatches the worker's events: 1 connect, 2 send, 3 receive,
    // 4 close; the parameter is the event's error number itself (null for
    // none), so an event dropped unread leaves nothing to free.
    void OnMessage(DWORD id, void* param) override;

public:
    // Closes the connection and unregisters the socket; returns once the
    // worker has dropped it. Does nothing when the socket is not open.
    virtual void Close();
    // Brings up the device's data connection (waiting up to 10 s for the
    // connection manager), looks `host` up unless it is a dotted address and
    // starts connecting to it. 0 means started (or connected); the outcome
    // arrives as OnConnect. Otherwise the error number, and no event.
    virtual CResult Connect(const WCHAR* host, UINT port);

protected:
    // Each calls the handler's operation of the same name.
    virtual void OnConnect(int error);
    virtual void OnReceive(int error);
    virtual void OnSend(int error);
    virtual void OnClose(int error);

public:
    virtual ~CSocket();

protected:
    // The IPv4 address (network byte order) of a dotted address or host
    // name in `host`; 0, or the lookup's error number.
    static int ResolveHost(const WCHAR* host, DWORD* address);
    // Copies up to `length` unread bytes without taking them; how many.
    int Peek(void* buffer, int length);
    // Queues a receive event when unread bytes wait in the receive buffer,
    // for bytes that came in one chunk with something the socket took
    // itself: without it they would wait for the next arrival.
    void AnnounceBufferedData();

private:
    friend class CSocketRegistry;

    // For the worker: whether the receive buffer has room, and a read of
    // what connection `handle` holds into that room. The read returns recv's
    // result and its error number in `*error`.
    bool HasReceiveRoom();
    int FillReceiveBuffer(SOCKET handle, int* error);
    // Copies up to `length` unread bytes; the receive lock is held.
    DWORD CopyUnread(void* buffer, int length);

    static constexpr DWORD kReceiveBufferSize = 16384;

    SOCKET m_hSocket;  // INVALID_SOCKET (-1) while not open
    CSocketEventHandler* m_pHandler;
    CMessageQueue* m_pQueue;
    // Filled by the worker, drained by the owner; each step holds the lock.
    CBuffer m_receiveBuffer;
    CRITICAL_SECTION m_receiveLock;
};
