// The sign-on's error paths and the engine's end at awkward moments: a
// session server or proxy that refuses, a proxy whose name does not
// resolve, the server's close frames, a second Login while connecting, an
// engine destroyed while one of its boxes waits for the user, and the
// engine's lock let go while the connection manager takes its time.
#include <filesystem>
#include <functional>
#include <thread>

#include "core/CLocalizationManager.h"
#include "platform/ui/Device.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/FakeProxy.h"
#include "tests/support/TempFolder.h"

using oscar::RecordedFrame;
using oscar::Writer;

namespace {

// Loads the English strings from a program folder made for the test (the
// language library is found beside the program).
void LoadEnglish(const TempFolder& home) {
    std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li" / "English";
    std::filesystem::path folder = std::filesystem::path(home.Path()) / "Li" / "English";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built / "libEnglish.so", folder / "libEnglish.so",
                               std::filesystem::copy_options::overwrite_existing);
    CLocalizationManager::Init(CString(u"English"));
}

constexpr int kConnectionRefused = 10061;

void SignalBoxUp(HWND, void* event) { SetEvent(static_cast<HANDLE>(event)); }

// Runs `work` on a thread of its own; true when it finished within
// `milliseconds` (it is joined either way).
bool FinishesWithin(const std::function<void()>& work, DWORD milliseconds) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread thread([&] {
        work();
        SetEvent(done);
    });
    bool finished = WaitForSingleObject(done, milliseconds) == WAIT_OBJECT_0;
    thread.join();
    CloseHandle(done);
    return finished;
}

}  // namespace

TEST_F(EngineTest, SignOnFailuresReportTheirOwnCodes) {
    struct Case {
        const char* name;
        std::function<void(CICQSettings&, FakeProxy&)> setUp;
        bool otherSessionAddress;
        int result;
    } cases[] = {
        {"session server refuses", [](CICQSettings&, FakeProxy&) {}, true, kConnectionRefused},
        {"proxy refuses",
         [](CICQSettings& s, FakeProxy& proxy) {
             s.proxyType = kProxySocks4;
             s.proxyHost = CString(u"127.0.0.1");
             s.proxyPort = proxy.Port();
         },
         false, kConnectionRefused},
        {"proxy name does not resolve",
         [](CICQSettings& s, FakeProxy&) {
             s.proxyType = kProxySocks5;
             s.proxyHost = CString(u"proxy.invalid");
             s.proxyPort = 1080;
         },
         false, kLoginProxyUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.Clear();
        // A SOCKS4 proxy that turns every request down (0x5B).
        FakeProxy proxy(ProxyKind::Socks4, {std::string("\x00\x5B\x00\x00\x00\x00\x00\x00", 8)});
        server.SetSessionAddress(c.otherSessionAddress ? "127.0.0.1:1" : "");
        MakeEngine();
        engine->EditSettings([&](CICQSettings& s) { c.setUp(s, proxy); });
        engine->Login(0);
        ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogin"; }));
        std::vector<int> results;
        for (const Event& e : events.Events())
            if (e.name == "OnLogin") results.push_back(e.value);
        EXPECT_EQ(results, std::vector<int>{c.result});
        EXPECT_EQ(engine->GetSessionState(), 0);
        EXPECT_EQ(engine->GetLoginStage(), 0);
        engine.reset();
    }
    server.SetSessionAddress("");
}

TEST_F(EngineTest, CloseFramesWithOtherReasonsOrNone) {
    TempFolder home(TempFolder::Home::Set);
    LoadEnglish(home);
    struct Case {
        const char* name;
        oscar::Bytes data;
        std::u16string text;  // empty: no box
    } cases[] = {
        {"another reason", Writer().Tlv16(0x0009, 0x0002).Get(), u"The server closed the connection"},
        {"no reason", Writer().Tlv(0x0004, std::string("http://localhost/x")).Get(), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceReset();
        events.Clear();
        SignIn();
        events.Clear();
        DeviceQueueMessageBoxAnswer(IDOK);
        server.Session(kUin)->SendFrame(4, c.data);
        if (c.text.empty()) {
            // Without a reason the close frame alone changes nothing: the
            // connection's end is what is reported (-1).
            server.Session(kUin)->Close();
            ASSERT_TRUE(events.WaitForLogin(kLoginSessionClosed));
            EXPECT_TRUE(DeviceShownMessageBoxes().empty());
        } else {
            ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogoff"; }));
            ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
            EXPECT_NE(DeviceShownMessageBoxes()[0].text.find(c.text), std::u16string::npos);
            // Said goodbye before closing.
            ASSERT_TRUE(server.WaitForFrame([](const RecordedFrame& f) { return !f.login && f.frame.channel == 4; }));
        }
        EXPECT_EQ(engine->GetSessionState(), 0);
        engine.reset();
    }
    CLocalizationManager::Release();
}

TEST_F(EngineTest, LoginWhileConnectingStartsNoSecondSignIn) {
    MakeEngine();
    engine->Login(0);
    engine->Login(0);
    engine->Login(0x0100);  // a status asked for while connecting is the one announced
    ASSERT_TRUE(events.WaitForLogin(0));
    ASSERT_TRUE(server.WaitUntilReady(kUin));
    ASSERT_TRUE(WaitForDelivery(programLoop->GetMessageQueue(), 10000));
    ASSERT_TRUE(server.WaitUntilHandled());
    EXPECT_EQ(server.Accepted(), 2);  // one login, one session
    EXPECT_EQ(events.Count("OnLogin"), 1u);
    EXPECT_EQ(engine->GetOwnStatus(), 0x0100);
}

TEST_F(EngineTest, DestroyingTheEngineEndsItsOpenBoxAndDropsTheAnswer) {
    struct Case {
        const char* name;
        std::function<void()> provoke;
    } cases[] = {
        {"refused password (protocol loop)",
         [this] {
             MakeEngine();
             engine->EditSettings([](CICQSettings& s) { s.password = CString(u"wrong"); });
             engine->Login(0);
         }},
        {"no account (program loop)",
         [this] {
             MakeEngine();
             engine->EditSettings([](CICQSettings& s) { s.password = CString(); });
             engine->Login(0);
         }},
        {"server pause",
         [this] {
             SignIn();
             server.Session(kUin)->SendSnac(0x0001, 0x000B, 0, 0, {});
         }},
        {"signed in elsewhere",
         [this] {
             SignIn();
             server.Session(kUin)->SendFrame(4, Writer().Tlv16(0x0009, 0x0001).Get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceReset();
        events.Clear();
        HANDLE boxUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DeviceSetModalIdleHook(SignalBoxUp, boxUp);
        c.provoke();
        // Nobody answers: the box waits for the user (a minute, headless).
        ASSERT_EQ(WaitForSingleObject(boxUp, 10000), WAIT_OBJECT_0);
        DeviceSetModalIdleHook(nullptr, nullptr);
        size_t eventsBefore = events.Events().size();
        int accepted = server.Accepted();
        EXPECT_TRUE(FinishesWithin([this] { engine.reset(); }, 20000)) << "the destructor waited for the box";
        // The box was ended, and what would have followed its answer did
        // not happen: no result, no sign-off, no new sign-in.
        ASSERT_TRUE(WaitForDelivery(programLoop->GetMessageQueue(), 10000));
        ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
        std::vector<Event> all = events.Events();
        for (size_t i = eventsBefore; i < all.size(); ++i) {
            EXPECT_NE(all[i].name, "OnLogin");
            EXPECT_NE(all[i].name, "OnLogoff");
        }
        EXPECT_EQ(server.Accepted(), accepted);
        CloseHandle(boxUp);
    }
    // The loop that showed a box it had to end shows the next one as usual:
    // the answer queued for it is the one it gives.
    DeviceReset();
    MakeEngine();
    engine->EditSettings([](CICQSettings& s) { s.password = CString(); });
    DeviceQueueMessageBoxAnswer(IDCANCEL);
    engine->Login(0);
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnMenuChanged"; }));
    ASSERT_TRUE(WaitForDelivery(programLoop->GetMessageQueue(), 10000));
    ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
    EXPECT_EQ(DeviceShownMessageBoxes()[0].answer, IDCANCEL);
}

TEST_F(EngineTest, TheEnginesLockIsFreeWhileTheConnectionManagerWaits) {
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetDataConnectionGate(gate);
    MakeEngine();
    engine->Login(0);
    for (int i = 0; i < 2000 && GetDataConnectionWaiting() == 0; ++i) Sleep(5);
    ASSERT_EQ(GetDataConnectionWaiting(), 1u);
    // The window thread's calls answer while the link is being set up.
    EXPECT_EQ(engine->GetSessionState(), 1);
    EXPECT_EQ(engine->GetLoginStage(), 1);
    EXPECT_EQ(engine->GetSettings().serverPort, int(server.LoginPort()));
    EXPECT_EQ(GetDataConnectionWaiting(), 1u) << "the calls waited for the connection manager";
    SetEvent(gate);
    ASSERT_TRUE(events.WaitForLogin(0));
    SetDataConnectionGate(nullptr);
    CloseHandle(gate);
}

TEST_F(EngineTest, SettingsChangedWhileSignInsReadThem) {
    MakeEngine();
    std::thread editor([this] {
        for (int i = 0; i < 300; ++i)
            engine->EditSettings([i](CICQSettings& s) { s.proxyHost = CString(i % 2 ? u"a.example" : u"b.example"); });
    });
    for (int i = 0; i < 300; ++i) {
        CICQSettings copy = engine->GetSettings();
        EXPECT_EQ(copy.uin, CString(u"111111"));
    }
    engine->Login(0);
    editor.join();
    ASSERT_TRUE(events.WaitForLogin(0));
}

TEST_F(EngineTest, AWarningBelongsToTheInnermostWindowOfTheTopMostOne) {
    // The platform has no desktop window to start from: the top of the
    // windows' order is found from the main window instead.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"WarningOwnerTest";
    RegisterClassW(&windowClass);
    HWND main = CreateWindowExW(0, u"WarningOwnerTest", u"main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                nullptr, nullptr, nullptr);
    HWND top = CreateWindowExW(0, u"WarningOwnerTest", u"top", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr,
                               nullptr, nullptr, nullptr);
    HWND inner = CreateWindowExW(0, u"WarningOwnerTest", u"inner", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(main && top && inner);
    context.hMainWnd = main;
    MakeEngine();
    engine->EditSettings([](CICQSettings& s) { s.password = CString(u"wrong"); });
    DeviceQueueMessageBoxAnswer(IDOK);
    engine->Login(0);
    // The box disables its owner, a window of this thread: answer meanwhile.
    bool refused = false;
    for (int i = 0; i < 1000 && !refused; ++i) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        refused = events.WaitForLogin(5, 10);
    }
    ASSERT_TRUE(refused);
    ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
    EXPECT_EQ(DeviceShownMessageBoxes()[0].owner, inner);
    engine.reset();
    context.hMainWnd = nullptr;
    DestroyWindow(top);
    DestroyWindow(main);
}
