// The sign-on against the loopback server: the packets in order, the
// program's events, failures with their codes and the injected faults.
#include <algorithm>
#include <set>
#include <thread>

#include "tests/engine/EngineFixture.h"
#include "platform/ui/Device.h"
#include "tests/support/FakeProxy.h"
#include "tests/support/Hex.h"

using oscar::RecordedFrame;

namespace {

std::string Describe(const RecordedFrame& f) {
    char text[32];
    if (f.snac)
        std::snprintf(text, sizeof text, "%x/%x", f.snac->family, f.snac->subtype);
    else
        std::snprintf(text, sizeof text, "ch%d", f.frame.channel);
    return (f.login ? "L " : "S ") + std::string(text);
}

}  // namespace

// Signs in with status 0x0100 and checks the whole packet exchange on both connections, the
// frame-number sequence, the status payload and the order of the program's events.
TEST_F(EngineTest, FullSignOnSendsThePacketsInOrderAndReportsOnline) {
    SignIn(0x0100);
    // The third 15/2 is the last packet expected, so once it is recorded every earlier frame is in
    // the server's record too.
    ASSERT_TRUE(WaitForSnacCount(0x0015, 0x0002, 3));  // deleting the (no) offline messages comes last

    // Each listener records its own connection's frames in order; the login
    // connection's last frame may be recorded after the session's first.
    std::vector<RecordedFrame> frames = server.Frames();
    // Moves the login connection's frames ahead of the session's while keeping each group's own
    // order; without it the login's goodbye could land after the session's cookie and the
    // comparison would fail at random.
    std::stable_partition(frames.begin(), frames.end(), [](const RecordedFrame& f) { return f.login; });
    std::vector<std::string> sent;
    for (const RecordedFrame& f : frames) sent.push_back(Describe(f));
    std::vector<std::string> expected = {
        "L ch1",                                                      // identification
        "L ch4",                                                      // goodbye to the login server
        "S ch1",                                                      // cookie
        "S 1/17", "S 1/6", "S 1/8",                                   // versions, rates, rate ack
        "S 1/e", "S 13/2", "S 13/4", "S 2/2", "S 3/2", "S 4/4", "S 9/2",  // the seven first requests
        "S 3/4",                                                      // buddy list (empty)
        "S 2/4", "S 4/2", "S 4/2", "S 4/2", "S 1/1e", "S 1/2",        // final sequence
        "S 13/7", "S 1/11",
        "S 15/2", "S 15/2", "S 2/4",                                  // once online: details, offline messages, capabilities
        "S 15/2",                                                     // and, at the end of the offline messages, their deletion
    };
    // Each entry comes from Describe, e.g. family 0x13 subtype 2 on the session becomes "S 13/2"
    // and a login frame on channel 4 becomes "L ch4".
    EXPECT_EQ(sent, expected);

    // Frame numbers run on from one connection to the next without a gap.
    for (size_t i = 1; i < frames.size(); ++i) {
        uint16_t previous = frames[i - 1].frame.sequence;
        // Numbers wrap from 0x8000 to 0 rather than to 0x8001, so 0x7FFF, 0x8000, 0 is a valid run
        // across the partitioned frames.
        EXPECT_EQ(frames[i].frame.sequence, previous == 0x8000 ? 0 : previous + 1) << "frame " << i;
    }

    // The status requested before signing in is the one sent.
    auto status = ClientSnacs(0x0001, 0x001E);
    ASSERT_EQ(status.size(), 1u);
    // Only the payload's first eight bytes are compared, so bytes after them may differ without
    // failing the test.
    EXPECT_EQ(ToHex(std::vector<uint8_t>(status[0].snac->payload.begin(), status[0].snac->payload.begin() + 8)),
              "00 06 00 04 10 00 00 01");

    std::vector<std::string> names = events.Names();
    // The menu is refreshed before anything else when signing in, and again right after OnLogin.
    EXPECT_EQ(names.front(), "OnMenuChanged");
    auto login = std::find(names.begin(), names.end(), "OnLogin");
    ASSERT_NE(login, names.end());
    EXPECT_EQ(*(login + 1), "OnMenuChanged");
    // Stage 8 is the value GetLoginStage reports once the full sequence above has finished.
    EXPECT_EQ(engine->GetLoginStage(), 8);
}

// Each case answers the login with a forced error or a wrong password and checks the error box,
// the code given to OnLogin and that the session state is back to 0.
TEST_F(EngineTest, RefusedPasswordsShowTheServersReasonAndReportItsCode) {
    struct Case {
        // Any value from -1 up is handed to the server as the error to force; -2 forces nothing
        // and relies on the wrong password instead.
        int forced;  // -2: check the password (wrong on purpose)
        const char16_t* text;
        // For the forced codes the reported result is the code itself: 0x001F gives 31 and 0x0004
        // gives 4.
        int result;
    } cases[] = {
        {-2, u"Mismatch UIN or password, re-enter", 5},
        {0x001F, u"", 31},
        {0x0004, u"Incorrect UIN or password, re-enter", 4},
        {-1, u"", kLoginReplyUnreadable},  // neither a cookie nor a code: never read as success
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Clears the boxes recorded by the previous case, so the count of one below belongs to
        // this case alone.
        DeviceReset();
        events.Clear();
        if (c.forced >= -1) server.ForceLoginError(c.forced);
        MakeEngine();
        if (c.forced == -2) engine->EditSettings([&](CICQSettings& s) { s.password = CString(u"wrong"); });
        // Queued before Login so the error box is answered as soon as it is shown and the login
        // can finish.
        DeviceQueueMessageBoxAnswer(IDOK);
        engine->Login(0);
        ASSERT_TRUE(events.WaitForLogin(c.result));
        auto boxes = DeviceShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].type, MB_ICONERROR | MB_TOPMOST);
        EXPECT_EQ(engine->GetSessionState(), 0);
        // Destroys the engine before the next case builds a new one with a different forced error.
        engine.reset();
    }
}

// With an empty password the engine shows a box, leaves the session state at 0 and never connects.
TEST_F(EngineTest, EmptyAccountAsksForItAndSendsNothing) {
    MakeEngine();
    engine->EditSettings([&](CICQSettings& s) { s.password = CString(); });
    DeviceQueueMessageBoxAnswer(IDOK);
    engine->Login(0);
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnMenuChanged"; }));
    // Polls for at most 200 × 5 ms, about one second, for the box to appear.
    for (int i = 0; i < 200 && DeviceShownMessageBoxes().empty(); ++i) Sleep(5);
    EXPECT_EQ(DeviceShownMessageBoxes().size(), 1u);
    EXPECT_EQ(engine->GetSessionState(), 0);
    // Gives a connection attempt time to reach the server before the count of accepted connections
    // is checked.
    Sleep(50);
    EXPECT_EQ(server.Accepted(), 0);
}

TEST_F(EngineTest, ConnectionRefusedIsReportedWithItsCode) {
    MakeEngine();
    // Port 1 on the loopback has no listener, so the connect fails straight away.
    engine->EditSettings([](CICQSettings& s) { s.serverPort = 1; });  // nothing listens there
    engine->Login(0);
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogin" && e.value != 0; }));
    // Every OnLogin recorded must carry the refusal, not just the nonzero one waited for.
    for (const Event& e : events.Events()) {
        if (e.name == "OnLogin") {
            // 10061 is the Winsock connection-refused error code.
            EXPECT_EQ(e.value, 10061);  // connection refused
        }
    }
    EXPECT_EQ(engine->GetSessionState(), 0);
}

// Three server-list reply packets are fed to the sign-on, and the test checks which groups and
// contacts are kept, the visibility setting and which contacts are registered for presence.
TEST_F(EngineTest, ServerListInThreePartsIsLoadedBeforeTheFinalSequence) {
    using oscar::Writer;
    // Builds one list record: name length, name, group id, item id, type, length of the TLV block,
    // then the TLVs.
    auto record = [](const std::string& name, uint16_t group, uint16_t item, uint16_t type, oscar::Bytes tlvs = {}) {
        return Writer().U16(uint16_t(name.size())).Text(name).U16(group).U16(item).U16(type).U16(uint16_t(tlvs.size())).Raw(tlvs).Get();
    };
    // Builds one reply packet: a zero byte, the record count, the records, then a 32-bit time;
    // only the third packet below has a nonzero time.
    auto part = [](std::vector<oscar::Bytes> records, uint32_t time) {
        Writer w;
        w.U8(0).U16(uint16_t(records.size()));
        for (auto& r : records) w.Raw(r);
        return w.U32(time).Get();
    };
    server.SetServerList(kUin, {
        part({record("Friends", 1, 0, 1), record("222222", 1, 10, 0)}, 0),
        part({record("Work", 2, 0, 1), record("Some Body", 2, 11, 0), record("333333", 2, 12, 0, Writer().Tlv(0x0066, oscar::Bytes{}).Get())}, 0),
        part({record("444444", 9, 13, 0), record("", 0, 14, 4, Writer().Tlv(0x00CA, oscar::Bytes{3}).Get()), record("Nobody", 0, 0, 1)}, 1234),
    });
    SignIn();
    const CContactList& list = engine->GetContactList();
    // Only Friends and Work become groups; the type-1 record with group 0 ("Nobody") adds none.
    ASSERT_EQ(list.size(), 2u);
    std::vector<std::u16string> ids;
    for (CCLGroup* group : list)
        for (CCLItem* item : *group) ids.push_back(std::u16string(static_cast<const WCHAR*>(item->GetID())));
    // "Some Body" is listed as "somebody", with the space removed and lower-cased.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"222222", u"somebody", u"333333"}));  // 444444's group is unknown
    // Visibility 3 is the byte in TLV 0x00CA of the type-4 record in the third packet.
    EXPECT_EQ(engine->GetVisibility(), 3);

    // Registered for presence: everybody loaded but the one awaiting authorization.
    auto buddies = ClientSnacs(0x0003, 0x0004);
    ASSERT_EQ(buddies.size(), 3u);  // one per reply packet
    std::string registered;
    for (auto& b : buddies) registered += oscar::ToString(b.snac->payload);
    // Names are sent with a one-byte length before each; 333333 is absent, and since there are
    // three packets but only two names, one of them carries no bytes.
    EXPECT_EQ(registered, std::string("\x06") + "222222" + "\x08" + "somebody");
}

TEST_F(EngineTest, FramesSplitAtEveryByteStillSignOn) {
    // The server writes every frame one byte at a time, so the client must join partial reads into
    // whole frames; SignIn asserts the sign-on still succeeds.
    server.SplitWrites(true);
    SignIn();
}

TEST_F(EngineTest, AServerThatStopsAnsweringEndsTheSignOnAfterTheTimeOut) {
    // The server stops answering once the client has sent 1/6, partway through the session setup.
    server.StallWhen([](const RecordedFrame& f) { return f.snac && f.snac->family == 1 && f.snac->subtype == 6; });
    MakeEngine();
    // A short sign-on timeout keeps the test from waiting for the engine's usual limit.
    engine->SetSignOnTimeout(300);
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(kLoginTimedOut));
    EXPECT_EQ(engine->GetSessionState(), 0);
    // A timed-out sign-on sets the login stage back to 0 as well as the session state.
    EXPECT_EQ(engine->GetLoginStage(), 0);
}

TEST_F(EngineTest, ADroppedSessionReportsMinusOne) {
    // The server closes the session connection when 1/6 arrives instead of answering it.
    server.DropWhen([](const RecordedFrame& f) { return f.snac && f.snac->family == 1 && f.snac->subtype == 6; });
    MakeEngine();
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(kLoginSessionClosed));
    EXPECT_EQ(engine->GetSessionState(), 0);
}

TEST_F(EngineTest, GarbageOnTheSessionDropsItInsteadOfHanging) {
    SignIn();
    // Bytes that do not form a valid frame header must end the session with kLoginStreamBroken
    // rather than leave the reader waiting for more.
    server.Session(kUin)->SendRaw({'n', 'o', 't', ' ', 'a', ' ', 'f', 'r', 'a', 'm', 'e'});
    ASSERT_TRUE(events.WaitForLogin(kLoginStreamBroken));
    EXPECT_EQ(engine->GetSessionState(), 0);
}

TEST_F(EngineTest, CloseFrameForASecondLoginWarnsSaysGoodbyeAndLogsOff) {
    SignIn();
    events.Clear();
    DeviceQueueMessageBoxAnswer(IDOK);
    // A server channel-4 frame carrying TLV 9 with value 1; the client must show one box, send its
    // own channel-4 frame on the session connection and log off.
    server.Session(kUin)->SendFrame(4, oscar::Writer().Tlv16(0x0009, 0x0001).Get());
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogoff"; }));
    ASSERT_TRUE(server.WaitForFrame([](const RecordedFrame& f) { return !f.login && f.frame.channel == 4; }));
    EXPECT_EQ(DeviceShownMessageBoxes().size(), 1u);
    EXPECT_EQ(engine->GetSessionState(), 0);
    // The connection's close that follows reports nothing more.
    Sleep(100);
    for (const Event& e : events.Events()) {
        EXPECT_NE(e.name, "OnLogin");
    }
}

TEST_F(EngineTest, ServerPauseLogsOffAndSignsOnAgainWithTheSameStatus) {
    SignIn(0x0200);
    events.Clear();
    DeviceQueueMessageBoxAnswer(IDOK);
    // A server-sent 1/0x0B makes the client log off and then sign on again by itself.
    server.Session(kUin)->SendSnac(0x0001, 0x000B, 0, 0, {});
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogoff"; }));
    ASSERT_TRUE(events.WaitForLogin(0));
    EXPECT_EQ(engine->GetOwnStatus(), 0x0200);
    // Each sign-on opens a login and a session connection, so two sign-ons make four.
    EXPECT_EQ(server.Accepted(), 4);  // login and session, twice
}

TEST_F(EngineTest, StatusChangesWhileOnlineAreSentOnceAndEqualOnesNotAtAll) {
    SignIn();
    size_t before = ClientSnacs(0x0001, 0x001E).size();
    // Login with a new status while online sends a single 1/0x1E instead of signing on again.
    engine->Login(0x0100);
    ASSERT_TRUE(WaitForSnacCount(0x0001, 0x001E, before + 1));
    // Repeating the current status sends nothing; the 100 ms wait gives a stray packet time to
    // arrive before the count is checked.
    engine->Login(0x0100);  // the same again: nothing
    Sleep(100);
    EXPECT_EQ(ClientSnacs(0x0001, 0x001E).size(), before + 1);
    EXPECT_EQ(engine->GetOwnStatus(), 0x0100);
}

TEST_F(EngineTest, LogoffTwiceSecondOnlyRefreshesTheMenu) {
    SignIn();
    // Each Logoff posts OnMenuChanged last: once it is in, so is everything
    // the call posted. (Clearing the record while one of the first call's
    // events was still on its way credited it to the second.)
    size_t menus = events.Count("OnMenuChanged");
    engine->Logoff();
    ASSERT_TRUE(events.WaitForCount("OnMenuChanged", menus + 1));
    EXPECT_EQ(events.Count("OnLogoff"), 1u);
    // Marks where the second call's events start, so only those are compared below.
    size_t before = events.Events().size();
    engine->Logoff();
    ASSERT_TRUE(events.WaitForCount("OnMenuChanged", menus + 2));
    std::vector<std::string> names = events.Names();
    // Exactly one event, the menu refresh, may follow the second Logoff.
    EXPECT_EQ(std::vector<std::string>(names.begin() + long(before), names.end()),
              (std::vector<std::string>{"OnMenuChanged"}));
}

// For each proxy type the fake proxy gives its canned answers and relays to the loopback server's
// login and session ports.
TEST_F(EngineTest, SignsOnThroughEachProxyType) {
    struct Case {
        int proxyType;
        ProxyKind kind;
        std::vector<std::string> answers;
    } cases[] = {
        {kProxyHttp, ProxyKind::Http, {"HTTP/1.0 200 Connection established\r\n\r\n"}},
        {kProxySocks4, ProxyKind::Socks4, {std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8)}},
        {kProxySocks5, ProxyKind::Socks5,
         {std::string("\x05\x00", 2), std::string("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x00", 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxyType);
        events.Clear();
        // The proxy lives for one loop pass; engine.reset() below runs before its destructor, so
        // the engine drops its connections before the proxy goes away.
        FakeProxy proxy(c.kind, c.answers);
        proxy.SetRelayTargets({server.LoginPort(), server.SessionPort()});
        MakeEngine();
        engine->EditSettings([&](CICQSettings& s) {
            s.proxyType = c.proxyType;
            s.proxyHost = CString(u"127.0.0.1");
            s.proxyPort = proxy.Port();
        });
        engine->Login(0);
        ASSERT_TRUE(events.WaitForLogin(0));
        // Both the login and the session connection went through the proxy.
        EXPECT_GE(proxy.Requests().size(), 2 * c.answers.size());
        engine.reset();
    }
}

TEST_F(EngineTest, ThreadsNeverShareAFrameNumber) {
    MakeEngine();
    // 4 × 5000 = 20000 numbers, below the 0x8001 values in one cycle of 0 to 0x8000, so any repeat
    // means two threads got the same number.
    constexpr int kThreads = 4, kEach = 5000;  // fewer than one turn of the counter
    std::vector<std::vector<WORD>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes only its own vector, so recording needs no lock.
            for (int i = 0; i < kEach; ++i) taken[t].push_back(engine->GetSequence());
        });
    for (std::thread& thread : threads) thread.join();
    std::set<WORD> all;
    for (const auto& numbers : taken) {
        all.insert(numbers.begin(), numbers.end());
        for (WORD number : numbers) EXPECT_LE(number, 0x8000);
    }
    // The set drops duplicates, so its size equals the total count only if every number handed out
    // was distinct.
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}
