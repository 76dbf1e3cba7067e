// Post-to-delivery latency of the message loop: a message is posted from
// the benchmark thread and timed until the loop's thread runs OnMessage.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "core/CMessageLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

class Stamp : public CMessageClient {
public:
    std::atomic<Clock::rep> deliveredAt{0};

protected:
    void OnMessage(DWORD, void*) override { deliveredAt.store(Clock::now().time_since_epoch().count()); }
};

// Each iteration posts one message and waits for its delivery; the
// counters give the median and the 99th percentile of all of them.
void PostToDelivery(benchmark::State& state) {
    CMessageLoop loop;
    Stamp stamp;
    std::vector<double> latencies;
    for (auto _ : state) {
        stamp.deliveredAt = 0;
        Clock::time_point posted = Clock::now();
        loop.GetMessageQueue()->AddMessage(&stamp, 1, nullptr);
        Clock::rep delivered;
        while ((delivered = stamp.deliveredAt.load()) == 0) {
        }
        double seconds = std::chrono::duration<double>(Clock::time_point(Clock::duration(delivered)) - posted).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(PostToDelivery)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Throughput: a burst of messages drained back to back.
void Burst(benchmark::State& state) {
    CMessageLoop loop;
    class Counter : public CMessageClient {
    public:
        std::atomic<long> count{0};

    protected:
        void OnMessage(DWORD, void*) override { ++count; }
    } counter;
    const long burst = state.range(0);
    for (auto _ : state) {
        counter.count = 0;
        for (long i = 0; i < burst; ++i) loop.GetMessageQueue()->AddMessage(&counter, 1, nullptr);
        while (counter.count.load() < burst) {
        }
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(Burst)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
