// Inside the platform layer: the host's TCP/IP sockets behind small
// numbered handles, with the connection states that Winsock's select
// reports. The Winsock-style interface (Sockets.h) is written on top of
// this; the host's own socket headers are included only by its
// implementation, because their names are Winsock's names with other
// meanings.
//
// Addresses and ports are passed in network byte order. Every failure
// sets the Winsock error number through SetLastError.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Types.h"

namespace platform::host {

// A new socket of the Internet family; its handle, or -1.
int OpenSocket(int type, int protocol);
// Releases the handle; the host socket closes once no wait is using it.
bool CloseSocket(int handle);

bool Bind(int handle, uint32_t address, uint16_t port);
bool Listen(int handle, int backlog);
// A new handle for the next waiting connection (its peer's address and
// port in the out-arguments), or -1.
int Accept(int handle, uint32_t* address, uint16_t* port);
bool Connect(int handle, uint32_t address, uint16_t port);
// The number of bytes sent or received, or -1. `flags` are Winsock's.
int Send(int handle, const void* data, int length, int flags);
int Receive(int handle, void* buffer, int length, int flags);
bool Shutdown(int handle, int how);
bool SetNonBlocking(int handle, bool nonBlocking);
bool BytesReadable(int handle, uint32_t* count);
bool LocalAddress(int handle, uint32_t* address, uint16_t* port);

enum class Option { Error, Type, ReuseAddress, NoDelay };
// Option::Error gives the pending error as a Winsock number and clears it.
bool GetOption(int handle, Option option, int* value);
bool SetOption(int handle, Option option, int value);
bool GetLinger(int handle, bool* on, int* seconds);
bool SetLinger(int handle, bool on, int seconds);

// What a wait asks about a socket (the first three) and what it reports.
constexpr unsigned kReadable = 1;  // data, a waiting connection, or the connection's end
constexpr unsigned kWritable = 2;
constexpr unsigned kUrgent = 4;    // out-of-band data
constexpr unsigned kFailed = 8;    // the connection attempt failed (reported unasked)
constexpr unsigned kHungUp = 16;   // the peer closed or reset the connection (unasked)
constexpr unsigned kInvalid = 32;  // the handle is not open (unasked)
struct Watch {
    int handle;
    unsigned wanted;
    unsigned ready;
};
// Waits until one of the watched sockets has something to report or
// `milliseconds` pass (negative: no limit). Returns the number of sockets
// with anything to report, or -1.
int WaitReady(Watch* watches, int count, int milliseconds);

// The IPv4 addresses of a host name or dotted address and its canonical
// name; 0, or WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA.
int LookUp(const char* name, std::vector<uint32_t>& addresses, std::string& canonicalName);
// The name of this machine, for a lookup of the empty name.
std::string LocalHostName();
// A dotted address in any of the forms inet_aton accepts.
bool ParseAddress(const char* text, uint32_t* address);

}  // namespace platform::host
