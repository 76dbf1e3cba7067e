#include "net/CSocketRegistry.h"

#include "core/CMessageLoop.h"
#include "net/CSocket.h"

namespace {

// Event messages posted to a socket (see CSocket::OnMessage).
constexpr DWORD kConnected = 1;
constexpr DWORD kReadyToSend = 2;
constexpr DWORD kReceived = 3;
constexpr DWORD kClosed = 4;

constexpr DWORD kCycleMilliseconds = 100;

// The library's registry lives from load to unload.
CSocketRegistry g_registry;

int PendingError(SOCKET handle) {
    int error = 0;
    int length = sizeof error;
    getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    return error;
}

}  // namespace

CSocketRegistry& CSocketRegistry::Instance() { return g_registry; }

CSocketRegistry::CSocketRegistry()
    : m_bPending(0),
      m_hWorker(nullptr),
      m_bStop(0),
      m_bStopped(1),
      m_hDataConnection(nullptr),
      m_hWakeSocket(INVALID_SOCKET),
      m_bWinsockStarted(false) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) == 0) {
        if (data.wVersion == MAKEWORD(1, 1))
            m_bWinsockStarted = true;
        else
            WSACleanup();
    }
    InitializeCriticalSection(&m_listLock);
    InitializeCriticalSection(&m_pendingLock);
    InitializeCriticalSection(&m_stopLock);
    InitializeCriticalSection(&m_stoppedLock);
}

CSocketRegistry::~CSocketRegistry() {
    if (m_hWorker) {
        EnterCriticalSection(&m_stopLock);
        m_bStop = 1;
        LeaveCriticalSection(&m_stopLock);
        Wake();
        // The flag stays the authority; the thread's handle only saves polling.
        while (!IsStopped()) WaitForSingleObject(m_hWorker, kCycleMilliseconds);
        CloseHandle(m_hWorker);
    }
    if (m_hWakeSocket != INVALID_SOCKET) closesocket(m_hWakeSocket);
    DeleteCriticalSection(&m_listLock);
    DeleteCriticalSection(&m_pendingLock);
    DeleteCriticalSection(&m_stopLock);
    DeleteCriticalSection(&m_stoppedLock);
    // Only a start-up that this registry kept is given back.
    if (m_bWinsockStarted) WSACleanup();
}

void CSocketRegistry::Add(CSocket* socket, SOCKET handle, CMessageQueue* queue) {
    StartWorker();
    EnterCriticalSection(&m_listLock);
    m_added.push_back({socket, handle, false, false, queue, false});
    LeaveCriticalSection(&m_listLock);
    SetPending(1);
    Wake();
}

void CSocketRegistry::Remove(CSocket* socket) {
    EnterCriticalSection(&m_listLock);
    m_removed.push_back(socket);
    LeaveCriticalSection(&m_listLock);
    SetPending(1);
    Wake();
    while (IsPending()) Sleep(10);
}

void CSocketRegistry::RequestDataConnection() {
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof info;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = 0;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.bExclusive = FALSE;
    info.bDisabled = FALSE;
    info.guidDestNet = IID_DestNetInternet;
    HANDLE connection = nullptr;
    DWORD status = 0;
    // Whatever the outcome, the connection attempt goes on: the worker's
    // status checks report a connection that is not up.
    ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status);
    m_hDataConnection.store(connection);
}

void CSocketRegistry::Wake() {
    SOCKET wake = m_hWakeSocket.load();
    // When a byte is already waiting the send may fail; the wait ends anyway.
    if (wake != INVALID_SOCKET) send(wake, "w", 1, 0);
}

void CSocketRegistry::OpenWakeSocket() {
    SOCKET wake = socket(AF_INET, SOCK_DGRAM, 0);
    if (wake == INVALID_SOCKET) return;  // the worker then only sees its cycles
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof name;
    u_long nonBlocking = 1;
    if (bind(wake, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
        getsockname(wake, reinterpret_cast<sockaddr*>(&name), &length) != 0 ||
        connect(wake, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
        ioctlsocket(wake, FIONBIO, &nonBlocking) != 0) {
        closesocket(wake);
        return;
    }
    m_hWakeSocket.store(wake);
}

void CSocketRegistry::DrainWakeSocket() {
    char bytes[64];
    while (recv(m_hWakeSocket.load(), bytes, sizeof bytes, 0) > 0) {
    }
}

void CSocketRegistry::StartWorker() {
    std::call_once(m_workerStart, [this] {
        OpenWakeSocket();
        // Cleared before the thread exists, so that an unload right after
        // the start waits for the thread instead of finding it "stopped".
        SetStopped(0);
        m_hWorker = CreateThread(nullptr, 0, WorkerProc, this, 0, nullptr);
        if (!m_hWorker) SetStopped(1);
    });
}

DWORD CSocketRegistry::WorkerProc(LPVOID registry) {
    static_cast<CSocketRegistry*>(registry)->Run();
    return 0;
}

void CSocketRegistry::Run() {
    std::vector<Record> watched;
    do {
        DWORD cycleStart = GetTickCount();
        TakeChanges(watched);
        CloseAllWhileDataConnectionDown(watched);
        PollAll(watched);
        WaitForCycleEnd(watched, cycleStart + kCycleMilliseconds);
    } while (!IsStopping());
    watched.clear();
    SetStopped(1);
}

void CSocketRegistry::TakeChanges(std::vector<Record>& watched) {
    if (!IsPending()) return;
    EnterCriticalSection(&m_listLock);
    watched.insert(watched.end(), m_added.begin(), m_added.end());
    for (CSocket* socket : m_removed) {
        for (auto record = watched.begin(); record != watched.end(); ++record) {
            if (record->socket != socket) continue;
            record->queue->UnregisterMessageClient(socket);
            watched.erase(record);
            break;
        }
    }
    m_added.clear();
    m_removed.clear();
    SetPending(0);
    LeaveCriticalSection(&m_listLock);
}

void CSocketRegistry::CloseAllWhileDataConnectionDown(std::vector<Record>& watched) {
    DWORD status = 0;  // no data connection requested yet: nothing to report
    HANDLE connection = m_hDataConnection.load();
    if (connection) ConnMgrConnectionStatus(connection, &status);
    if (status <= CONNMGR_STATUS_CONNECTED) return;
    // Repeated every cycle until the owners close their sockets.
    for (Record& record : watched) {
        Post(record, kClosed, 0);
        record.closed = true;
    }
}

void CSocketRegistry::PollAll(std::vector<Record>& watched) {
    std::vector<WSAPOLLFD> polls;
    for (const Record& record : watched)
        if (!record.closed) polls.push_back({record.handle, POLLRDNORM | POLLWRNORM | POLLPRI, 0});
    if (polls.empty()) return;
    if (WSAPoll(polls.data(), static_cast<u_long>(polls.size()), 0) == SOCKET_ERROR) {
        OutputDebugStringW(u"Socket Error!!!\n");
        return;
    }
    size_t next = 0;
    for (Record& record : watched) {
        if (record.closed) continue;
        record.readFailed = false;
        Handle(record, polls[next++].revents, true);
    }
}

void CSocketRegistry::WaitForCycleEnd(std::vector<Record>& watched, DWORD cycleEnd) {
    for (;;) {
        int left = static_cast<int>(cycleEnd - GetTickCount());
        if (left <= 0 || IsStopping()) return;
        SOCKET wake = m_hWakeSocket.load();
        if (wake == INVALID_SOCKET) {
            Sleep(static_cast<DWORD>(left));
            return;
        }
        // Only what does not stay ready until someone acts is waited for:
        // not the send readiness of connected sockets, not sockets whose
        // receive buffer is full, not closed ones (their end stays readable)
        // nor ones whose last read failed.
        std::vector<WSAPOLLFD> polls{{wake, POLLRDNORM, 0}};
        std::vector<size_t> records;
        for (size_t i = 0; i < watched.size(); ++i) {
            const Record& record = watched[i];
            if (record.closed || record.readFailed) continue;
            if (!record.connected)
                polls.push_back({record.handle, POLLWRNORM, 0});
            else if (record.socket->HasReceiveRoom())
                polls.push_back({record.handle, POLLRDNORM, 0});
            else
                continue;
            records.push_back(i);
        }
        if (WSAPoll(polls.data(), static_cast<u_long>(polls.size()), left) == SOCKET_ERROR) {
            OutputDebugStringW(u"Socket Error!!!\n");
            Sleep(static_cast<DWORD>(left));
            return;
        }
        for (size_t i = 1; i < polls.size(); ++i)
            if (polls[i].revents) Handle(watched[records[i - 1]], polls[i].revents, false);
        if (polls[0].revents) {
            DrainWakeSocket();
            TakeChanges(watched);
        }
    }
}

// One socket's readiness, in the order its owner expects: the connection's
// outcome, then what was read, then send readiness, then urgent data. Send
// readiness is posted at the start of each cycle, and together with a new
// connection's connect event.
void CSocketRegistry::Handle(Record& record, short ready, bool cycleStart) {
    if (record.closed || (ready & POLLNVAL)) return;  // closed by its owner just now
    bool canWrite = (ready & POLLWRNORM) != 0;
    if (!record.connected) {
        if (ready & POLLERR) {
            Post(record, kConnected, PendingError(record.handle));
            record.closed = true;
            return;
        }
        if (!canWrite) return;
        Post(record, kConnected, 0);
        record.connected = true;
        cycleStart = true;
    }
    if (ready & (POLLRDNORM | POLLHUP)) {
        ReadInto(record);
        if (record.closed) return;
    }
    if (canWrite && cycleStart) Post(record, kReadyToSend, 0);
    if (ready & POLLPRI) Post(record, kClosed, PendingError(record.handle));
}

void CSocketRegistry::ReadInto(Record& record) {
    // A full buffer is not read into (a read of no bytes would look like the
    // peer's close): the bytes wait in the connection until the owner has
    // taken some, which wakes the worker.
    if (!record.socket->HasReceiveRoom()) return;
    int error = 0;
    int received = record.socket->FillReceiveBuffer(record.handle, &error);
    if (received > 0) {
        Post(record, kReceived, 0);
    } else if (received == 0 || error == WSAECONNABORTED) {
        Post(record, kClosed, 0);
        record.closed = true;
    } else if (error == WSAECONNRESET) {
        Post(record, kClosed, WSAECONNRESET);
        record.closed = true;
    } else {
        Post(record, kReceived, error == WSAEWOULDBLOCK ? 0 : error);
        record.readFailed = true;
    }
}

void CSocketRegistry::Post(const Record& record, DWORD id, int error) {
    // The error travels in the parameter itself: an event purged from the
    // queue by Close then leaves nothing behind to free.
    record.queue->AddMessage(record.socket, id, reinterpret_cast<void*>(static_cast<intptr_t>(error)));
}

int CSocketRegistry::IsPending() {
    EnterCriticalSection(&m_pendingLock);
    int pending = m_bPending;
    LeaveCriticalSection(&m_pendingLock);
    return pending;
}

void CSocketRegistry::SetPending(int pending) {
    EnterCriticalSection(&m_pendingLock);
    m_bPending = pending;
    LeaveCriticalSection(&m_pendingLock);
}

int CSocketRegistry::IsStopping() {
    EnterCriticalSection(&m_stopLock);
    int stop = m_bStop;
    LeaveCriticalSection(&m_stopLock);
    return stop;
}

int CSocketRegistry::IsStopped() {
    EnterCriticalSection(&m_stoppedLock);
    int stopped = m_bStopped;
    LeaveCriticalSection(&m_stoppedLock);
    return stopped;
}

void CSocketRegistry::SetStopped(int stopped) {
    EnterCriticalSection(&m_stoppedLock);
    m_bStopped = stopped;
    LeaveCriticalSection(&m_stoppedLock);
}
