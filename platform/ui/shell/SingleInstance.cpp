// Mutexes and the single-instance rule across processes. A named mutex
// takes an exclusive flock on "<runtime folder>/zavo-<program folder
// hash>-<name>.lock"; the run that holds it listens on a Unix socket beside
// it, through which a later run finds its top-level windows and brings one
// to the front.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Handles.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/Windows.h"
#include "platform/ui/shell/PeerInstance.h"

namespace {

std::string RuntimeFolder() {
    // A non-empty XDG_RUNTIME_DIR is used as it is; otherwise a per-user folder under /tmp is made
    // with owner-only access, and a mkdir failure, as when it exists, is ignored.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    std::string folder = "/tmp/zavo-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

// The lock's file name: the program folder and the mutex name, hashed so
// any name gives a safe file name.
std::string LockPath(const std::u16string& name) {
    // Each byte is folded in with xor and then a multiply, and every string ends with an extra
    // 0xFF step, so the boundary counts: folder "ab" with name "c" hashes apart from folder "a"
    // with name "bc".
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const std::string& bytes) {
        for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    };
    mix(platform::ProgramFolder());
    mix(platform::Utf8FromWide(name.c_str()));
    char text[32];
    // Sixteen zero-padded hex digits keep the file name free of any character the mutex name may
    // hold.
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return RuntimeFolder() + "/zavo-" + text + ".lock";
}

// Requests between runs, one line each: "F" (find) or "A" (find and
// activate), then the class and the title, each "-" for none or "=" and
// the UTF-8 text, separated by tabs. The answer is "1" or "0".
std::string Field(LPCWSTR text) {
    // A null pointer gives "-" while an empty string gives "=" alone, so the listener can tell no
    // name from an empty name.
    if (!text) return "-";
    std::string field = "=";
    field += platform::Utf8FromWide(text);
    return field;
}

bool Answer(const std::string& request) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at every tab; a class or title holding a tab yields more than three parts and the
    // request is refused.
    for (size_t tab; (tab = request.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(request.substr(start, tab - start));
    parts.push_back(request.substr(start));
    if (parts.size() != 3 || (parts[0] != "F" && parts[0] != "A")) return false;
    std::u16string names[2];
    bool given[2];
    for (int i = 0; i < 2; ++i) {
        // A field's first character says whether it is given: "=" makes the rest the name, any
        // other character means none, and an empty field is refused. Example: "A\t=Main\t-" looks
        // for class Main with any title.
        if (parts[size_t(i) + 1].empty()) return false;
        given[i] = parts[size_t(i) + 1][0] == '=';
        if (given[i]) names[i] = platform::WideFromUtf8(parts[size_t(i) + 1].substr(1));
    }
    HWND found = FindWindowW(given[0] ? names[0].c_str() : nullptr, given[1] ? names[1].c_str() : nullptr);
    if (!found) return false;
    // "A" also shows the found window and brings it to the front; "F" only reports whether one
    // exists.
    if (parts[0] == "A") {
        ShowWindow(found, SW_SHOW);
        SetForegroundWindow(found);
    }
    return true;
}

// The listener of the run that holds a named mutex.
class Listener {
public:
    explicit Listener(const std::string& path) : m_path(path) {
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path and its terminator must fit in sun_path; on this or any later failure no thread
        // starts, and the run keeps the lock without a listener.
        if (m_socket < 0 || path.size() >= sizeof(address.sun_path)) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        unlink(path.c_str());  // left by a run that died; the lock says it is ours now
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_socket, 4) != 0)
            return;
        // The pipe lets the destructor wake the thread out of poll.
        if (pipe2(m_wake, O_CLOEXEC) != 0) return;
        m_thread = std::thread([this] { Run(); });
    }
    ~Listener() {
        if (m_thread.joinable()) {
            char stop = 0;
            (void)!write(m_wake[1], &stop, 1);
            m_thread.join();
        }
        // Descriptors left at -1 by a failed constructor are skipped.
        for (int fd : {m_socket, m_wake[0], m_wake[1]})
            if (fd >= 0) close(fd);
        unlink(m_path.c_str());
    }

private:
    void Run() {
        while (true) {
            pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            // A failed poll, as on an interrupting signal, is retried.
            if (poll(watched, 2, -1) < 0) continue;
            // The pipe is checked first, so a stop request wins over a waiting peer.
            if (watched[1].revents) return;
            // Peers are served one at a time on this thread.
            int peer = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            // A request is one short line; a peer that sends nothing for a
            // second is dropped.
            std::string request;
            char c;
            pollfd reading{peer, POLLIN, 0};
            // Reads byte by byte until a newline, end of input, a second of silence or 4096 bytes;
            // whatever arrived is answered, so a partial or empty line gets "0".
            while (request.size() < 4096 && poll(&reading, 1, 1000) > 0 && read(peer, &c, 1) == 1 && c != '\n')
                request.push_back(c);
            const char* reply = Answer(request) ? "1\n" : "0\n";
            (void)!write(peer, reply, 2);
            close(peer);
        }
    }

    std::string m_path;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

// Ownership is recursive per thread: m_owner and m_count hold the owning thread and how often it
// has waited. Example: two Wait calls on one thread make the count 2, and other threads can take
// it only after two Release calls.
class MutexObject : public platform::KernelObject {
public:
    ~MutexObject() override {
        // The listener stops and removes its socket before the lock file closes, which ends this
        // run's hold on the name.
        m_listener.reset();
        if (m_lockFile >= 0) close(m_lockFile);  // drops the flock
    }
    bool IsWaitable() const override { return true; }
    bool Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::thread::id self = std::this_thread::get_id();
        // Free when no thread owns it or the caller already does.
        auto free = [&] { return m_count == 0 || m_owner == self; };
        if (milliseconds == INFINITE)
            m_changed.wait(lock, free);
        else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), free))
            return false;
        m_owner = self;
        ++m_count;
        return true;
    }
    bool Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the owning thread may release, and only while it still holds it.
        if (m_count == 0 || m_owner != std::this_thread::get_id()) return false;
        // Waiters are woken only when the last recursive hold is released.
        if (--m_count == 0) m_changed.notify_all();
        return true;
    }

    int m_lockFile = -1;
    std::unique_ptr<Listener> m_listener;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_owner;
    int m_count = 0;
};

// Process-wide records under one lock: held maps each name this run holds to its mutex through a
// weak pointer, so the entry lapses once every handle is gone; peers lists the sockets of other
// runs; remote keeps, per peer handle given out, the socket and the two request fields to repeat
// later.
struct Named {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<MutexObject>> held;  // names this run holds
    std::vector<std::string> peers;                              // sockets of other runs holding our names
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> remote;  // peer window handles
};

Named& State() {
    static Named* state = new Named;  // lives until the process ends
    return *state;
}

// Peer window handles are this base plus an index into remote, so a range test tells them from
// local handles.
constexpr uintptr_t kRemoteBase = 0x7FFF0000;
constexpr DWORD kErrorNotOwner = 288;  // ERROR_NOT_OWNER

// True only when connect, the write of the whole line and a one-byte read within five seconds all
// succeed and the byte is '1'; any failure counts as no.
bool Ask(const std::string& socketPath, const std::string& request) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answered = false;
    if (socketPath.size() < sizeof(address.sun_path)) {
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            std::string line = request + "\n";
            char reply = 0;
            pollfd reading{fd, POLLIN, 0};
            answered = write(fd, line.data(), line.size()) == ssize_t(line.size()) && poll(&reading, 1, 5000) > 0 &&
                       read(fd, &reply, 1) == 1 && reply == '1';
        }
    }
    close(fd);
    return answered;
}

}  // namespace

namespace platform::ui {

HWND FindPeerWindow(LPCWSTR className, LPCWSTR windowName) {
    std::vector<std::string> peers;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        peers = State().peers;
    }
    std::string fields = Field(className) + "\t" + Field(windowName);
    // Peers are asked in the order they were recorded, and the first that finds a window gets a
    // new remote entry. Each success adds an entry even for a repeated request, so one window may
    // get several handles; the first handle given out is kRemoteBase itself.
    for (const std::string& peer : peers) {
        if (!Ask(peer, "F\t" + fields)) continue;
        std::lock_guard<std::mutex> guard(State().lock);
        State().remote.push_back({peer, {Field(className), Field(windowName)}});
        return reinterpret_cast<HWND>(kRemoteBase + State().remote.size() - 1);
    }
    return nullptr;
}

bool IsPeerWindow(HWND window) {
    auto value = reinterpret_cast<uintptr_t>(window);
    std::lock_guard<std::mutex> guard(State().lock);
    // A value is a peer handle only while its offset falls inside remote, which only grows.
    return value >= kRemoteBase && value - kRemoteBase < State().remote.size();
}

bool ActivatePeerWindow(HWND window) {
    auto value = reinterpret_cast<uintptr_t>(window);
    std::string peer, request;
    {
        // The entry is copied under the lock and the request sent after its release, so a slow
        // peer does not hold up other callers for up to five seconds.
        std::lock_guard<std::mutex> guard(State().lock);
        if (value < kRemoteBase || value - kRemoteBase >= State().remote.size()) return false;
        const auto& entry = State().remote[value - kRemoteBase];
        peer = entry.first;
        request = "A\t" + entry.second.first + "\t" + entry.second.second;
    }
    return Ask(peer, request);
}

}  // namespace platform::ui

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    auto mutex = std::make_shared<MutexObject>();
    bool existed = false;
    // An unnamed or empty-named mutex belongs to this run alone: no file, no listener.
    if (name && *name) {
        std::u16string key = name;
        std::lock_guard<std::mutex> guard(State().lock);
        // held[key] makes an empty entry for a new name, whose lock() gives null.
        if (auto held = State().held[key].lock()) {
            // Already ours in this run: the same mutex again.
            HANDLE handle = platform::RegisterHandle(held);
            if (initialOwner) held->Wait(INFINITE);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
        std::string path = LockPath(key);
        mutex->m_lockFile = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mutex->m_lockFile < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // A non-blocking exclusive flock decides which run holds the name; the hold lasts while
        // this mutex keeps the file open.
        if (flock(mutex->m_lockFile, LOCK_EX | LOCK_NB) == 0) {
            // The holder listens beside the lock file so later runs can reach its windows.
            mutex->m_listener = std::make_unique<Listener>(path + ".sock");
            State().held[key] = mutex;
        } else {
            // Another run holds it: remember where to find its windows.
            existed = true;
            // The losing run still gets a working handle, but its mutex is not recorded in held,
            // and the holder's socket path goes into peers.
            State().peers.push_back(path + ".sock");
        }
    }
    // Initial ownership is taken only when this run holds the name; a mutex returned with
    // ERROR_ALREADY_EXISTS is not owned.
    if (initialOwner && !existed) mutex->Wait(INFINITE);
    HANDLE handle = platform::RegisterHandle(mutex);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
    auto mutex = platform::LookupHandleAs<MutexObject>(handle);
    // A handle that yields no mutex fails without setting an error; a mutex the caller does not
    // own fails with ERROR_NOT_OWNER.
    if (!mutex || !mutex->Release()) {
        if (mutex) SetLastError(kErrorNotOwner);
        return FALSE;
    }
    return TRUE;
}
