// A TCP server on the loopback interface, for the socket tests: it accepts
// every connection, records what each one sends, and lets the test send on
// a connection, close it in order or reset it. It runs on a thread of its
// own and talks through the platform's sockets.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Win32.h"

class PeerServer {
public:
    PeerServer();
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // The listening port (host byte order) on 127.0.0.1.
    u_short Port() const { return port_; }

    // Each waits up to `milliseconds` and tells whether the condition came.
    bool WaitForConnections(size_t count, DWORD milliseconds = 5000);
    bool WaitForBytes(size_t connection, size_t count, DWORD milliseconds = 5000);
    // The client closed or reset the connection.
    bool WaitForClientClose(size_t connection, DWORD milliseconds = 5000);

    size_t ConnectionCount();
    std::string Received(size_t connection);

    // Sends all of `bytes`; false when the connection fails first.
    bool Send(size_t connection, const std::string& bytes);
    // An orderly close: the client reads the end of the stream.
    void Close(size_t connection);
    // An abortive close: the client's next read fails with a reset.
    void Reset(size_t connection);
    // While paused the server reads nothing, so what the client sends piles
    // up in the connection.
    void PauseReading(bool paused) { paused_ = paused; }

private:
    struct Connection {
        SOCKET handle;
        std::string received;
        bool clientClosed;
    };
    void Run();
    SOCKET Handle(size_t connection);
    template <class Ready>
    bool WaitUntil(DWORD milliseconds, Ready ready);

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Connection> connections_;  // guarded by lock_
    SOCKET listener_ = INVALID_SOCKET;
    u_short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::thread thread_;
};
