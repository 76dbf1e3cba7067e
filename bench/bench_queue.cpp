// Post-to-delivery latency of the message loop: a message is posted from
// the benchmark thread and timed until the loop's thread runs OnMessage.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "core/CMessageLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

class Stamp : public CMessageClient {
public:
    std::atomic<Clock::rep> deliveredAt{0};

protected:
    void OnMessage(DWORD, void*) override { deliveredAt.store(Clock::now().time_since_epoch().count()); }
};

void PostToDelivery(benchmark::State& state) {
    CMessageLoop loop;
    Stamp stamp;
    for (auto _ : state) {
        stamp.deliveredAt = 0;
        Clock::time_point posted = Clock::now();
        loop.GetMessageQueue()->AddMessage(&stamp, 1, nullptr);
        Clock::rep delivered;
        while ((delivered = stamp.deliveredAt.load()) == 0) {
        }
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::time_point(Clock::duration(delivered)) - posted).count());
    }
}
BENCHMARK(PostToDelivery)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) {
        std::vector<double> sorted(v);
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    });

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
