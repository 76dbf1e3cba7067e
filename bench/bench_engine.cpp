// The engine on the loopback test server: (a) an incoming message from the
// server's write to OnReceivMessage on the program's loop; (b) a sign-on
// with a 1,000-contact list followed by 1,000 presence notices, until the
// last OnContactLogin arrives; (c) 500 contacts added one after another,
// each from AddContact to its OnContactAdd after the server's acknowledgement;
// (d) finding a contact by identifier in lists from 1,000 to 128,000 entries
// (the time per lookup should not grow with the list).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "snacwire/CSnacwire.h"
#include "tests/support/QuietEventHandler.h"
#include "tests/support/oscar/OscarTestServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using oscar::Bytes;
using oscar::Writer;

// Handler for all four engine benchmarks: each event is auto-reset and starts unsignalled, so
// every wait consumes one signal and a second wait needs a second callback.
class Counter final : public QuietEventHandler {
public:
    HANDLE online = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE received = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE allOnline = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE added = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Counts OnContactLogin calls for the current sign-on; a fresh Counter is built per iteration
    // where the count must restart at zero.
    std::atomic<int> contactsOnline{0};
    // Target for contactsOnline; allOnline is set only on the call that makes the count equal this
    // value, so later calls do not signal it again.
    int expectedOnline = 0;
    // Written by OnReceivMessage just before it sets received, and read by the benchmark only
    // after that wait succeeds.
    Clock::time_point receivedAt;
    ~Counter() {
        CloseHandle(online);
        CloseHandle(received);
        CloseHandle(allOnline);
        CloseHandle(added);
    }
    void OnContactAdd(CCLItem*) override { SetEvent(added); }
    void OnLogin(int result) override {
        // Only a zero result signals online; any other result leaves the caller's wait to run into
        // its timeout.
        if (result == 0) SetEvent(online);
    }
    void OnContactLogin(CCLItem*) override {
        if (++contactsOnline == expectedOnline) SetEvent(allOnline);
    }
    void OnReceivMessage(CCLItem*, int, CString) override {
        receivedAt = Clock::now();
        SetEvent(received);
    }
};

// Builds an engine that reports to handler and posts to program's message queue, with settings
// that sign on as the account the test server knows, at the server's login port.
std::unique_ptr<CSnacwire> Engine(Counter& handler, CMessageLoop& program, CAppContext& context,
                                  oscar::TestServer& server) {
    auto engine = std::make_unique<CSnacwire>(&handler, program.GetMessageQueue(), &context);
    engine->EditSettings([&](CICQSettings& settings) {
        settings.uin = CString(u"111111");
        settings.password = CString(u"secret");
        settings.serverHost = CString(u"127.0.0.1");
        settings.serverPort = server.LoginPort();
    });
    return engine;
}

void MessageToEvent(benchmark::State& state) {
    oscar::TestServer server;
    server.AddAccount("111111", "secret");
    CMessageLoop program;
    Counter handler;
    CAppContext context;
    auto engine = Engine(handler, program, context, server);
    engine->Login(0);
    // Waits up to ten seconds for OnLogin(0) before the timed loop starts, so sign-on is never
    // part of the measured time.
    if (WaitForSingleObject(handler.online, 10000) != WAIT_OBJECT_0) state.SkipWithError("no sign-on");
    Writer fragment;
    // The value 4 + 5 equals the byte count of what follows it: two 16-bit zeros (4 bytes) and the
    // five letters of "hello".
    fragment.U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(4 + 5).U16(0).U16(0).Text("hello");
    Bytes message = Writer().Tlv(0x0002, fragment.Get()).Get();
    std::vector<double> latencies;
    for (auto _ : state) {
        Clock::time_point sent = Clock::now();
        // The same message bytes are sent on every iteration.
        server.SendMessage("111111", "222222", 1, message);
        if (WaitForSingleObject(handler.received, 10000) != WAIT_OBJECT_0) state.SkipWithError("no message");
        // Latency runs from just before the server's write to the timestamp taken inside the
        // callback, not to the moment this thread wakes.
        double seconds = std::chrono::duration<double>(handler.receivedAt - sent).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
    }
    std::sort(latencies.begin(), latencies.end());
    // With the 200 fixed iterations the median is element 100 and the 99th percentile element 200
    // * 99 / 100 = 198 of the sorted list.
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(MessageToEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void ThousandContactsOnline(benchmark::State& state) {
    constexpr int kContacts = 1000;
    oscar::TestServer server;
    server.AddAccount("111111", "secret");
    // In parts, as servers send a long list: one frame must fit the client's buffer.
    std::vector<Bytes> parts;
    std::vector<std::string> ids;
    // Splits the 1,000 contacts into four parts of 250; part 0 also carries the group record, so
    // the next line writes 250 + 1 = 251 items for it and 250 for the others.
    for (int part = 0; part < 4; ++part) {
        Writer list;
        int first = part * kContacts / 4, last = (part + 1) * kContacts / 4;
        list.U8(0).U16(uint16_t(last - first + (part == 0)));
        if (part == 0) list.U16(7).Text("General").U16(1).U16(0).U16(1).U16(0);
        for (int i = first; i < last; ++i) {
            // Identifiers run from 300000 to 300999; ids keeps them in order for the responder
            // below.
            ids.push_back(std::to_string(300000 + i));
            list.U16(uint16_t(ids.back().size())).Text(ids.back()).U16(1).U16(uint16_t(10 + i)).U16(0).U16(0);
        }
        parts.push_back(list.U32(0).Get());
    }
    server.SetServerList("111111", parts);
    // Notices the server sends once the client is ready.
    server.SetResponder(0x0001, 0x0002, [&ids](oscar::Connection& c, const oscar::Snac&) {
        for (const std::string& id : ids) {
            Writer notice;
            notice.U8(uint8_t(id.size())).Text(id).U16(0).U16(2).Tlv16(0x0001, 0x0050).Tlv32(0x0006, 0x00000001);
            c.SendSnac(0x0003, 0x000B, 0, 0, notice.Get());
        }
    });
    CMessageLoop program;
    CAppContext context;
    std::vector<double> times;
    for (auto _ : state) {
        // A fresh handler per iteration resets contactsOnline and the events; program and context
        // are shared across iterations.
        Counter handler;
        handler.expectedOnline = kContacts;
        auto engine = Engine(handler, program, context, server);
        Clock::time_point start = Clock::now();
        engine->Login(0);
        // If not all 1,000 notices arrive within 30 seconds the run is marked failed and the loop
        // ends.
        if (WaitForSingleObject(handler.allOnline, 30000) != WAIT_OBJECT_0) {
            state.SkipWithError("not all online");
            break;
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        state.PauseTiming();
        // The engine is destroyed while timing is paused, after the iteration time has already
        // been set by hand.
        engine.reset();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    // With 10 iterations the median is element 5 of the sorted times.
    state.counters["p50_ms"] = times[times.size() / 2];
}
BENCHMARK(ThousandContactsOnline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void AddContactsOneByOne(benchmark::State& state) {
    oscar::TestServer server;
    server.AddAccount("111111", "secret");
    // The account starts with one group item named "General", which AddContact below names as the
    // target.
    oscar::SsiItem general{"General", 1, 0, 1, Writer().Tlv(0x00C8, Bytes()).Get()};
    server.SetServerItems("111111", {general});
    CMessageLoop program;
    Counter handler;
    CAppContext context;
    auto engine = Engine(handler, program, context, server);
    engine->Login(0);
    if (WaitForSingleObject(handler.online, 10000) != WAIT_OBJECT_0) state.SkipWithError("no sign-on");
    // Polls every 5 ms, for at most 1,000 tries (about five seconds), until GetSessionState()
    // returns 2.
    for (int i = 0; i < 1000 && engine->GetSessionState() != 2; ++i) Sleep(5);
    std::vector<double> latencies;
    int next = 0;
    for (auto _ : state) {
        // Each iteration adds a new identifier, 400000, 400001 and so on, so no contact is added
        // twice.
        std::string id = std::to_string(400000 + next++);
        Clock::time_point start = Clock::now();
        // The identifier is built from its bytes with code page 1252; if AddContact returns false
        // the wait is skipped and the run fails at once.
        if (!engine->AddContact(CString(id.c_str(), int(id.size()), 1252), CString(u"General"), CString(), 0) ||
            WaitForSingleObject(handler.added, 10000) != WAIT_OBJECT_0) {
            state.SkipWithError("contact not added");
            break;
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
    }
    // An early failure leaves no samples, and indexing an empty vector below would be out of
    // range.
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    // With 500 samples the 99th percentile is element 500 * 99 / 100 = 495.
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(AddContactsOneByOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// `count` contacts spread over ten groups and the temporary items, with
// their identifiers.
struct BigList {
    // Builds ten groups with identifiers 1 to 10, then puts odd-numbered contacts in the temporary
    // items and even-numbered ones round-robin across the groups; for 1,000 contacts that is 500
    // temporary and 50 in each group.
    explicit BigList(int count) {
        for (int g = 0; g < 10; ++g)
            list.push_back(new CICQCLGroup(nullptr, CString(u"Group"), WORD(g + 1), CTLVCol()));
        auto group = list.begin();
        for (int i = 0; i < count; ++i) {
            std::string id = std::to_string(100000 + i);
            // ids holds every identifier in creation order, so index i matches the contact made
            // with the number i.
            ids.emplace_back(id.c_str(), int(id.size()), 1252);
            auto* item = new CICQCLItem(nullptr, ids.back(), DWORD(i), CTLVCol(), 1);
            if (i % 2) {
                list.AddTemporary(item);
            } else {
                list.AddToGroup(static_cast<CICQCLGroup*>(*group), item);
                // Wraps back to the first group after the tenth, relying on the list's iteration
                // covering just the groups.
                if (++group == list.end()) group = list.begin();
            }
        }
    }
    CICQContactList list;
    std::vector<CString> ids;
};

void FindContactByIdentifier(benchmark::State& state) {
    BigList big(int(state.range(0)));
    size_t next = 0;
    for (auto _ : state) {
        // Only the lookup is timed; DoNotOptimize keeps the result from being discarded.
        benchmark::DoNotOptimize(big.list.FindItem(big.ids[next]));
        // Steps by 7919, a prime that divides none of the sizes from 1,000 to 64,000, so the walk
        // reaches every identifier before repeating and never in list order.
        next = (next + 7919) % big.ids.size();
    }
    state.SetComplexityN(state.range(0));
}
// Sizes 1000, 4000, 16000 and 64000; the constant-time fit checks that lookup cost stays flat.
BENCHMARK(FindContactByIdentifier)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::o1);

// The same lookups as a walk through the groups and temporary items (how
// the engine found contacts before it kept the index), for comparison.
void FindContactByWalkingTheLists(benchmark::State& state) {
    BigList big(int(state.range(0)));
    size_t next = 0;
    for (auto _ : state) {
        CICQCLItem* found = nullptr;
        const CString& id = big.ids[next];
        // ForEachContact has no early exit, so every grouped contact is visited even after a
        // match; !found keeps the first one.
        big.list.ForEachContact([&](CICQCLItem* item) {
            if (!found && item->id == id) found = item;
        });
        // Temporary items are scanned only when no group held the identifier, and that scan stops
        // at the first match.
        if (!found)
            for (CCLItem* item : big.list.m_tempItems)
                if (static_cast<CICQCLItem*>(item)->id == id) {
                    found = static_cast<CICQCLItem*>(item);
                    break;
                }
        benchmark::DoNotOptimize(found);
        next = (next + 7919) % big.ids.size();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FindContactByWalkingTheLists)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
