/*
 * Owns one connection's handle and its receive buffer on the owner's side. Create hands the handle
 * to the registry's worker. From then on the worker fills the buffer through FillReceiveBuffer and
 * queues numbered events, which OnMessage turns into the handler's callbacks on the loop thread.
 * Receive and Peek copy out of the same buffer under the same lock, and Receive also consumes what
 * it copies. Create must come before Bind, Connect and Send, since they all use the handle it
 * stores, and Close undoes the registration.
 */
#include "net/CSocket.h"

#include <cstring>

#include "net/CSocketRegistry.h"

CSocket::CSocket(CSocketEventHandler* handler, CMessageQueue* queue)
    : m_hSocket(INVALID_SOCKET), m_pHandler(handler), m_pQueue(queue), m_receiveBuffer(kReceiveBufferSize) {
    // The lock is ready before Create can hand the socket to the worker, which takes it while
    // filling the buffer.
    InitializeCriticalSection(&m_receiveLock);
}

CSocket::~CSocket() {
    // Close runs first: it returns only once the worker has dropped the socket, so the worker can
    // no longer enter the lock deleted next.
    Close();
    DeleteCriticalSection(&m_receiveLock);
}

CResult CSocket::Create(UINT port, int type, const WCHAR* address) {
    SOCKET handle = socket(AF_INET, type, 0);
    if (handle == INVALID_SOCKET) return WSAGetLastError();
    // The handle is stored and registered before binding, so that the failure path below goes
    // through Close, which both closes the handle and unregisters it again.
    m_hSocket = handle;
    CSocketRegistry::Instance().Add(this, handle, m_pQueue);

    CResult bound = Bind(port, address);
    if (bound != 0) {
        Close();
        return bound;
    }
    u_long nonBlocking = 1;
    // Non-blocking, so that Connect returns at once with WSAEWOULDBLOCK and the worker's poll
    // reports the outcome.
    ioctlsocket(handle, FIONBIO, &nonBlocking);
    // A messenger's small packets must not wait for the peer's delayed
    // acknowledgements (tens of milliseconds each).
    if (type == SOCK_STREAM) {
        int noDelay = 1;
        setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    }
    return 0;
}

CResult CSocket::Bind(UINT port, const WCHAR* address) {
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = htons(static_cast<u_short>(port));
    name.sin_addr.s_addr = INADDR_ANY;
    if (address) {
        CString wide(address);
        char* text = wide.GetMultiByteBuffer();
        // A failed conversion counts as an unparseable address.
        u_long parsed = text ? inet_addr(text) : INADDR_NONE;
        wide.FreeMultiByteBuffer(text);
        if (parsed == INADDR_NONE) {
            WSASetLastError(WSAEADDRNOTAVAIL);
            return WSAEADDRNOTAVAIL;
        }
        name.sin_addr.s_addr = static_cast<uint32_t>(parsed);
    }
    if (bind(m_hSocket, reinterpret_cast<sockaddr*>(&name), sizeof name) == SOCKET_ERROR) return WSAGetLastError();
    return 0;
}

CResult CSocket::Connect(const WCHAR* host, UINT port) {
    CSocketRegistry::Instance().RequestDataConnection();
    // With no host there is nothing to connect to; the error is set here
    // because the connection manager may have left none behind.
    if (!host) {
        WSASetLastError(WSAEFAULT);
        return WSAEFAULT;
    }
    DWORD address;
    int failure = ResolveHost(host, &address);
    if (failure) return failure;

    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = htons(static_cast<u_short>(port));
    name.sin_addr.s_addr = address;
    if (connect(m_hSocket, reinterpret_cast<sockaddr*>(&name), sizeof name) == SOCKET_ERROR) {
        int error = WSAGetLastError();
        // WSAEWOULDBLOCK is the usual start of a non-blocking connect; an immediate success falls
        // through the same way.
        if (error != WSAEWOULDBLOCK) return error;
    }
    // The worker's wait began before the attempt and would not see it end.
    CSocketRegistry::Instance().Wake();
    return 0;
}

int CSocket::Send(const void* data, int length, int flags) {
    return send(m_hSocket, static_cast<const char*>(data), length, flags);
}

int CSocket::Receive(void* buffer, int length, int) {
    if (!buffer || length <= 0) return 0;
    EnterCriticalSection(&m_receiveLock);
    // Checked before copying: with 16384 unread bytes, taking 100 frees room the worker had
    // stopped waiting for, so it must be woken.
    bool wasFull = m_receiveBuffer.getDataSize() == m_receiveBuffer.getDataMaxSize();
    DWORD count = CopyUnread(buffer, length);
    m_receiveBuffer.incDataPosRead(count);
    m_receiveBuffer.ShiftReadedData();
    LeaveCriticalSection(&m_receiveLock);
    // The worker stops reading a socket whose buffer is full; now it may go on.
    if (wasFull && count > 0) CSocketRegistry::Instance().Wake();
    return static_cast<int>(count);
}

int CSocket::Peek(void* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    EnterCriticalSection(&m_receiveLock);
    DWORD count = CopyUnread(buffer, length);
    LeaveCriticalSection(&m_receiveLock);
    return static_cast<int>(count);
}

DWORD CSocket::CopyUnread(void* buffer, int length) {
    // Unread bytes lie between the read and write positions. For example, with write at 300 and
    // read at 100, a length of 50 copies 50 bytes and a length of 500 copies 200.
    DWORD unread = static_cast<DWORD>(m_receiveBuffer.getDataPosWrite() - m_receiveBuffer.getDataPosRead());
    DWORD count = static_cast<DWORD>(length) < unread ? static_cast<DWORD>(length) : unread;
    std::memcpy(buffer, m_receiveBuffer.getDataPosRead(), count);
    return count;
}

void CSocket::Close() {
    // A second Close, such as the destructor's after an explicit one, returns here.
    if (m_hSocket == INVALID_SOCKET) return;
    shutdown(m_hSocket, SD_BOTH);
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
    // The handle is closed before the worker drops the record; a poll of it in between reports
    // POLLNVAL, which the worker's Handle ignores.
    CSocketRegistry::Instance().Remove(this);
}

CResult CSocket::Accept(CSocket& target, sockaddr* address, int* addressLength) {
    if (target.m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return WSAENOTSOCK;
    }
    SOCKET accepted = accept(m_hSocket, address, addressLength);
    target.m_hSocket = accepted;
    return accepted == INVALID_SOCKET ? WSAGetLastError() : 0;
}

void CSocket::OnMessage(DWORD id, void* param) {
    // The owner may delete the socket inside the callback: nothing is
    // touched after it.
    int error = static_cast<int>(reinterpret_cast<intptr_t>(param));
    switch (id) {
    // These ids are the registry's kConnected, kReadyToSend, kReceived and kClosed; any other id
    // is ignored.
    case 1: OnConnect(error); break;
    case 2: OnSend(error); break;
    case 3: OnReceive(error); break;
    case 4: OnClose(error); break;
    }
}

void CSocket::OnConnect(int error) { m_pHandler->OnConnect(error); }

void CSocket::OnReceive(int error) { m_pHandler->OnReceive(error); }

void CSocket::OnSend(int error) { m_pHandler->OnSend(error); }

void CSocket::OnClose(int error) { m_pHandler->OnClose(error); }

int CSocket::ResolveHost(const WCHAR* host, DWORD* address) {
    CString wide(host);
    char* text = wide.GetMultiByteBuffer();
    if (!text || !*text) {
        wide.FreeMultiByteBuffer(text);
        WSASetLastError(WSAHOST_NOT_FOUND);
        return WSAHOST_NOT_FOUND;
    }
    // A dotted address is used as it stands, so no name lookup happens.
    u_long parsed = inet_addr(text);
    if (parsed != INADDR_NONE) {
        wide.FreeMultiByteBuffer(text);
        *address = static_cast<DWORD>(parsed);
        return 0;
    }
    hostent* found = gethostbyname(text);
    wide.FreeMultiByteBuffer(text);
    if (!found || !found->h_addr_list[0]) {
        int error = WSAGetLastError();
        // A lookup that fails without setting an error still returns non-zero, because 0 would
        // mean success to the caller.
        return error ? error : WSAHOST_NOT_FOUND;
    }
    // Only the first address found is used.
    std::memcpy(address, found->h_addr_list[0], sizeof *address);
    return 0;
}

void CSocket::AnnounceBufferedData() {
    EnterCriticalSection(&m_receiveLock);
    bool waiting = m_receiveBuffer.getDataPosWrite() != m_receiveBuffer.getDataPosRead();
    LeaveCriticalSection(&m_receiveLock);
    // Queued like the worker's events, so that Close purges it as well.
    if (waiting) m_pQueue->AddMessage(this, 3, nullptr);
}

bool CSocket::HasReceiveRoom() {
    EnterCriticalSection(&m_receiveLock);
    bool room = m_receiveBuffer.getDataSize() < m_receiveBuffer.getDataMaxSize();
    LeaveCriticalSection(&m_receiveLock);
    return room;
}

int CSocket::FillReceiveBuffer(SOCKET handle, int* error) {
    EnterCriticalSection(&m_receiveLock);
    // The read is limited to the free room: with 16000 bytes held, recv may take at most 384.
    int room = static_cast<int>(m_receiveBuffer.getDataMaxSize() - m_receiveBuffer.getDataSize());
    int received = recv(handle, m_receiveBuffer.getDataPosWrite(), room, 0);
    if (received > 0) m_receiveBuffer.incDataPosWrite(static_cast<DWORD>(received));
    // A result of 0 leaves `*error` at 0, which the worker reads as the peer's close.
    if (received < 0) *error = WSAGetLastError();
    LeaveCriticalSection(&m_receiveLock);
    return received;
}
