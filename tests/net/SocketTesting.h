// Helpers of the socket tests: an owner that records its socket's events,
// a way to run code on a message loop's thread, a host table for name
// lookups and a switch for the device's data connection.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/CMessageLoop.h"
#include "net/CSocket.h"
#include "platform/Win32.h"

enum class EventKind { Connect, Receive, Send, Close };

struct SocketEvent {
    EventKind kind;
    int error;
    DWORD thread;
};

// Records every callback with its error and thread. By default it drains
// the socket's receive buffer on each receive event into Data(); a test
// may also hook code onto the callbacks (it runs on the loop's thread).
// `socket` and `then` are set before the socket is created.
class EventRecorder : public CSocketEventHandler {
public:
    CSocket* socket = nullptr;
    std::atomic<bool> drain{true};
    std::function<void(EventKind, int)> then;

    std::vector<SocketEvent> Events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    std::string Data() {
        std::lock_guard<std::mutex> guard(lock_);
        return data_;
    }
    size_t Count(EventKind kind) {
        std::lock_guard<std::mutex> guard(lock_);
        size_t count = 0;
        for (const SocketEvent& event : events_) count += event.kind == kind;
        return count;
    }
    // The events other than the repeated ready-to-send ones, in order.
    std::vector<SocketEvent> EventsBesidesSend() {
        std::vector<SocketEvent> result;
        for (const SocketEvent& event : Events())
            if (event.kind != EventKind::Send) result.push_back(event);
        return result;
    }
    bool WaitForCount(EventKind kind, size_t count, DWORD milliseconds = 5000) {
        return WaitUntil(milliseconds, [&] {
            size_t seen = 0;
            for (const SocketEvent& event : events_) seen += event.kind == kind;
            return seen >= count;
        });
    }
    bool WaitForData(size_t size, DWORD milliseconds = 5000) {
        return WaitUntil(milliseconds, [&] { return data_.size() >= size; });
    }
    // Takes what the receive buffer holds into Data(); on the loop's thread.
    void DrainNow() {
        char buffer[4096];
        int count;
        while ((count = socket->Receive(buffer, sizeof buffer, 0)) > 0) {
            std::lock_guard<std::mutex> guard(lock_);
            data_.append(buffer, static_cast<size_t>(count));
        }
    }

protected:
    void OnConnect(int error) override { Record(EventKind::Connect, error); }
    void OnReceive(int error) override {
        if (drain && socket) DrainNow();
        Record(EventKind::Receive, error);
    }
    void OnSend(int error) override { Record(EventKind::Send, error); }
    void OnClose(int error) override { Record(EventKind::Close, error); }

private:
    void Record(EventKind kind, int error) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            events_.push_back({kind, error, GetCurrentThreadId()});
        }
        changed_.notify_all();
        if (then) then(kind, error);
    }
    template <class Ready>
    bool WaitUntil(DWORD milliseconds, Ready ready) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), ready);
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<SocketEvent> events_;
    std::string data_;
};

// Runs `work` on the loop's thread and returns once it has run.
inline void OnLoop(CMessageLoop& loop, std::function<void()> work) {
    class Task : public CMessageClient {
    public:
        explicit Task(std::function<void()> work) : work_(std::move(work)) {}
        void Wait() {
            std::unique_lock<std::mutex> guard(lock_);
            done_.wait(guard, [this] { return finished_; });
        }

    protected:
        void OnMessage(DWORD, void*) override {
            work_();
            std::lock_guard<std::mutex> guard(lock_);
            finished_ = true;
            done_.notify_all();
        }

    private:
        std::function<void()> work_;
        std::mutex lock_;
        std::condition_variable done_;
        bool finished_ = false;
    } task(std::move(work));
    loop.GetMessageQueue()->AddMessage(&task, 1, nullptr);
    task.Wait();
}

inline DWORD LoopThread(CMessageLoop& loop) {
    DWORD thread = 0;
    OnLoop(loop, [&] { thread = GetCurrentThreadId(); });
    return thread;
}

// Answers name lookups from a table while it lives (names it lacks do not
// exist) and records them.
class HostTable {
public:
    HostTable() { SetHostLookupHook(&HostTable::Look, this); }
    void Add(const std::string& name, const std::string& dottedAddress) {
        std::lock_guard<std::mutex> guard(lock_);
        entries_[name] = dottedAddress;
    }
    ~HostTable() { SetHostLookupHook(nullptr, nullptr); }
    HostTable(const HostTable&) = delete;
    HostTable& operator=(const HostTable&) = delete;

    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> guard(lock_);
        return asked_;
    }

private:
    static int Look(const char* name, uint32_t* address, void* context) {
        HostTable* table = static_cast<HostTable*>(context);
        std::lock_guard<std::mutex> guard(table->lock_);
        table->asked_.push_back(name);
        auto found = table->entries_.find(name);
        if (found == table->entries_.end()) return 0;
        *address = static_cast<uint32_t>(inet_addr(found->second.c_str()));
        return 1;
    }

    std::map<std::string, std::string> entries_;
    std::mutex lock_;
    std::vector<std::string> asked_;
};

// Takes the device's data connection down while it lives.
class DataConnectionDown {
public:
    DataConnectionDown() { SetDataConnectionStatus(CONNMGR_STATUS_DISCONNECTED); }
    ~DataConnectionDown() { SetDataConnectionStatus(CONNMGR_STATUS_CONNECTED); }
};

// A loopback port on which nothing listens (it was free a moment ago).
inline u_short UnusedPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof name;
    bind(probe, reinterpret_cast<sockaddr*>(&name), sizeof name);
    getsockname(probe, reinterpret_cast<sockaddr*>(&name), &length);
    closesocket(probe);
    WSACleanup();
    return ntohs(name.sin_port);
}
