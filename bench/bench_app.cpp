// The whole program on the headless device against the loopback OSCAR
// server, the account's list holding 1,000 contacts in 10 groups.
// BM_StartToSignedInList: from constructing the application state to the
// signed-in list drawn with every contact (goal: under 300 ms).
// BM_MemoryWithTenChats: after that, 10 conversations opened (each with a
// few messages and smilies); reports the resident memory as the counter
// rss_mb (goal: under 64 MB).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CApplication.h"
#include "app/CConversationWindows.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tests/support/oscar/OscarWire.h"

namespace {

namespace fs = std::filesystem;

// The list's size: contact i goes to group 1 + i % 10, so each of the 10 groups holds 100
// contacts.
constexpr int kContacts = 1000;
constexpr int kGroups = 10;

// A program folder of its own (the built one's data folders linked in), so
// the benchmark's settings and history never land in the real one.
class Home {
public:
    Home() {
        std::string pattern = (fs::temp_directory_path() / "zavo-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place; if it fails, m_path stays empty and ZAVO_HOME is not
        // changed.
        if (!mkdtemp(pattern.data())) return;
        m_path = pattern;
        for (const char* data : {"Li", "Smilies", "StatusPictures", "Sounds", "fonts", "Snacwire"}) {
            std::error_code ignored;
            fs::create_directory_symlink(fs::path(ZAVO_PROGRAM_DIR) / data, m_path / data, ignored);
        }
        setenv("ZAVO_HOME", m_path.c_str(), 1);
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Each run starts without a settings file or history.
    void Clean() {
        std::error_code ignored;
        fs::remove(m_path / "zavo_pda.zavo", ignored);
        fs::remove_all(m_path / "History", ignored);
    }

private:
    fs::path m_path;
};

// Builds the server list: all 10 group items first, each carrying TLV 0x00C8 with the 2-byte ids
// of its members, then the 1,000 contacts numbered from 300000 with ids from 100 and the nick in
// TLV 0x0131.
std::vector<oscar::SsiItem> LargeList() {
    std::vector<oscar::SsiItem> items;
    std::vector<std::vector<uint16_t>> members(kGroups);
    std::vector<oscar::SsiItem> contacts;
    for (int i = 0; i < kContacts; ++i) {
        uint16_t group = uint16_t(1 + i % kGroups), id = uint16_t(100 + i);
        members[size_t(group - 1)].push_back(id);
        // 7919 shares no factor with 1000, so i * 7919 % 1000 hits every value once. Names are all
        // distinct but out of id order: i = 1 gives Contact 919, i = 2 gives Contact 838.
        std::string nick = "Contact " + std::to_string((i * 7919) % kContacts);
        contacts.push_back({std::to_string(300000 + i), group, id, 0, oscar::Writer().Tlv(0x0131, nick).Get()});
    }
    for (int g = 0; g < kGroups; ++g) {
        oscar::Writer ids;
        for (uint16_t id : members[size_t(g)]) ids.U16(id);
        items.push_back({"Group " + std::to_string(g), uint16_t(g + 1), 0, 1, oscar::Writer().Tlv(0x00C8, ids.Get()).Get()});
    }
    items.insert(items.end(), contacts.begin(), contacts.end());
    return items;
}

bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 30000) {
    return DeviceWaitUntil(condition, DWORD(milliseconds));
}

// Only rows of kind Contact count, so group rows do not count toward the 1,000 that start-up waits
// for.
int ContactRows(CApplication& application) {
    int contacts = 0;
    for (const auto& row : application.ContactList().GetRows())
        contacts += row.kind == CContactListCtrl::RowKind::Contact;
    return contacts;
}

struct Program {
    Home home;
    oscar::TestServer server;
    std::unique_ptr<CApplication> application;

    // The account and its list are put on the server once, and every Start signs in against the
    // same data.
    Program() {
        server.AddAccount("111111", "secret");
        server.SetServerItems("111111", LargeList(), 200);
    }
    ~Program() { Stop(); }
    // Start-up to the drawn, signed-in list; false when it never got there.
    bool Start() {
        // Timing includes constructing and initializing the application, not only the sign-in.
        application = std::make_unique<CApplication>(&CConversationWindows::Make);
        if (!application->InitInstance(SW_SHOW)) return false;
        application->Protocol().EditSettings([&](CICQSettings& account) {
            account.uin = CString(u"111111");
            account.password = CString(u"secret");
            account.serverHost = CString(u"127.0.0.1");
            account.serverPort = server.LoginPort();
        });
        application->Protocol().Login(0);
        // Both must hold: the session state reads 2 and all 1,000 contact rows are present; a
        // timeout leaves `listed` false.
        bool listed = WaitUntil([&] {
            return application->Protocol().GetSessionState() == 2 && ContactRows(*application) == kContacts;
        });
        DeviceRunUntilIdle();  // painted
        return listed;
    }
    void Stop() {
        // Does nothing when no application is running, so the destructor may call it after an
        // explicit Stop.
        if (!application) return;
        application->Protocol().Logoff();
        // The close is posted before Run, so the loop Run enters finds a close already waiting.
        PostMessageW(application->GetMainWindow(), WM_CLOSE, 0, 0);
        application->Run();
        application.reset();
        // The application is destroyed before the device is reset and the files removed, so the
        // next Start begins with no window, settings file or history.
        DeviceReset();
        home.Clean();
    }
};

void BM_StartToSignedInList(benchmark::State& state) {
    Program program;
    std::vector<double> times;
    // Each iteration also times one full start on its own clock, and Stop runs with timing paused
    // so only start-up counts.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!program.Start()) state.SkipWithError("the list never showed its contacts");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        program.Stop();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    // With the fixed 10 iterations, p50 is times[5], the sixth fastest, and max is the slowest.
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_StartToSignedInList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    // The second field of /proc/self/statm is the resident size in pages: 10,000 pages of 4,096
    // bytes give about 39 MB. The result is 0 when the file is unreadable.
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Leaves each opened chat by its Back key: the conversation stays open.
void LeaveChat(HWND chat, void*) { PostMessageW(chat, WM_COMMAND, CChatWindow::kBackCommand, 0); }

void BM_MemoryWithTenChats(benchmark::State& state) {
    Program program;
    for (auto _ : state) {
        if (!program.Start()) {
            state.SkipWithError("the list never showed its contacts");
            break;
        }
        auto& windows = static_cast<CConversationWindows&>(program.application->Windows());
        std::vector<CCLItem*> contacts;
        // The first 10 contact rows in list order are the ones opened.
        for (const auto& row : program.application->ContactList().GetRows())
            if (row.kind == CContactListCtrl::RowKind::Contact && contacts.size() < 10)
                contacts.push_back(static_cast<CCLItem*>(row.entry));
        // While the chats open, the hook posts each chat's Back command; it is removed once all 10
        // are opened.
        DeviceSetModalIdleHook(LeaveChat, nullptr);
        for (CCLItem* contact : contacts) {
            // Messages are added before each chat opens, so every window holds text with smilies
            // when memory is read.
            windows.ChatWindow().AddIncoming(contact, 0, CString(u"Hello :-) how are you? *THUMBS UP*"));
            windows.ChatWindow().AddOutgoing(contact, 0, CString(u"Fine ;-) Привет O:-) see you :-D"));
            program.application->OnOpenChat(contact);
        }
        DeviceSetModalIdleHook(nullptr, nullptr);
        // Memory is read only after pending messages are handled, so the resident size includes
        // every opened window.
        DeviceRunUntilIdle();
        if (windows.GetConversations().size() != contacts.size()) state.SkipWithError("a chat did not stay open");
        state.counters["rss_mb"] = ResidentMegabytes();
        state.counters["chats"] = double(windows.GetConversations().size());
        state.PauseTiming();
        program.Stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoryWithTenChats)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
