// A proxy on the loopback interface, for the proxy-socket tests. It serves
// its clients one after the other; for each it reads the handshake messages
// one by one (an HTTP
// request up to its blank line; a SOCKS4 request up to its user id's
// terminating zero; a SOCKS5 greeting, then a SOCKS5 request), records each
// and answers it with the next of the scripted answers, whole or in two
// pieces a moment apart. Once the answers are used up it either relays
// between the client and a target server, or just keeps the connection
// open and records whatever else the client sends. Talks through the
// platform's sockets, on a thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Win32.h"

enum class ProxyKind { Http, Socks4, Socks5 };
enum class Delivery { Whole, InPieces };

class FakeProxy {
public:

    // `targetPort` 0: no relay after the answers.
    FakeProxy(ProxyKind kind, std::vector<std::string> answers, u_short targetPort = 0,
              Delivery delivery = Delivery::Whole);
    ~FakeProxy();
    FakeProxy(const FakeProxy&) = delete;
    FakeProxy& operator=(const FakeProxy&) = delete;

    // Relays the first client to ports[0], the next to ports[1] and so on,
    // whatever their requests name (an HTTP proxy is always asked for 443);
    // clients past the list go to `targetPort`.
    void SetRelayTargets(std::vector<u_short> ports);

    // The listening port (host byte order) on 127.0.0.1.
    u_short Port() const { return port_; }

    // Waits up to `milliseconds` until `count` handshake messages came.
    bool WaitForRequests(size_t count, DWORD milliseconds = 5000);
    std::vector<std::string> Requests();
    // What the client sent after the handshake when there is no relay.
    std::string Unexpected();

private:
    void Run();
    void Serve(SOCKET client);
    // Reads from `client` into `pending` until it holds a whole handshake
    // message; false when the client closes or the proxy stops first.
    bool ReadMessage(SOCKET client, size_t index, std::string& pending, std::string& message);
    void Relay(SOCKET client, u_short port, std::string pending);
    // Where the client now being served is relayed (host byte order), 0 for nowhere.
    u_short NextTarget();
    bool WaitReadable(SOCKET handle);

    const ProxyKind kind_;
    const std::vector<std::string> answers_;
    const u_short targetPort_;
    const Delivery delivery_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;  // guarded by lock_
    std::string unexpected_;            // guarded by lock_
    std::vector<u_short> relayTargets_;  // guarded by lock_
    size_t clients_ = 0;                 // guarded by lock_
    SOCKET listener_ = INVALID_SOCKET;
    u_short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
