/*
 * Gives Winsock-style socket calls over host sockets, each kept as a HostSocket in a process-wide
 * table under a small integer handle. Every call finds its socket with Find, which copies a shared
 * reference, so a close on another thread cannot end the descriptor during the call. Host errors
 * become Winsock codes through SetLastError. Connect, WaitReady and GetOption share each socket's
 * connection state and move a pending connection to Connected or Failed once the host reports it
 * finished, so select-style waits and SO_ERROR see Winsock's view.
 */
#include "platform/runtime/HostSockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/WinsockErrors.h"

namespace {

// What Winsock's select may report about a socket depends on where its
// connection stands, which the host does not say in the same way: an
// unconnected host socket polls as writable, and a failed connection
// attempt as readable and writable.
enum class State { Fresh, Connecting, Connected, Failed, Listening };

// Holds one host socket plus what the host does not keep in Winsock's form: where its connection
// stands and whether sending was shut.
class HostSocket {
public:
    explicit HostSocket(int fd, State state) : fd(fd), state(state) {}
    // The host socket closes with its last user, so that a wait running on
    // another thread never polls a descriptor number that was reused.
    ~HostSocket() { ::close(fd); }

    const int fd;
    std::mutex lock;
    State state;           // guarded by lock
    int pendingError = 0;  // a failed connection's Winsock error, until read; guarded by lock
    bool sendShut = false; // guarded by lock
};

// Its lock guards only the map and the counter, never a socket's own fields.
struct SocketTable {
    std::mutex lock;
    std::unordered_map<int, std::shared_ptr<HostSocket>> sockets;
    // Handles count up from 0x100 and are not reused within a run, so a
    // closed handle stays invalid.
    int next = 0x100;
};

SocketTable& Table() {
    static SocketTable* table = new SocketTable;  // lives until the process ends
    return *table;
}

// Unlisted errno values become WSAEINVAL. EAGAIN and EINPROGRESS both become WSAEWOULDBLOCK.
int WinsockError(int error) {
    switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

bool Fail(int winsockError) {
    SetLastError(static_cast<DWORD>(winsockError));
    return false;
}

bool FailFromErrno() { return Fail(WinsockError(errno)); }

// Copies the shared reference under the table lock, so the socket outlives a concurrent
// CloseSocket for as long as the caller holds it.
std::shared_ptr<HostSocket> Find(int handle) {
    SocketTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.sockets.find(handle);
    if (found == table.sockets.end()) {
        SetLastError(WSAENOTSOCK);
        return nullptr;
    }
    return found->second;
}

int Register(std::shared_ptr<HostSocket> socket) {
    SocketTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    int handle = table.next++;
    table.sockets.emplace(handle, std::move(socket));
    return handle;
}

// Address and port are stored as given, so callers pass them already in network byte order.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = port;
    result.sin_addr.s_addr = address;
    return result;
}

// Only Winsock's 0x1 (out-of-band) and 0x2 (peek) bits are carried over; any other bit is dropped.
int HostFlags(int flags) {
    int result = MSG_NOSIGNAL;  // a broken connection is an error code, never a signal
    if (flags & 0x1) result |= MSG_OOB;
    if (flags & 0x2) result |= MSG_PEEK;
    return result;
}

// Decides a connection attempt that the host reports as finished, with
// the socket's lock held. `events` are the host's poll results.
void SettleConnection(HostSocket& socket, short events) {
    // Only a socket still Connecting, with the host reporting writable, error or hang-up, is
    // decided; any other case leaves it as it is.
    if (socket.state != State::Connecting || !(events & (POLLOUT | POLLERR | POLLHUP))) return;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    // Success needs both POLLOUT and no host error. A hang-up with SO_ERROR still 0 counts as
    // failed and is kept as WSAECONNREFUSED.
    if (error == 0 && (events & POLLOUT)) {
        socket.state = State::Connected;
        return;
    }
    socket.state = State::Failed;
    socket.pendingError = WinsockError(error ? error : ECONNREFUSED);
}

// Settles a connection attempt without waiting (for readers of SO_ERROR).
void SettleNow(HostSocket& socket) {
    // A zero time-out asks the host once; if it has no answer yet, the socket stays Connecting.
    pollfd entry{socket.fd, POLLOUT, 0};
    if (::poll(&entry, 1, 0) > 0) SettleConnection(socket, entry.revents);
}

}  // namespace

namespace platform::host {

// Winsock types 1, 2 and 3 become stream, datagram and raw sockets, always IPv4.
int OpenSocket(int type, int protocol) {
    int hostType;
    switch (type) {
    case 1: hostType = SOCK_STREAM; break;
    case 2: hostType = SOCK_DGRAM; break;
    case 3: hostType = SOCK_RAW; break;
    default: Fail(WSAESOCKTNOSUPPORT); return -1;
    }
    int fd = ::socket(AF_INET, hostType | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailFromErrno();
        return -1;
    }
    // Only a stream socket waits for a connection before select reports it.
    State state = hostType == SOCK_STREAM ? State::Fresh : State::Connected;
    return Register(std::make_shared<HostSocket>(fd, state));
}

// Only the table entry is removed here. The descriptor closes when the last reference goes, which
// is after any call on another thread that already found the socket.
bool CloseSocket(int handle) {
    std::shared_ptr<HostSocket> socket;  // released outside the table's lock
    SocketTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.sockets.find(handle);
    if (found == table.sockets.end()) return Fail(WSAENOTSOCK);
    socket = std::move(found->second);
    table.sockets.erase(found);
    return true;
}

bool Bind(int handle, uint32_t address, uint16_t port) {
    auto socket = Find(handle);
    if (!socket) return false;
    sockaddr_in name = MakeAddress(address, port);
    if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0) return FailFromErrno();
    return true;
}

// The state becomes Listening only after the host accepted listen, so a failure leaves the socket
// as it was.
bool Listen(int handle, int backlog) {
    auto socket = Find(handle);
    if (!socket) return false;
    if (::listen(socket->fd, backlog) != 0) return FailFromErrno();
    std::lock_guard<std::mutex> guard(socket->lock);
    socket->state = State::Listening;
    return true;
}

// The accepted socket is registered as Connected under a new handle. The peer's address and port
// come back in network byte order.
int Accept(int handle, uint32_t* address, uint16_t* port) {
    auto socket = Find(handle);
    if (!socket) return -1;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = ::accept4(socket->fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        FailFromErrno();
        return -1;
    }
    // As on Winsock, the new socket inherits the listener's blocking mode.
    int flags = ::fcntl(socket->fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (address) *address = peer.sin_addr.s_addr;
    if (port) *port = peer.sin_port;
    return Register(std::make_shared<HostSocket>(fd, State::Connected));
}

bool Connect(int handle, uint32_t address, uint16_t port) {
    auto socket = Find(handle);
    if (!socket) return false;
    sockaddr_in name = MakeAddress(address, port);
    // Not under the socket's lock: a blocking connection attempt would hold
    // up every wait that looks at this socket.
    int result = ::connect(socket->fd, reinterpret_cast<sockaddr*>(&name), sizeof name);
    int error = result == 0 ? 0 : errno;
    std::lock_guard<std::mutex> guard(socket->lock);
    if (result == 0) {
        socket->state = State::Connected;
        return true;
    }
    // On a non-blocking socket the attempt goes on after this call returns. The state turns
    // Connecting, and WaitReady or a read of the Error option settles it later.
    if (error == EINPROGRESS) {
        socket->state = State::Connecting;
        return Fail(WSAEWOULDBLOCK);
    }
    // EALREADY, EISCONN and EINTR leave the state alone, because an attempt is still running or
    // already done. Any other error marks the socket Failed with no pending error, since the code
    // is returned now.
    if (error != EALREADY && error != EISCONN && error != EINTR) socket->state = State::Failed;
    return Fail(WinsockError(error));
}

int Send(int handle, const void* data, int length, int flags) {
    auto socket = Find(handle);
    if (!socket) return -1;
    // A negative length, or a null buffer with bytes to send, fails as WSAEFAULT before the host
    // is asked.
    if (length < 0 || (!data && length > 0)) {
        Fail(WSAEFAULT);
        return -1;
    }
    ssize_t sent = ::send(socket->fd, data, static_cast<size_t>(length), HostFlags(flags));
    if (sent < 0) {
        int error = errno;
        std::lock_guard<std::mutex> guard(socket->lock);
        // EPIPE becomes WSAESHUTDOWN after this side shut sending, and WSAECONNRESET otherwise.
        Fail(error == EPIPE ? (socket->sendShut ? WSAESHUTDOWN : WSAECONNRESET) : WinsockError(error));
        return -1;
    }
    return static_cast<int>(sent);
}

int Receive(int handle, void* buffer, int length, int flags) {
    auto socket = Find(handle);
    if (!socket) return -1;
    if (length < 0 || (!buffer && length > 0)) {
        Fail(WSAEFAULT);
        return -1;
    }
    // As with recv, 0 means the peer closed the connection in order; it is not an error.
    ssize_t received = ::recv(socket->fd, buffer, static_cast<size_t>(length), HostFlags(flags));
    if (received < 0) {
        FailFromErrno();
        return -1;
    }
    return static_cast<int>(received);
}

bool Shutdown(int handle, int how) {
    auto socket = Find(handle);
    if (!socket) return false;
    int hostHow;
    switch (how) {
    case 0: hostHow = SHUT_RD; break;
    case 1: hostHow = SHUT_WR; break;
    case 2: hostHow = SHUT_RDWR; break;
    default: return Fail(WSAEINVAL);
    }
    if (::shutdown(socket->fd, hostHow) != 0) return FailFromErrno();
    // Shutting only receiving (0) leaves sendShut clear; modes 1 and 2 both stop sending.
    if (how != 0) {
        std::lock_guard<std::mutex> guard(socket->lock);
        socket->sendShut = true;
    }
    return true;
}

bool SetNonBlocking(int handle, bool nonBlocking) {
    auto socket = Find(handle);
    if (!socket) return false;
    int flags = ::fcntl(socket->fd, F_GETFL);
    if (flags < 0) return FailFromErrno();
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(socket->fd, F_SETFL, flags) != 0) return FailFromErrno();
    return true;
}

bool BytesReadable(int handle, uint32_t* count) {
    auto socket = Find(handle);
    if (!socket) return false;
    int available = 0;
    if (::ioctl(socket->fd, FIONREAD, &available) != 0) return FailFromErrno();
    *count = static_cast<uint32_t>(available);
    return true;
}

bool LocalAddress(int handle, uint32_t* address, uint16_t* port) {
    auto socket = Find(handle);
    if (!socket) return false;
    sockaddr_in name{};
    socklen_t length = sizeof name;
    if (::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&name), &length) != 0) return FailFromErrno();
    *address = name.sin_addr.s_addr;
    *port = name.sin_port;
    return true;
}

namespace {

// Fills in the host level and name for an option. Error has none, because GetOption answers it
// from the socket's own state.
bool HostOption(Option option, int* level, int* name) {
    switch (option) {
    case Option::ReuseAddress: *level = SOL_SOCKET; *name = SO_REUSEADDR; return true;
    case Option::Type: *level = SOL_SOCKET; *name = SO_TYPE; return true;
    case Option::NoDelay: *level = IPPROTO_TCP; *name = TCP_NODELAY; return true;
    case Option::Error: return false;
    }
    return false;
}

}  // namespace

bool GetOption(int handle, Option option, int* value) {
    auto socket = Find(handle);
    if (!socket) return false;
    // A pending failure is given once and then cleared. A Connecting socket is settled first, so
    // an attempt that has just finished is seen now.
    if (option == Option::Error) {
        std::lock_guard<std::mutex> guard(socket->lock);
        if (socket->state == State::Connecting) SettleNow(*socket);
        if (socket->pendingError) {
            *value = socket->pendingError;
            socket->pendingError = 0;
            return true;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // Otherwise the host's own pending error is read, which clears it on the host, and then
        // translated.
        if (getsockopt(socket->fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return FailFromErrno();
        *value = WinsockError(error);
        return true;
    }
    int level, name, hostValue = 0;
    if (!HostOption(option, &level, &name)) return Fail(WSAENOPROTOOPT);
    socklen_t length = sizeof hostValue;
    if (getsockopt(socket->fd, level, name, &hostValue, &length) != 0) return FailFromErrno();
    // Host types map back to Winsock numbers: stream 1, datagram 2, anything else 3.
    if (option == Option::Type) hostValue = hostValue == SOCK_STREAM ? 1 : hostValue == SOCK_DGRAM ? 2 : 3;
    *value = hostValue;
    return true;
}

bool SetOption(int handle, Option option, int value) {
    auto socket = Find(handle);
    if (!socket) return false;
    int level, name;
    // Type can be read but not set, and Error has no host option, so both fail with
    // WSAENOPROTOOPT.
    if (option == Option::Type || !HostOption(option, &level, &name)) return Fail(WSAENOPROTOOPT);
    if (setsockopt(socket->fd, level, name, &value, sizeof value) != 0) return FailFromErrno();
    return true;
}

bool GetLinger(int handle, bool* on, int* seconds) {
    auto socket = Find(handle);
    if (!socket) return false;
    ::linger value{};
    socklen_t length = sizeof value;
    if (getsockopt(socket->fd, SOL_SOCKET, SO_LINGER, &value, &length) != 0) return FailFromErrno();
    *on = value.l_onoff != 0;
    *seconds = value.l_linger;
    return true;
}

bool SetLinger(int handle, bool on, int seconds) {
    auto socket = Find(handle);
    if (!socket) return false;
    ::linger value{on ? 1 : 0, seconds};
    if (setsockopt(socket->fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) return FailFromErrno();
    return true;
}

// Works in two passes. The first picks host poll events for each socket from its state and what
// the watch wants. The second turns the poll results back into Winsock readiness bits. Returns how
// many watches have any bit set, or -1 with the error set.
int WaitReady(Watch* watches, int count, int milliseconds) {
    // A socket with nothing to poll for is left out (descriptor -1).
    std::vector<std::shared_ptr<HostSocket>> sockets(static_cast<size_t>(count));
    std::vector<pollfd> entries(static_cast<size_t>(count), pollfd{-1, 0, 0});
    bool readyAlready = false;
    for (int i = 0; i < count; ++i) {
        Watch& watch = watches[i];
        watch.ready = 0;
        // An unknown handle is marked kInvalid and counts as ready, so the wait returns at once
        // instead of sleeping.
        if (!(sockets[i] = Find(watch.handle))) {
            watch.ready = kInvalid;
            readyAlready = true;
            continue;
        }
        HostSocket& socket = *sockets[i];
        short events = 0;
        std::lock_guard<std::mutex> guard(socket.lock);
        switch (socket.state) {
        // A stream socket that has neither connected nor listened is not polled, so it reports
        // nothing instead of the host's writable. A failed one is ready without polling.
        case State::Fresh: break;
        case State::Failed: readyAlready = true; break;
        case State::Listening: events = (watch.wanted & kReadable) ? POLLIN : 0; break;
        // A pending connection is polled for everything, whatever the watch wants, so that the
        // second pass can see and settle its end.
        case State::Connecting: events = POLLIN | POLLOUT | POLLPRI; break;
        case State::Connected:
            // POLLRDHUP is asked for together with readable, so a peer closing its side shows up
            // as readable plus kHungUp.
            events = static_cast<short>(((watch.wanted & kReadable) ? POLLIN | POLLRDHUP : 0) |
                                        ((watch.wanted & kWritable) ? POLLOUT : 0) |
                                        ((watch.wanted & kUrgent) ? POLLPRI : 0));
            break;
        }
        if (events) entries[i] = {socket.fd, events, 0};
    }

    // A watch that is already ready makes the time-out 0. Otherwise the time-out goes to poll,
    // where a negative value waits without limit. Entries whose descriptor is -1 are skipped by
    // poll.
    if (::poll(entries.data(), entries.size(), readyAlready ? 0 : milliseconds) < 0) {
        if (errno != EINTR) {
            FailFromErrno();
            return -1;
        }
        for (pollfd& entry : entries) entry.revents = 0;  // interrupted: nothing is ready
    }

    int ready = 0;
    for (int i = 0; i < count; ++i) {
        Watch& watch = watches[i];
        if (sockets[i]) {
            HostSocket& socket = *sockets[i];
            short events = entries[i].revents;
            std::lock_guard<std::mutex> guard(socket.lock);
            // Settling before the state is read lets a connection that finished during this wait
            // be reported in this call.
            SettleConnection(socket, events);
            switch (socket.state) {
            case State::Fresh:
            case State::Connecting: break;
            case State::Failed: watch.ready = kFailed; break;
            case State::Listening:
                if (events & POLLIN) watch.ready |= kReadable;
                break;
            case State::Connected:
                if (events & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) watch.ready |= kReadable;
                if (events & POLLOUT) watch.ready |= kWritable;
                if (events & POLLPRI) watch.ready |= kUrgent;
                if (events & (POLLRDHUP | POLLHUP | POLLERR)) watch.ready |= kHungUp;
                // Only wanted bits are kept, plus kHungUp, which is reported even when not asked
                // for. A watch wanting only kWritable whose peer closed gets kHungUp with
                // kReadable dropped, plus kWritable if the host also reported POLLOUT.
                watch.ready &= watch.wanted | kHungUp;
                break;
            }
        }
        if (watch.ready) ++ready;
    }
    return ready;
}

// Returns 0 or a Winsock lookup code. SOCK_STREAM in the hints gives one host entry per address
// instead of one per socket type. New addresses are appended to the caller's vector in the host's
// order, skipping any already there.
int LookUp(const char* name, std::vector<uint32_t>& addresses, std::string& canonicalName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int result = ::getaddrinfo(name, nullptr, &hints, &found);
    switch (result) {
    case 0: break;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return WSANO_DATA;
    default: return WSANO_RECOVERY;
    }
    canonicalName = found->ai_canonname ? found->ai_canonname : name;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        uint32_t address = reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        bool known = false;
        for (uint32_t seen : addresses) known |= seen == address;
        if (!known) addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses.empty() ? WSANO_DATA : 0;
}

std::string LocalHostName() {
    char name[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero even if the host cuts the
    // name short. On failure the name is "localhost".
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

bool ParseAddress(const char* text, uint32_t* address) {
    in_addr parsed{};
    // inet_aton also accepts shortened forms such as "127.1". The result is in network byte order.
    if (!text || ::inet_aton(text, &parsed) == 0) return false;
    *address = parsed.s_addr;
    return true;
}

}  // namespace platform::host
