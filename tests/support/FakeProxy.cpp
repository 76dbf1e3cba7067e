/*
 * Implements FakeProxy. The constructor opens a loopback listener and starts a thread that runs
 * Run, which accepts clients one at a time and hands each to Serve. Serve uses ReadMessage and
 * MessageLength to cut each handshake message out of a buffer that is kept between messages,
 * records it in requests_ under lock_, wakes WaitForRequests through changed_, and sends the
 * scripted answer. After the last answer it either relays to the port NextTarget picks or collects
 * the rest in unexpected_. Every wait polls in 10 ms slices, so the stop_ flag set by the
 * destructor ends the thread promptly.
 */
#include "tests/support/FakeProxy.h"

#include <chrono>
#include <stdexcept>

namespace {

// The length of the handshake message at the start of `bytes`, or 0 while
// it is not complete.
size_t MessageLength(ProxyKind kind, size_t index, const std::string& bytes) {
    switch (kind) {
    case ProxyKind::Http: {
        // An HTTP request ends at its blank line. If that sequence starts at offset 30, the
        // message is 34 bytes.
        size_t end = bytes.find("\r\n\r\n");
        return end == std::string::npos ? 0 : end + 4;
    }
    case ProxyKind::Socks4: {
        // A SOCKS4 request has an 8-byte fixed part followed by a zero-terminated user id, so the
        // search starts at offset 8. For example, "bob" gives a terminator at 11 and a 12-byte
        // message.
        if (bytes.size() < 9) return 0;
        size_t end = bytes.find('\0', 8);
        return end == std::string::npos ? 0 : end + 1;
    }
    case ProxyKind::Socks5:
        if (index == 0) {
            if (bytes.size() < 2) return 0;
            // The first SOCKS5 message is the greeting: 2 bytes plus the method count in byte 1.
            // For example, 05 01 00 is 3 bytes.
            size_t length = 2 + static_cast<unsigned char>(bytes[1]);
            return bytes.size() >= length ? length : 0;
        }
        if (bytes.size() < 5) return 0;
        // Each later SOCKS5 message is a request: 4 header bytes, an address sized by its type
        // byte, and 2 port bytes. Type 1 gives 4+4+2 = 10 bytes. Type 4 gives 22 bytes. Any other
        // type reads a length byte first, so an 11-character name gives 4+12+2 = 18 bytes.
        size_t address = bytes[3] == 1 ? 4 : bytes[3] == 4 ? 16 : 1 + static_cast<unsigned char>(bytes[4]);
        size_t length = 4 + address + 2;
        return bytes.size() >= length ? length : 0;
    }
    return 0;
}

bool SendAll(SOCKET handle, const std::string& bytes) {
    // send may write only part of the buffer, so the loop continues from where it stopped. An
    // empty string returns true at once.
    for (size_t sent = 0; sent < bytes.size();) {
        int count = send(handle, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

SOCKET ListenOnLoopback(u_short* port) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks the system for a free port, and getsockname reads back the one
    // chosen.
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof name;
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
        listen(listener, SOMAXCONN) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&name), &length) != 0)
        throw std::runtime_error("the fake proxy cannot listen");
    *port = ntohs(name.sin_port);
    return listener;
}

}  // namespace

FakeProxy::FakeProxy(ProxyKind kind, std::vector<std::string> answers, u_short targetPort, Delivery delivery)
    : kind_(kind), answers_(std::move(answers)), targetPort_(targetPort), delivery_(delivery) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    listener_ = ListenOnLoopback(&port_);
    // The thread starts last, after listener_ and port_ are set, because Run uses them right away.
    thread_ = std::thread([this] { Run(); });
}

FakeProxy::~FakeProxy() {
    // Setting stop_ ends the 10 ms poll loops. Joining before closesocket keeps the thread from
    // using a closed listener.
    stop_ = true;
    thread_.join();
    closesocket(listener_);
    WSACleanup();
}

bool FakeProxy::WaitReadable(SOCKET handle) {
    while (!stop_) {
        WSAPOLLFD poll = {handle, POLLRDNORM, 0};
        int ready = WSAPoll(&poll, 1, 10);
        // Returns false on a poll error or an invalid handle. A hang-up counts as readable, and
        // the following recv then returns 0.
        if (ready < 0 || (poll.revents & POLLNVAL)) return false;
        if (ready > 0) return true;
    }
    return false;
}

void FakeProxy::Run() {
    // Clients are served one after the other, each with the same answers.
    while (WaitReadable(listener_)) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        // A failed accept ends the thread, so later clients are never served.
        if (client == INVALID_SOCKET) return;
        Serve(client);
        closesocket(client);
    }
}

void FakeProxy::Serve(SOCKET client) {
    // `pending` keeps bytes that arrived after the current message, whether the next handshake
    // message or early payload. After the answers it goes to the relay target first.
    std::string pending;
    for (size_t index = 0; index < answers_.size(); ++index) {
        std::string message;
        if (!ReadMessage(client, index, pending, message)) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(message);
        }
        // The notification is sent after the lock is released, and waiters re-check the request
        // count themselves.
        changed_.notify_all();
        const std::string& answer = answers_[index];
        if (delivery_ == Delivery::InPieces) {
            // The client sees the first piece alone before the rest comes.
            size_t half = answer.size() / 2;
            if (!SendAll(client, answer.substr(0, half))) return;
            Sleep(100);
            if (!SendAll(client, answer.substr(half))) return;
        } else if (!SendAll(client, answer)) {
            return;
        }
    }
    // NextTarget is called only for clients that got all the answers, so only they count toward
    // the relay list.
    if (u_short target = NextTarget()) {
        Relay(client, target, pending);
        return;
    }
    // Without a relay, anything more the client sends is kept until it closes or the proxy stops.
    while (WaitReadable(client)) {
        char buffer[4096];
        int received = recv(client, buffer, sizeof buffer, 0);
        if (received <= 0) return;
        std::lock_guard<std::mutex> guard(lock_);
        unexpected_.append(buffer, static_cast<size_t>(received));
    }
}

bool FakeProxy::ReadMessage(SOCKET client, size_t index, std::string& pending, std::string& message) {
    for (;;) {
        // A message already in `pending` is returned without another read.
        size_t length = MessageLength(kind_, index, pending);
        if (length > 0) {
            message = pending.substr(0, length);
            pending.erase(0, length);
            return true;
        }
        if (!WaitReadable(client)) return false;
        char buffer[4096];
        int received = recv(client, buffer, sizeof buffer, 0);
        if (received <= 0) return false;
        pending.append(buffer, static_cast<size_t>(received));
    }
}

void FakeProxy::SetRelayTargets(std::vector<u_short> ports) {
    std::lock_guard<std::mutex> guard(lock_);
    relayTargets_ = std::move(ports);
}

u_short FakeProxy::NextTarget() {
    std::lock_guard<std::mutex> guard(lock_);
    // The count is taken and then incremented. With targets {5001, 5002}, the first client goes to
    // 5001, the second to 5002, and the third to targetPort_, where 0 means no relay.
    size_t client = clients_++;
    return client < relayTargets_.size() ? relayTargets_[client] : targetPort_;
}

void FakeProxy::Relay(SOCKET client, u_short port, std::string pending) {
    SOCKET target = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = htons(port);
    name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The target is sent the leftover handshake bytes before anything new is copied, so the byte
    // order is kept.
    if (connect(target, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 || !SendAll(target, pending)) {
        closesocket(target);
        return;
    }
    while (!stop_) {
        WSAPOLLFD polls[2] = {{client, POLLRDNORM, 0}, {target, POLLRDNORM, 0}};
        int ready = WSAPoll(polls, 2, 10);
        if (ready < 0) break;
        bool ended = false;
        for (const WSAPOLLFD& poll : polls) {
            // A hang-up is handled like data. recv then returns 0, which ends the relay for both
            // directions.
            if (!(poll.revents & (POLLRDNORM | POLLHUP))) continue;
            char buffer[4096];
            int received = recv(poll.fd, buffer, sizeof buffer, 0);
            SOCKET to = poll.fd == client ? target : client;
            if (received <= 0 || !SendAll(to, std::string(buffer, static_cast<size_t>(received)))) ended = true;
        }
        if (ended) break;
    }
    // Only the target is closed here; Run closes the client.
    closesocket(target);
}

bool FakeProxy::WaitForRequests(size_t count, DWORD milliseconds) {
    std::unique_lock<std::mutex> guard(lock_);
    // Returns true at once if `count` messages have already come, and false if the time runs out
    // first.
    return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return requests_.size() >= count; });
}

std::vector<std::string> FakeProxy::Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy made under the lock, so the caller's vector does not change as more messages
    // arrive.
    return requests_;
}

std::string FakeProxy::Unexpected() {
    std::lock_guard<std::mutex> guard(lock_);
    return unexpected_;
}
