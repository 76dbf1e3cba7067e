/*
 * Implements PeerServer. The constructor listens on a free loopback port and starts a thread
 * running Run. Run builds a poll list under lock_, polls without holding it, then under the lock
 * accepts new connections, appends what each one sends, and marks closed clients. It notifies
 * changed_ after each round that polled something, and the Wait methods re-check their conditions
 * on that signal. The test's Close and Reset set a handle to INVALID_SOCKET under the same lock,
 * which removes it from polling.
 */
#include "tests/support/PeerServer.h"

#include <chrono>
#include <stdexcept>

PeerServer::PeerServer() {
    WSADATA data;
    // WSAStartup and WSACleanup are called in pairs, once per server.
    WSAStartup(MAKEWORD(1, 1), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof name;
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
        listen(listener_, SOMAXCONN) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&name), &length) != 0)
        throw std::runtime_error("the peer server cannot listen");
    port_ = ntohs(name.sin_port);
    // The thread starts only after listener_ and port_ are ready.
    thread_ = std::thread([this] { Run(); });
}

PeerServer::~PeerServer() {
    stop_ = true;
    // Joining first means Run no longer touches the sockets while they are closed.
    thread_.join();
    for (Connection& connection : connections_)
        if (connection.handle != INVALID_SOCKET) closesocket(connection.handle);
    closesocket(listener_);
    WSACleanup();
}

void PeerServer::Run() {
    while (!stop_) {
        std::vector<WSAPOLLFD> polls{{listener_, POLLRDNORM, 0}};
        {
            std::lock_guard<std::mutex> guard(lock_);
            // While paused only the listener is polled, so a client's bytes stay in the socket's
            // buffers.
            if (!paused_)
                for (const Connection& connection : connections_)
                    if (connection.handle != INVALID_SOCKET && !connection.clientClosed)
                        polls.push_back({connection.handle, POLLRDNORM, 0});
        }
        // A timeout comes round again in 10 ms, which is how stop_ is noticed.
        if (WSAPoll(polls.data(), static_cast<u_long>(polls.size()), 10) <= 0) continue;

        std::lock_guard<std::mutex> guard(lock_);
        if (polls[0].revents & POLLRDNORM) {
            SOCKET accepted = accept(listener_, nullptr, nullptr);
            if (accepted != INVALID_SOCKET) connections_.push_back({accepted, {}, false});
        }
        for (Connection& connection : connections_) {
            // A connection the test closed meanwhile reports POLLNVAL and is
            // left alone.
            bool readable = false;
            for (const WSAPOLLFD& poll : polls)
                readable |= poll.fd == connection.handle && (poll.revents & (POLLRDNORM | POLLHUP));
            // The handle may have been closed by Close or Reset while the poll ran. Matching on
            // the handle value skips both that case and new connections that were not in the poll.
            if (connection.handle == INVALID_SOCKET || !readable) continue;
            char buffer[4096];
            int received = recv(connection.handle, buffer, sizeof buffer, 0);
            // A return of 0 (end of stream) or an error (such as a reset) both mark the client
            // closed.
            if (received > 0)
                connection.received.append(buffer, static_cast<size_t>(received));
            else
                connection.clientClosed = true;
        }
        changed_.notify_all();
    }
}

template <class Ready>
bool PeerServer::WaitUntil(DWORD milliseconds, Ready ready) {
    std::unique_lock<std::mutex> guard(lock_);
    // Returns true at once if the condition already holds. Otherwise it returns whether the
    // condition came true before the time ran out.
    return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), ready);
}

bool PeerServer::WaitForConnections(size_t count, DWORD milliseconds) {
    return WaitUntil(milliseconds, [&] { return connections_.size() >= count; });
}

bool PeerServer::WaitForBytes(size_t connection, size_t count, DWORD milliseconds) {
    return WaitUntil(milliseconds, [&] {
        // An index for a connection not yet accepted simply stays false until it exists.
        return connection < connections_.size() && connections_[connection].received.size() >= count;
    });
}

bool PeerServer::WaitForClientClose(size_t connection, DWORD milliseconds) {
    return WaitUntil(milliseconds,
                     [&] { return connection < connections_.size() && connections_[connection].clientClosed; });
}

size_t PeerServer::ConnectionCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return connections_.size();
}

std::string PeerServer::Received(size_t connection) {
    std::lock_guard<std::mutex> guard(lock_);
    return connection < connections_.size() ? connections_[connection].received : std::string();
}

SOCKET PeerServer::Handle(size_t connection) {
    std::lock_guard<std::mutex> guard(lock_);
    return connection < connections_.size() ? connections_[connection].handle : INVALID_SOCKET;
}

bool PeerServer::Send(size_t connection, const std::string& bytes) {
    // Outside the lock: a blocking send may wait for the client to read.
    SOCKET handle = Handle(connection);
    for (size_t sent = 0; sent < bytes.size();) {
        int count = send(handle, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

void PeerServer::Close(size_t connection) {
    std::lock_guard<std::mutex> guard(lock_);
    if (connection >= connections_.size() || connections_[connection].handle == INVALID_SOCKET) return;
    // Shutting down both directions before closing sends the client an orderly end of stream.
    shutdown(connections_[connection].handle, SD_BOTH);
    closesocket(connections_[connection].handle);
    connections_[connection].handle = INVALID_SOCKET;
}

void PeerServer::Reset(size_t connection) {
    std::lock_guard<std::mutex> guard(lock_);
    if (connection >= connections_.size() || connections_[connection].handle == INVALID_SOCKET) return;
    linger abortive = {1, 0};
    // SO_LINGER turned on with a zero timeout makes closesocket abort the connection, so the
    // client sees a reset rather than an end of stream.
    setsockopt(connections_[connection].handle, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
               sizeof abortive);
    closesocket(connections_[connection].handle);
    connections_[connection].handle = INVALID_SOCKET;
}
