// A whole sign-on against the loopback test server: from Login to the
// server's confirmation that the user is online (the final sequence sent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "snacwire/CSnacwire.h"
#include "tests/support/QuietEventHandler.h"
#include "tests/support/oscar/OscarTestServer.h"

namespace {

// Holds an auto-reset event that is signalled only when OnLogin reports 0; any other result leaves
// it unsignalled, so the wait below runs into its timeout.
class OnlineSignal final : public QuietEventHandler {
public:
    HANDLE online = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~OnlineSignal() { CloseHandle(online); }
    void OnLogin(int result) override {
        if (result == 0) SetEvent(online);
    }
};

// Each iteration builds and configures a fresh engine with the timer paused, so the measured span
// runs from Login to the online signal; tearing the engine down is also excluded from the time.
void SignOn(benchmark::State& state) {
    oscar::TestServer server;
    server.AddAccount("111111", "secret");
    CMessageLoop program;
    OnlineSignal handler;
    CAppContext context;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<CSnacwire>(&handler, program.GetMessageQueue(), &context);
        engine->Settings().uin = CString(u"111111");
        engine->Settings().password = CString(u"secret");
        engine->Settings().serverHost = CString(u"127.0.0.1");
        engine->Settings().serverPort = server.LoginPort();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        engine->Login(0);
        // After 10 seconds without a signal the run is marked as an error, but the elapsed time is
        // still pushed below.
        if (WaitForSingleObject(handler.online, 10000) != WAIT_OBJECT_0) state.SkipWithError("no sign-on");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    // With 50 iterations, p50 is element 25 of the sorted times and max_ms is the slowest one.
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(SignOn)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
