// The Winsock subset the network library and its tests call, with
// Winsock's names, structures, constants and error numbers, on top of the
// host's TCP/IP stack. Failures set the error that WSAGetLastError (the
// same per-thread value as GetLastError) reports; every call except the
// byte-order and address helpers fails with WSANOTINITIALISED unless
// WSAStartup has succeeded more often than WSACleanup was called.
//
// Readiness is waited for with WSAPoll, whose reports follow Winsock, not
// the host: a stream socket that is neither connecting, connected nor
// listening is never ready; a connection attempt that fails is reported as
// POLLERR | POLLHUP only (never writable), and its error is then read with
// getsockopt(SO_ERROR); a connected socket is readable when data, the
// peer's close or a reset waits (recv tells which). WSAPoll stands in for
// the device's select: the same readiness, without descriptor sets, and
// able to wait for a wake-up socket beside the others.
#pragma once

#include <bit>

#include "platform/runtime/Types.h"
#include "platform/runtime/WinsockErrors.h"

// The same types as the host C library's (which every translation unit
// sees), so the two declarations agree. u_long is wider than on the device;
// every value passed in it fits 32 bits.
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;

typedef int SOCKET;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Addresses. Addresses and ports inside the structures are in network
// byte order.
struct in_addr {
    uint32_t s_addr;
};
struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    short sin_family;
    u_short sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;  // null-terminated list of h_length-byte addresses
};
#define h_addr h_addr_list[0]
struct linger {
    u_short l_onoff;
    u_short l_linger;  // seconds
};

constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int PF_INET = AF_INET;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SOCK_RAW = 3;
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_TCP = 6;
constexpr int TCP_NODELAY = 0x0001;  // level IPPROTO_TCP: send small writes at once
constexpr int IPPROTO_UDP = 17;
constexpr uint32_t INADDR_ANY = 0x00000000u;
constexpr uint32_t INADDR_LOOPBACK = 0x7F000001u;  // host byte order
constexpr uint32_t INADDR_NONE = 0xFFFFFFFFu;
constexpr int SOMAXCONN = 5;

// Socket options (getsockopt, setsockopt).
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_LINGER = 0x0080;   // a linger; on with 0 seconds: close resets the connection
constexpr int SO_ERROR = 0x1007;    // read only: the pending error, cleared by reading it
constexpr int SO_TYPE = 0x1008;     // read only

// send and recv flags; shutdown directions.
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// ioctlsocket commands.
constexpr LONG FIONBIO = static_cast<LONG>(0x8004667Eu);   // u_long: nonzero = non-blocking
constexpr LONG FIONREAD = static_cast<LONG>(0x4004667Fu);  // u_long out: bytes readable

// Start-up and clean-up.
#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | (((WORD)((BYTE)(high))) << 8)))
#endif
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
    WORD wVersion;      // the version granted: major in the low byte
    WORD wHighVersion;  // the highest version offered (2.2)
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Returns 0 or an error number (not through WSAGetLastError): WSAEFAULT for
// a null `data`, WSAVERNOTSUPPORTED for a version below 1.0. The version
// granted is the one requested, at most 2.2.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Sockets. Only the Internet family (AF_INET) is offered; a type other than
// SOCK_STREAM, SOCK_DGRAM or SOCK_RAW fails with WSAESOCKTNOSUPPORT.
SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
// On a non-blocking socket a connection that is under way fails with
// WSAEWOULDBLOCK; WSAPoll reports its outcome.
int connect(SOCKET s, const sockaddr* name, int nameLength);
int send(SOCKET s, const char* data, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int shutdown(SOCKET s, int how);
int ioctlsocket(SOCKET s, LONG command, u_long* argument);
int getsockopt(SOCKET s, int level, int name, char* value, int* valueLength);
int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength);
int getsockname(SOCKET s, sockaddr* name, int* nameLength);

// Readiness. `events` asks for POLLRDNORM (data, a waiting connection, or
// the end of the connection can be read), POLLWRNORM (data can be sent)
// and POLLPRI (urgent data waits); `revents` answers with those of them
// that hold, plus POLLERR | POLLHUP for a failed connection attempt,
// POLLHUP for a connection the peer closed or reset, and POLLNVAL for a
// socket that is not open (always reported, never asked for).
struct WSAPOLLFD {
    SOCKET fd;
    short events;
    short revents;
};
typedef WSAPOLLFD* LPWSAPOLLFD;
constexpr short POLLRDNORM = 0x0100;
constexpr short POLLRDBAND = 0x0200;
constexpr short POLLIN = POLLRDNORM | POLLRDBAND;
constexpr short POLLPRI = 0x0400;
constexpr short POLLWRNORM = 0x0010;
constexpr short POLLOUT = POLLWRNORM;
constexpr short POLLERR = 0x0001;
constexpr short POLLHUP = 0x0002;
constexpr short POLLNVAL = 0x0004;
// Waits until one of the `count` sockets has something to report or
// `timeout` ms pass (negative: no limit). Returns the number of entries
// with a nonzero `revents`, 0 on time-out, SOCKET_ERROR for bad arguments
// (WSAEINVAL for no sockets, WSAEFAULT for a null array).
int WSAPoll(LPWSAPOLLFD sockets, u_long count, int timeout);

// Name lookup: the addresses of a host name or dotted address, in storage
// of the calling thread that the next call reuses; null on failure with
// WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY or WSANO_DATA.
hostent* gethostbyname(const char* name);
// A dotted address ("a.b.c.d", or the shorter and hexadecimal forms) in
// network byte order; INADDR_NONE for anything else.
u_long inet_addr(const char* text);

// Byte order between the host's and the network's (big-endian).
constexpr u_short htons(u_short value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    return static_cast<u_short>((value << 8) | (value >> 8));
}
constexpr u_short ntohs(u_short value) { return htons(value); }
constexpr u_long htonl(u_long value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | ((value >> 24) & 0xFFu);
}
constexpr u_long ntohl(u_long value) { return htonl(value); }

// Test hook (no such call exists on the device): sees every gethostbyname
// before the host's resolver. It returns 1 with the address (network byte
// order) in `*address`, 0 for a name that does not exist, or -1 to leave
// the name to the host's resolver. Null removes the hook. It runs on the
// thread that looks the name up.
typedef int (*HostLookupHook)(const char* name, uint32_t* address, void* context);
void SetHostLookupHook(HostLookupHook hook, void* context);
