// The message history's file layer.
//
// BM_Append10000: 10,000 messages appended one by one to a new history.
// Each append flushes twice (the record, then the counters that commit it),
// so on a real disk the flushes dominate; the folder lives in memory
// (/dev/shm) to time the file layer itself, and BM_AppendFlushedToDisk
// shows what 100 appends cost on the disk under /tmp.
// BM_Read10000: open a 10,000-message history and read every record.
// Goal: under 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CHistory.h"
#include "tests/support/TempFolder.h"

namespace {

std::unique_ptr<TempFolder> MakeFolder(bool inMemory) {
    std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    if (inMemory && ::access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
    auto folder = std::make_unique<TempFolder>();
    if (previous.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", previous.c_str(), 1);
    return folder;
}

CString Folder(const TempFolder& folder) { return CString(folder.PlatformPath().c_str()) + CString(u"\\"); }

CString Text(int i) {
    std::u16string text = u"Сообщение номер " + std::u16string(1, char16_t(u'0' + i % 10)) +
                          u": a line of ordinary length, as people write them.";
    return CString(text.c_str());
}

void Append(benchmark::State& state, bool inMemory, int count) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = MakeFolder(inMemory);
        CHistory history(Folder(*folder));
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            if (history.Append(CString(u"123456"), CString(u"Anna"), CHistory::Direction(i % 2), DWORD(i), Text(i)) !=
                CHistory::kDone)
                state.SkipWithError("append failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Append10000(benchmark::State& state) { Append(state, true, 10000); }
BENCHMARK(BM_Append10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AppendFlushedToDisk(benchmark::State& state) { Append(state, false, 100); }
BENCHMARK(BM_AppendFlushedToDisk)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Read10000(benchmark::State& state) {
    auto folder = MakeFolder(true);
    CHistory history(Folder(*folder));
    for (int i = 0; i < 10000; ++i)
        history.Append(CString(u"123456"), CString(u"Anna"), CHistory::Direction(i % 2), DWORD(i), Text(i));
    for (auto _ : state) {
        std::vector<HistoryRecord> records;
        if (history.ReadRecords(CString(u"123456"), records) != CHistory::kDone || records.size() != 10000)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_Read10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
