// The socket library against a loopback peer: how long a connection takes
// to be reported, how long received bytes take from the peer's send to the
// owner's OnReceive on its loop thread (goal: p50 under 1 ms, although the
// worker's cycle is 100 ms), what one socket can take in per second, how
// long Close takes, and a whole SOCKS5 handshake.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/CMessageLoop.h"
#include "net/CSOCKS5ProxySocket.h"
#include "net/CSocket.h"
#include "tests/support/FakeProxy.h"
#include "tests/support/PeerServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stamps the first connect event and counts what arrives; drains the
// receive buffer on every receive event.
class Stamps : public CSocketEventHandler {
public:
    CSocket* socket = nullptr;
    std::atomic<Clock::rep> connectedAt{0};
    std::atomic<int> connectError{-1};
    std::atomic<size_t> received{0};
    std::atomic<Clock::rep> receivedAt{0};

    void WaitConnected() {
        while (connectedAt.load() == 0) Sleep(1);
    }
    void WaitReceived(size_t count) {
        while (received.load() < count) Sleep(1);
    }

protected:
    void OnConnect(int error) override {
        connectError = error;
        connectedAt = Clock::now().time_since_epoch().count();
    }
    void OnReceive(int) override {
        char buffer[4096];
        int count;
        size_t total = 0;
        while ((count = socket->Receive(buffer, sizeof buffer, 0)) > 0) total += static_cast<size_t>(count);
        receivedAt = Clock::now().time_since_epoch().count();
        received += total;
    }
};

double Since(Clock::time_point start, Clock::rep stamp) {
    return std::chrono::duration<double>(Clock::time_point(Clock::duration(stamp)) - start).count();
}

void Percentiles(benchmark::State& state, std::vector<double> milliseconds) {
    if (milliseconds.empty()) return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
}

// Sockets are closed on their loop's thread, as owners do.
void DeleteOnLoop(CMessageLoop& loop, std::unique_ptr<CSocket>& socket) {
    class Task : public CMessageClient {
    public:
        std::unique_ptr<CSocket>* socket;
        std::atomic<bool> done{false};

    protected:
        void OnMessage(DWORD, void*) override {
            socket->reset();
            done = true;
        }
    } task;
    task.socket = &socket;
    loop.GetMessageQueue()->AddMessage(&task, 1, nullptr);
    while (!task.done) Sleep(1);
}

// From Connect to the owner's OnConnect.
void ConnectToEvent(benchmark::State& state) {
    CMessageLoop loop;
    PeerServer server;
    std::vector<double> latencies;
    for (auto _ : state) {
        Stamps stamps;
        auto socket = std::make_unique<CSocket>(&stamps, loop.GetMessageQueue());
        stamps.socket = socket.get();
        socket->Create(0, SOCK_STREAM, nullptr);
        Clock::time_point start = Clock::now();
        socket->Connect(u"127.0.0.1", server.Port());
        stamps.WaitConnected();
        double seconds = Since(start, stamps.connectedAt);
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
        DeleteOnLoop(loop, socket);
    }
    Percentiles(state, latencies);
}
BENCHMARK(ConnectToEvent)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// From the peer's send to the owner's OnReceive, on one connection.
void ReceiveLatency(benchmark::State& state) {
    CMessageLoop loop;
    PeerServer server;
    Stamps stamps;
    auto socket = std::make_unique<CSocket>(&stamps, loop.GetMessageQueue());
    stamps.socket = socket.get();
    socket->Create(0, SOCK_STREAM, nullptr);
    socket->Connect(u"127.0.0.1", server.Port());
    stamps.WaitConnected();
    server.WaitForConnections(1);
    std::vector<double> latencies;
    size_t expected = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        server.Send(0, "x");
        stamps.WaitReceived(++expected);
        double seconds = Since(start, stamps.receivedAt);
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
        // Land the next send at another point of the worker's cycle.
        Sleep(static_cast<DWORD>(expected * 37 % 100));
    }
    Percentiles(state, latencies);
    DeleteOnLoop(loop, socket);
}
BENCHMARK(ReceiveLatency)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// A stream pushed by the peer as fast as the socket takes it in: at most
// one receive buffer (16384 bytes) per cycle.
void ReceiveThroughput(benchmark::State& state) {
    CMessageLoop loop;
    PeerServer server;
    const std::string chunk(static_cast<size_t>(state.range(0)), 'z');
    for (auto _ : state) {
        Stamps stamps;
        auto socket = std::make_unique<CSocket>(&stamps, loop.GetMessageQueue());
        stamps.socket = socket.get();
        socket->Create(0, SOCK_STREAM, nullptr);
        socket->Connect(u"127.0.0.1", server.Port());
        stamps.WaitConnected();
        size_t connection = server.ConnectionCount() - 1;
        Clock::time_point start = Clock::now();
        server.Send(connection, chunk);
        stamps.WaitReceived(chunk.size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        DeleteOnLoop(loop, socket);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ReceiveThroughput)->Arg(256 * 1024)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Close of a connected socket: returns once the worker has let it go.
void CloseConnected(benchmark::State& state) {
    CMessageLoop loop;
    PeerServer server;
    std::vector<double> latencies;
    for (auto _ : state) {
        Stamps stamps;
        CSocket socket(&stamps, loop.GetMessageQueue());
        stamps.socket = &socket;
        socket.Create(0, SOCK_STREAM, nullptr);
        socket.Connect(u"127.0.0.1", server.Port());
        stamps.WaitConnected();
        // The loop delivers nothing to the socket while it is held here.
        class Hold : public CMessageClient {
        public:
            std::atomic<bool> held{false}, release{false}, done{false};

        protected:
            void OnMessage(DWORD, void*) override {
                held = true;
                while (!release) Sleep(1);
                done = true;
            }
        } hold;
        loop.GetMessageQueue()->AddMessage(&hold, 1, nullptr);
        while (!hold.held) Sleep(1);
        Clock::time_point start = Clock::now();
        socket.Close();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        hold.release = true;
        while (!hold.done) Sleep(1);
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
    }
    Percentiles(state, latencies);
}
BENCHMARK(CloseConnected)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A whole SOCKS5 handshake, from Connect to the owner's OnConnect(0).
void Socks5Handshake(benchmark::State& state) {
    CMessageLoop loop;
    PeerServer server;
    const std::string accepted("\x05\x00", 2);
    const std::string granted("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x00", 10);
    std::vector<double> latencies;
    for (auto _ : state) {
        FakeProxy proxy(ProxyKind::Socks5, {accepted, granted}, server.Port());
        Stamps stamps;
        std::unique_ptr<CSocket> socket =
            std::make_unique<CSOCKS5ProxySocket>(&stamps, CString(u"127.0.0.1"), proxy.Port(), loop.GetMessageQueue());
        stamps.socket = socket.get();
        socket->Create(0, SOCK_STREAM, nullptr);
        Clock::time_point start = Clock::now();
        socket->Connect(u"127.0.0.1", server.Port());
        stamps.WaitConnected();
        double seconds = Since(start, stamps.connectedAt);
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
        DeleteOnLoop(loop, socket);
    }
    Percentiles(state, latencies);
}
BENCHMARK(Socks5Handshake)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
