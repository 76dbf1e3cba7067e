/*
 * Implements Winsock calls over the platform::host socket layer, translating IPv4 addresses,
 * Winsock option names and poll flags. The socket calls and gethostbyname first check a
 * process-wide startup count kept by WSAStartup and WSACleanup, failing with WSANOTINITIALISED
 * while it is zero. Errors travel through SetLastError, which WSAGetLastError reads back. Name
 * lookups ask an optional hook set by SetHostLookupHook before the host resolver, and return a
 * hostent held in thread-local storage.
 */
#include "platform/runtime/Sockets.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/HostSockets.h"

namespace host = platform::host;

namespace {

// A count rather than a flag: calls work while any WSAStartup is still unmatched by a WSACleanup.
std::atomic<int> g_startups{0};

bool Started() {
    if (g_startups.load() > 0) return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

// Sets the error and returns SOCKET_ERROR so callers can fail in one statement; Refused does the
// same for bool helpers.
int Failed(int error) {
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

bool Refused(int error) {
    SetLastError(static_cast<DWORD>(error));
    return false;
}

// Copies into a local so the caller's buffer need not be aligned as a sockaddr_in; address and
// port stay in network byte order.
bool ReadAddress(const sockaddr* name, int length, uint32_t* address, uint16_t* port) {
    if (!name || length < static_cast<int>(sizeof(sockaddr_in))) return Refused(WSAEFAULT);
    sockaddr_in in;
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != AF_INET) return Refused(WSAEAFNOSUPPORT);
    *address = in.sin_addr.s_addr;
    *port = in.sin_port;
    return true;
}

// `length` may be null when `name` is (the caller does not want the address).
bool WriteAddress(uint32_t address, uint16_t port, sockaddr* name, int* length) {
    if (!name) return true;
    if (!length || *length < static_cast<int>(sizeof(sockaddr_in))) return Refused(WSAEFAULT);
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = port;
    out.sin_addr.s_addr = address;
    std::memcpy(name, &out, sizeof out);
    *length = sizeof out;
    return true;
}

// Checked before the host call so accept never takes a connection it then cannot report; that is
// why accept ignores WriteAddress's result.
bool CheckAddressRoom(const sockaddr* name, const int* length) {
    if (name && (!length || *length < static_cast<int>(sizeof(sockaddr_in)))) return Refused(WSAEFAULT);
    return true;
}

struct LookupHook {
    std::mutex lock;
    HostLookupHook hook = nullptr;
    void* context = nullptr;
};

LookupHook& Hook() {
    static LookupHook* hook = new LookupHook;  // looked up until the process ends
    return *hook;
}

// gethostbyname's answer lives in storage of the calling thread.
struct HostEntry {
    std::string name;
    std::vector<uint32_t> addresses;
    std::vector<char*> addressList;
    char* aliases[1] = {nullptr};
    hostent entry{};
};
thread_local HostEntry t_hostEntry;

hostent* FillHostEntry(const std::string& name, const std::vector<uint32_t>& addresses) {
    HostEntry& result = t_hostEntry;
    result.name = name;
    result.addresses = addresses;
    result.addressList.clear();
    // Built after addresses is assigned because the list points into that vector; the null entry
    // ends h_addr_list.
    for (uint32_t& address : result.addresses) result.addressList.push_back(reinterpret_cast<char*>(&address));
    result.addressList.push_back(nullptr);
    result.entry.h_name = result.name.data();
    result.entry.h_aliases = result.aliases;
    result.entry.h_addrtype = AF_INET;
    result.entry.h_length = 4;
    result.entry.h_addr_list = result.addressList.data();
    return &result.entry;
}

// Options of an int value, by Winsock level and name.
bool IntOption(int level, int name, host::Option* option) {
    // Only int-valued options; SO_LINGER is a struct and callers handle it before asking here.
    if (level == SOL_SOCKET) {
        switch (name) {
        case SO_ERROR: *option = host::Option::Error; return true;
        case SO_TYPE: *option = host::Option::Type; return true;
        case SO_REUSEADDR: *option = host::Option::ReuseAddress; return true;
        }
    }
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        *option = host::Option::NoDelay;
        return true;
    }
    return false;
}

}  // namespace

// The low byte is the major version and the high byte the minor: MAKEWORD(3, 0) is above 2.2 and
// gets wVersion 2.2, while MAKEWORD(1, 1) is granted as asked. Errors come back as the return
// value, not through SetLastError.
int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data) return WSAEFAULT;
    BYTE major = static_cast<BYTE>(versionRequested & 0xFF);
    BYTE minor = static_cast<BYTE>(versionRequested >> 8);
    if (major < 1) return WSAVERNOTSUPPORTED;
    bool aboveHighest = major > 2 || (major == 2 && minor > 2);
    std::memset(data, 0, sizeof *data);
    data->wVersion = aboveHighest ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "Zavo platform sockets");
    std::strcpy(data->szSystemStatus, "Running");
    ++g_startups;
    return 0;
}

int WSACleanup() {
    int count = g_startups.load();
    // compare_exchange_weak reloads count when another thread changed it, so concurrent cleanups
    // cannot push the count below zero.
    do {
        if (count <= 0) return Failed(WSANOTINITIALISED);
    } while (!g_startups.compare_exchange_weak(count, count - 1));
    return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int family, int type, int protocol) {
    if (!Started()) return INVALID_SOCKET;
    if (family != AF_INET) {
        SetLastError(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    return host::OpenSocket(type, protocol);
}

int closesocket(SOCKET s) {
    if (!Started()) return SOCKET_ERROR;
    return host::CloseSocket(s) ? 0 : SOCKET_ERROR;
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
    uint32_t address;
    uint16_t port;
    if (!Started() || !ReadAddress(name, nameLength, &address, &port)) return SOCKET_ERROR;
    return host::Bind(s, address, port) ? 0 : SOCKET_ERROR;
}

int listen(SOCKET s, int backlog) {
    if (!Started()) return SOCKET_ERROR;
    return host::Listen(s, backlog) ? 0 : SOCKET_ERROR;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
    if (!Started() || !CheckAddressRoom(address, addressLength)) return INVALID_SOCKET;
    uint32_t peer = 0;
    uint16_t port = 0;
    SOCKET accepted = host::Accept(s, &peer, &port);
    if (accepted != INVALID_SOCKET) WriteAddress(peer, port, address, addressLength);
    return accepted;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
    uint32_t address;
    uint16_t port;
    if (!Started() || !ReadAddress(name, nameLength, &address, &port)) return SOCKET_ERROR;
    return host::Connect(s, address, port) ? 0 : SOCKET_ERROR;
}

int send(SOCKET s, const char* data, int length, int flags) {
    if (!Started()) return SOCKET_ERROR;
    return host::Send(s, data, length, flags);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    if (!Started()) return SOCKET_ERROR;
    return host::Receive(s, buffer, length, flags);
}

int shutdown(SOCKET s, int how) {
    if (!Started()) return SOCKET_ERROR;
    return host::Shutdown(s, how) ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, LONG command, u_long* argument) {
    if (!Started()) return SOCKET_ERROR;
    // Any nonzero argument to FIONBIO makes the socket non-blocking; FIONREAD writes the readable
    // byte count; other commands give WSAEINVAL.
    if (!argument) return Failed(WSAEFAULT);
    if (command == FIONBIO) return host::SetNonBlocking(s, *argument != 0) ? 0 : SOCKET_ERROR;
    if (command == FIONREAD) {
        uint32_t count = 0;
        if (!host::BytesReadable(s, &count)) return SOCKET_ERROR;
        *argument = count;
        return 0;
    }
    return Failed(WSAEINVAL);
}

int getsockopt(SOCKET s, int level, int name, char* value, int* valueLength) {
    if (!Started()) return SOCKET_ERROR;
    if (!value || !valueLength) return Failed(WSAEFAULT);
    if (level == SOL_SOCKET && name == SO_LINGER) {
        if (*valueLength < static_cast<int>(sizeof(linger))) return Failed(WSAEFAULT);
        bool on;
        int seconds;
        if (!host::GetLinger(s, &on, &seconds)) return SOCKET_ERROR;
        // Only the on/off flag and seconds are kept, each as a u_short.
        linger result{static_cast<u_short>(on ? 1 : 0), static_cast<u_short>(seconds)};
        std::memcpy(value, &result, sizeof result);
        *valueLength = sizeof result;
        return 0;
    }
    host::Option option;
    // An unknown option fails with WSAENOPROTOOPT before the size of the buffer is looked at.
    if (!IntOption(level, name, &option)) return Failed(WSAENOPROTOOPT);
    if (*valueLength < static_cast<int>(sizeof(int))) return Failed(WSAEFAULT);
    int result;
    if (!host::GetOption(s, option, &result)) return SOCKET_ERROR;
    std::memcpy(value, &result, sizeof result);
    *valueLength = sizeof result;
    return 0;
}

int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength) {
    if (!Started()) return SOCKET_ERROR;
    if (!value) return Failed(WSAEFAULT);
    if (level == SOL_SOCKET && name == SO_LINGER) {
        if (valueLength < static_cast<int>(sizeof(linger))) return Failed(WSAEFAULT);
        linger wanted;
        std::memcpy(&wanted, value, sizeof wanted);
        return host::SetLinger(s, wanted.l_onoff != 0, wanted.l_linger) ? 0 : SOCKET_ERROR;
    }
    host::Option option;
    // SO_ERROR and SO_TYPE can be read but not set.
    if (!IntOption(level, name, &option) || option == host::Option::Error || option == host::Option::Type)
        return Failed(WSAENOPROTOOPT);
    if (valueLength < static_cast<int>(sizeof(int))) return Failed(WSAEFAULT);
    int wanted;
    std::memcpy(&wanted, value, sizeof wanted);
    return host::SetOption(s, option, wanted) ? 0 : SOCKET_ERROR;
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength) {
    if (!Started()) return SOCKET_ERROR;
    // Unlike accept, getsockname needs somewhere to write the address.
    if (!name || !CheckAddressRoom(name, nameLength)) return Failed(WSAEFAULT);
    uint32_t address;
    uint16_t port;
    if (!host::LocalAddress(s, &address, &port)) return SOCKET_ERROR;
    WriteAddress(address, port, name, nameLength);
    return 0;
}

int WSAPoll(LPWSAPOLLFD sockets, u_long count, int timeout) {
    if (!Started()) return SOCKET_ERROR;
    if (!sockets) return Failed(WSAEFAULT);
    if (count == 0) return Failed(WSAEINVAL);
    // Asked flags map to host watches (POLLIN to readable, POLLWRNORM to writable, POLLPRI to
    // urgent), each with no ready bits yet.
    std::vector<host::Watch> watches(count);
    for (u_long i = 0; i < count; ++i) {
        short asked = sockets[i].events;
        watches[i] = {sockets[i].fd,
                      ((asked & POLLIN) ? host::kReadable : 0u) | ((asked & POLLWRNORM) ? host::kWritable : 0u) |
                          ((asked & POLLPRI) ? host::kUrgent : 0u),
                      0};
    }
    int ready = host::WaitReady(watches.data(), static_cast<int>(count), timeout);
    if (ready < 0) return SOCKET_ERROR;
    for (u_long i = 0; i < count; ++i) {
        unsigned found = watches[i].ready;
        short answer = 0;
        if (found & host::kReadable) answer |= POLLRDNORM;
        if (found & host::kWritable) answer |= POLLWRNORM;
        if (found & host::kUrgent) answer |= POLLPRI;
        // A host failure is reported as both POLLERR and POLLHUP.
        if (found & host::kFailed) answer |= POLLERR | POLLHUP;
        if (found & host::kHungUp) answer |= POLLHUP;
        if (found & host::kInvalid) answer |= POLLNVAL;
        sockets[i].revents = answer;
    }
    return ready;
}

hostent* gethostbyname(const char* name) {
    if (!Started()) return nullptr;
    // A null or empty name looks up the local host's name.
    std::string wanted = name && *name ? name : host::LocalHostName();
    {
        LookupHook& hook = Hook();
        std::lock_guard<std::mutex> guard(hook.lock);
        // The hook runs with the lock held, so it must not call SetHostLookupHook; a positive
        // answer gives one address, zero means not found, and a negative answer falls through to
        // the host resolver.
        if (hook.hook) {
            uint32_t address = 0;
            int answer = hook.hook(wanted.c_str(), &address, hook.context);
            if (answer > 0) return FillHostEntry(wanted, {address});
            if (answer == 0) {
                SetLastError(WSAHOST_NOT_FOUND);
                return nullptr;
            }
        }
    }
    std::vector<uint32_t> addresses;
    std::string canonicalName;
    // A nonzero result is a Winsock error code; on success the resolver's canonical name becomes
    // h_name.
    int error = host::LookUp(wanted.c_str(), addresses, canonicalName);
    if (error) {
        SetLastError(static_cast<DWORD>(error));
        return nullptr;
    }
    return FillHostEntry(canonicalName, addresses);
}

u_long inet_addr(const char* text) {
    uint32_t address;
    // Null, empty or unparsable text all give INADDR_NONE.
    if (!text || !*text || !host::ParseAddress(text, &address)) return INADDR_NONE;
    return address;
}

// Passing a null hook sends every lookup straight to the host resolver.
void SetHostLookupHook(HostLookupHook hook, void* context) {
    LookupHook& state = Hook();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hook = hook;
    state.context = context;
}
