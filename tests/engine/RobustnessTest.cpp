// What real servers and peers do that the happy path does not: frames as
// large as the length field allows, long lists, refusals followed by a new
// sign-in, peers that stop reading, sign-off and shutdown at awkward times.
#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "platform/ui/Device.h"
#include "snacwire/resources/SnacwireIds.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Hex.h"

using oscar::Bytes;
using oscar::RecordedFrame;
using oscar::Writer;

namespace {

Bytes Record(const std::string& name, uint16_t group, uint16_t item, uint16_t type) {
    return Writer().U16(uint16_t(name.size())).Text(name).U16(group).U16(item).U16(type).U16(0).Get();
}

// `count` contacts in group 1, spread over `parts` server-list replies.
std::vector<Bytes> LargeList(int count, int parts) {
    std::vector<Bytes> replies;
    int next = 0;
    for (int part = 0; part < parts; ++part) {
        std::vector<Bytes> records;
        if (part == 0) records.push_back(Record("Everybody", 1, 0, 1));
        int end = count * (part + 1) / parts;
        for (; next < end; ++next)
            records.push_back(Record(std::to_string(100000 + next), 1, uint16_t(10 + next), 0));
        Writer w;
        w.U8(0).U16(uint16_t(records.size()));
        for (const Bytes& r : records) w.Raw(r);
        replies.push_back(w.U32(part + 1 == parts ? 1234 : 0).Get());
    }
    return replies;
}

size_t ContactCount(const CContactList& list) {
    ContactListGuard guard(list);
    size_t count = 0;
    for (CCLGroup* group : list) count += group->size();
    return count;
}

}  // namespace

TEST_F(EngineTest, AThousandContactsLoadInOnePacketAndInSeveral) {
    for (int parts : {1, 4}) {
        SCOPED_TRACE(parts);
        std::vector<Bytes> list = LargeList(1000, parts);
        if (parts == 1) {
            ASSERT_GT(list[0].size(), 8192u);  // more than the old 8 KB assembly buffer
        }
        server.SetServerList(kUin, list);
        size_t before = server.Frames().size();
        SignIn();
        EXPECT_EQ(ContactCount(engine->GetContactList()), 1000u);
        EXPECT_NE(engine->GetCLItem(CString(u"100999")), nullptr);
        // Every contact is registered for presence, in packets that fit.
        std::string registered;
        std::vector<RecordedFrame> frames = server.Frames();
        for (size_t i = before; i < frames.size(); ++i) {
            const RecordedFrame& f = frames[i];
            if (!f.snac || f.snac->family != 3 || f.snac->subtype != 4) continue;
            EXPECT_LE(f.frame.data.size(), 1024u - 6u);
            registered += oscar::ToString(f.snac->payload);
        }
        EXPECT_NE(registered.find(std::string("\x06") + "100999"), std::string::npos);
        engine.reset();
    }
}

TEST_F(EngineTest, TheLargestFrameTheLengthFieldAllowsIsRead) {
    SignIn();
    // A frame of 65,535 data bytes (an ignored family), then a message.
    Bytes huge = oscar::SnacData(0x0002, 0x0006, 0, 0, Bytes(65535 - 10, 'x'));
    server.Session(kUin)->SendFrame(2, huge);
    ASSERT_TRUE(server.SendMessage(kUin, "222222", 1,
                                   Writer().Tlv(0x0002, Writer().U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(4 + 3)
                                                             .U16(0).U16(0).Text("hey").Get()).Get()));
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"hey"; }));
    EXPECT_EQ(engine->GetSessionState(), 2);
}

TEST(CookieReply, EachParseStartsEmptyAndNeedsEachTlvOnce) {
    const Bytes good = Hex("2A 04 00 01 00 1F | 00 01 00 04 31 32 33 34 | 00 05 00 0D 31 30 2E 30 2E 30 2E 31 3A 35 31 39 30 | 00 06 00 02 C0 FF");
    // Three TLVs, but the UIN twice and no address: the earlier reply's
    // host and port must not be taken for this one's.
    const Bytes uinTwice = Hex("2A 04 00 01 00 16 | 00 01 00 04 31 32 33 34 | 00 01 00 04 31 32 33 34 | 00 06 00 02 C0 FF");
    const Bytes cookieTwice = Hex("2A 04 00 01 00 1B | 00 01 00 04 31 32 33 34 | 00 06 00 02 C0 FF | 00 06 00 02 C0 FF | 00 05 00 03 61 3A 31");
    CSRV_COOKIE reply;
    ASSERT_GT(reply.Parse(good.data(), int(good.size())), 0);
    EXPECT_EQ(reply.Parse(uinTwice.data(), int(uinTwice.size())), 0);
    EXPECT_EQ(reply.port, 0);
    EXPECT_EQ(reply.host.GetLength(), 0);
    EXPECT_EQ(reply.Parse(cookieTwice.data(), int(cookieTwice.size())), 0);
}

TEST_F(EngineTest, ASecondSignInAfterARefusalSignsOn) {
    MakeEngine();
    engine->EditSettings([&](CICQSettings& s) { s.password = CString(u"wrong"); });
    DeviceQueueMessageBoxAnswer(IDOK);
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(5));
    EXPECT_EQ(engine->GetLoginStage(), 0);
    // The refused connection is closed by the client, not left to the server.
    ASSERT_TRUE(server.WaitForFrame([](const RecordedFrame& f) { return f.login && f.frame.channel == 1; }));

    engine->EditSettings([&](CICQSettings& s) { s.password = CString(u"secret"); });
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(0));
    EXPECT_EQ(server.Accepted(), 3);  // login twice, one session
}

TEST_F(EngineTest, AnUnreadableLoginReplyThenASignInThatStalls) {
    // The first reply has neither cookie nor code; the second sign-in meets
    // a server that never answers and must still time out.
    server.ForceLoginError(-1);
    MakeEngine();
    engine->SetSignOnTimeout(300);
    DeviceQueueMessageBoxAnswer(IDOK);
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(kLoginReplyUnreadable));
    server.StallWhen([](const RecordedFrame& f) { return f.login; });
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(kLoginTimedOut));
    EXPECT_EQ(engine->GetSessionState(), 0);
    EXPECT_EQ(engine->GetLoginStage(), 0);
}

TEST_F(EngineTest, APeerThatStopsReadingGetsWholePacketsAndRefusalsPastTheQueue) {
    server.SetServerList(kUin, {Writer().U8(0).U16(2).Raw(Record("General", 1, 0, 1)).Raw(Record("222222", 1, 10, 0)).U32(0).Get()});
    SignIn();
    size_t before = server.Frames().size();
    server.Session(kUin)->PauseReading(true);
    constexpr int kMessages = 5000;
    std::vector<int> accepted;  // the numbers SendMessageW reported as sent
    int refused = 0;
    for (int i = 0; i < kMessages; ++i) {
        // Each text takes two packets.
        std::string text = "message " + std::to_string(i) + " " + std::string(1900, 'x');
        std::u16string wide(text.begin(), text.end());
        if (engine->SendMessageW(u"222222", wide.c_str()) == 1)
            accepted.push_back(i);
        else
            ++refused;
    }
    EXPECT_GT(refused, 0) << "the peer's buffers took all of it: the queue was never full";
    server.Session(kUin)->PauseReading(false);

    // What was reported as sent arrives whole and in order; nothing else does.
    auto messagesSince = [&] {
        std::vector<int> numbers;
        std::vector<RecordedFrame> frames = server.Frames();
        for (size_t i = before; i < frames.size(); ++i) {
            const RecordedFrame& f = frames[i];
            if (!f.snac || f.snac->family != 4 || f.snac->subtype != 6) continue;
            std::string payload = oscar::ToString(f.snac->payload);
            size_t at = payload.find("message ");
            if (at != std::string::npos) numbers.push_back(std::atoi(payload.c_str() + at + 8));
        }
        return numbers;
    };
    // (Polled: a waiter that rescans ten thousand frames at each one slows the server.)
    auto waitForMessages = [&](size_t count) {
        for (int i = 0; i < 600 && server.SnacCount(0x0004, 0x0006) < count; ++i) Sleep(50);
        return server.SnacCount(0x0004, 0x0006) >= count;
    };
    ASSERT_TRUE(waitForMessages(2 * accepted.size()));
    // A marker packet after them: once it is in, nothing more is on its way.
    EXPECT_EQ(engine->SendMessageW(u"222222", u"message -2 last"), 1);
    ASSERT_TRUE(waitForMessages(2 * accepted.size() + 1));
    EXPECT_EQ(server.SnacCount(0x0004, 0x0006), 2 * accepted.size() + 1);
    std::vector<int> received = messagesSince();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), -2);
    received.pop_back();
    EXPECT_EQ(received, accepted);
    EXPECT_EQ(engine->GetSessionState(), 2);
}

TEST_F(EngineTest, LogoffSaysGoodbyeWithACloseFrameBeforeClosing) {
    SignIn();
    engine->Logoff();
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogoff"; }));
    ASSERT_TRUE(server.WaitForFrame([](const RecordedFrame& f) { return !f.login && f.frame.channel == 4; }));
    std::vector<RecordedFrame> frames = server.Frames();
    auto last = std::find_if(frames.rbegin(), frames.rend(), [](const RecordedFrame& f) { return !f.login; });
    ASSERT_NE(last, frames.rend());
    EXPECT_EQ(last->frame.channel, 4);
    EXPECT_TRUE(last->frame.data.empty());
}

TEST_F(EngineTest, TextTheCodePageCannotCarryGoesAsUtf16ToAnOfflineContact) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases assume code page 1252";
    server.SetServerList(kUin, {Writer().U8(0).U16(2).Raw(Record("General", 1, 0, 1)).Raw(Record("222222", 1, 10, 0)).U32(0).Get()});
    SignIn();
    struct Case {
        const char16_t* text;
        uint16_t charset;
        Bytes bytes;  // the text fragment's bytes after charset and subset
    } cases[] = {
        {u"Hi", 0, Bytes{'H', 'i', 0}},                              // the ANSI path
        {u"Caf\u00e9 \u20ac", 0, Bytes{'C', 'a', 'f', 0xE9, ' ', 0x80, 0}},  // all in 1252
        {u"\u041f\u0440\u0438", 2, Hex("04 1F 04 40 04 38 00 00")},  // Cyrillic: never '?'
        {u"a\U0001F600", 2, Hex("00 61 D8 3D DE 00 00 00")},         // outside the BMP
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + 1));
        ASSERT_EQ(engine->SendMessageW(u"222222", c.text), 1);
        ASSERT_TRUE(WaitForSnacCount(0x0004, 0x0006, ++sent));
        const oscar::Snac snac = *ClientSnacs(0x0004, 0x0006).back().snac;
        std::vector<oscar::Tlv> tlvs = oscar::ParseTlvs(Bytes(snac.payload.begin() + 17, snac.payload.end()));
        const oscar::Tlv* message = oscar::FindTlv(tlvs, 0x0002);
        ASSERT_NE(message, nullptr);
        oscar::Reader fragment(message->value);
        fragment.Take(2);
        fragment.Take(fragment.U16());
        fragment.Take(2);
        uint16_t length = fragment.U16();
        EXPECT_EQ(fragment.U16(), c.charset);
        fragment.U16();
        EXPECT_EQ(ToHex(fragment.Take(length - 4u)), ToHex(c.bytes));
    }
}

TEST_F(EngineTest, AServerListReplyCutShortKeepsWhatWasReadAndAnUnreadableOneIsReported) {
    // Three records announced; the third runs past the frame.
    Bytes cut = Writer().U8(0).U16(3).Raw(Record("General", 1, 0, 1)).Raw(Record("222222", 1, 10, 0))
                    .U16(6).Text("333333").U16(1).Get();
    server.SetServerList(kUin, {cut});
    SignIn();
    EXPECT_EQ(ContactCount(engine->GetContactList()), 1u);
    EXPECT_NE(engine->GetCLItem(CString(u"222222")), nullptr);
    engine.reset();

    // Not one whole record: the sign-on says so instead of showing an empty list.
    server.SetServerList(kUin, {Writer().U8(0).U16(2).U16(7).Text("Gen").Get()});
    MakeEngine();
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(kLoginServerListUnreadable));
    EXPECT_EQ(engine->GetSessionState(), 0);
}

TEST_F(EngineTest, APresenceNoticeCutShortDoesNotTakeAContactOnline) {
    server.SetServerList(kUin, {Writer().U8(0).U16(3).Raw(Record("General", 1, 0, 1)).Raw(Record("222222", 1, 10, 0))
                                    .Raw(Record("333333", 1, 11, 0)).U32(0).Get()});
    SignIn();
    auto presence = [](const std::string& id, uint16_t count) {
        return Writer().U8(uint8_t(id.size())).Text(id).U16(0).U16(count).Tlv16(0x0001, 0x0050)
            .Tlv32(0x0006, 0x00000001).Get();
    };
    // Announces three TLVs and carries two.
    server.Session(kUin)->SendSnac(0x0003, 0x000B, 0, 0, presence("222222", 3));
    server.Session(kUin)->SendSnac(0x0003, 0x000B, 0, 0, presence("333333", 2));  // whole: a barrier
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactLogin"; }));
    for (const Event& e : events.Events()) {
        if (e.name == "OnContactLogin") {
            EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(e.item->GetID())), u"333333");
        }
    }
    EXPECT_FALSE(engine->GetCLItem(CString(u"222222"))->IsOnline());

    // Once online, a cut-short notice updates what it carries.
    server.Session(kUin)->SendSnac(0x0003, 0x000B, 0, 0, presence("333333", 5));
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactUpdate"; }));
    EXPECT_TRUE(engine->GetCLItem(CString(u"333333"))->IsOnline());
    EXPECT_EQ(engine->GetCLItem(CString(u"333333"))->status, 0x0100u);
}

TEST_F(EngineTest, TheUsersAliasIsTheNicknameOfTheirOwnDetails) {
    // Answers the own-details request with basic details, and the offline
    // messages request with their end.
    server.SetResponder(0x0015, 0x0002, [](oscar::Connection& c, const oscar::Snac& s) {
        std::vector<oscar::Tlv> tlvs = oscar::ParseTlvs(s.payload);
        const oscar::Tlv* body = oscar::FindTlv(tlvs, 0x0001);
        if (!body) return;
        oscar::Reader reader(body->value);
        reader.U16LE();
        uint32_t uin = reader.U32LE();
        uint16_t type = reader.U16LE();
        Bytes sequence = reader.Take(2);
        Writer data;
        if (type == 0x07D0) {
            // The whole basic part: nick, ten more empty strings, country,
            // time zone and four one-byte options.
            data.U16LE(0x00C8).U8(0x0A).U16LE(6).Text("Zorro").U8(0);
            for (int i = 0; i < 10; ++i) data.U16LE(1).U8(0);
            data.U16LE(0).U8(0).U8(0).U8(1).U8(0).U8(0);
            type = 0x07DA;
        } else if (type == 0x003C) {
            data.U8(0);
            type = 0x0042;
        } else {
            return;
        }
        Writer answer;
        answer.U16LE(uint16_t(8 + data.Get().size())).U32LE(uin).U16LE(type).Raw(sequence).Raw(data.Get());
        c.SendSnac(0x0015, 0x0003, 0, s.requestId, Writer().Tlv(0x0001, answer.Get()).Get());
    });
    SignIn();
    for (int i = 0; i < 400 && engine->GetUserAlias() == CString(u"111111"); ++i) Sleep(5);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(engine->GetUserAlias())), u"Zorro");
}

namespace {

// Holds the program loop until released.
class Blocker : public CMessageClient {
public:
    Blocker() : m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Blocker() { CloseHandle(m_release); }
    void Release() { SetEvent(m_release); }

protected:
    void OnMessage(DWORD, void*) override { WaitForSingleObject(m_release, 30000); }

private:
    HANDLE m_release;
};

}  // namespace

TEST_F(EngineTest, MessagesTheProgramNeverGotAreFreedWithTheEngine) {
    SignIn();
    Blocker blocker;
    programLoop->GetMessageQueue()->AddMessage(&blocker, 1, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(server.SendMessage(kUin, "222222", 1,
                                       Writer().Tlv(0x0002, Writer().U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(4 + 3)
                                                                 .U16(0).U16(0).Text("hey").Get()).Get()));
    ASSERT_TRUE(WaitForSnacCount(0x0004, 0x000B, 3));  // acknowledged: the records are queued
    engine.reset();  // the leak checker sees any record left behind
    blocker.Release();
    ASSERT_TRUE(WaitForDelivery(programLoop->GetMessageQueue(), 10000));
}

TEST_F(EngineTest, EnginesCreatedAndDestroyedWhileTheServerTalks) {
    for (int i = 0; i < 20; ++i) {
        MakeEngine();
        engine->Login(0);
        Sleep(DWORD(i % 5) * 3);  // at every stage of the sign-on
        if (i % 3 == 0) engine->Logoff();
        engine.reset();
    }
    // The last one signs on whole.
    events.Clear();
    SignIn();
}

namespace {

oscar::Bytes PlainText(const std::string& text) {
    return Writer()
        .Tlv(0x0002, Writer().U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(uint16_t(4 + text.size())).U16(0).U16(0)
                         .Text(text).Get())
        .Get();
}

}  // namespace

TEST_F(EngineTest, AFloodOfStrangersKeepsTheNewestAndTheAnsweredAndDeliversEveryMessage) {
    constexpr int kStrangers = 20000;
    SignIn();
    // One stranger the user answers before the flood: in a conversation, never let go.
    ASSERT_TRUE(server.SendMessage(kUin, "400000", 1, PlainText("hello")));
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"hello"; }));
    ASSERT_EQ(engine->SendMessageW(u"400000", u"hi there"), 1);
    for (int i = 0; i < kStrangers; ++i) {
        std::string number = std::to_string(500000 + i);
        ASSERT_TRUE(server.SendMessage(kUin, number, 1, PlainText("m" + number)));
    }
    ASSERT_TRUE(events.WaitForCount("OnReceivMessage", kStrangers + 1, 240000));

    // Every message reached the program, each from a contact the program
    // had been given and not yet been told to let go of.
    std::set<CCLItem*> live;
    std::set<std::u16string> texts;
    size_t lateMessages = 0;
    for (const Event& e : events.Events()) {
        if (e.name == "OnContactAdd") live.insert(e.item);
        if (e.name == "OnContactDelete") live.erase(e.item);
        if (e.name == "OnReceivMessage") {
            texts.insert(e.text);
            if (!live.count(e.item)) ++lateMessages;
        }
    }
    EXPECT_EQ(texts.size(), size_t(kStrangers + 1));
    EXPECT_EQ(lateMessages, 0u);

    // At most the bound is kept: the answered one and the newest strangers.
    std::set<std::u16string> kept;
    {
        ContactListGuard guard(engine->GetContactList());
        for (CCLItem* item : engine->GetTempItems()) kept.insert(std::u16string(static_cast<const WCHAR*>(item->GetID())));
    }
    EXPECT_EQ(kept.size(), kMostTemporaryContacts);
    EXPECT_TRUE(kept.count(u"400000"));
    EXPECT_TRUE(kept.count(u"519999"));
    EXPECT_FALSE(kept.count(u"500000"));
    std::string firstKept = std::to_string(500000 + kStrangers - int(kMostTemporaryContacts) + 1);
    EXPECT_TRUE(kept.count(std::u16string(firstKept.begin(), firstKept.end())));
    // The ones let go were all handed back through the removal handshake
    // (the leak checker sees any never freed).
    EXPECT_TRUE(events.WaitForCount("OnContactDelete", size_t(kStrangers + 1) - kMostTemporaryContacts))
        << events.Count("OnContactDelete");
}

namespace {

// A message client whose destructor reports that it ran.
class DestructionProbe : public CMessageClient {
public:
    explicit DestructionProbe(bool& destroyed) : m_destroyed(destroyed) {}
    ~DestructionProbe() override { m_destroyed = true; }

protected:
    void OnMessage(DWORD, void*) override {}

private:
    bool& m_destroyed;
};

}  // namespace

TEST_F(EngineTest, ObjectsDeletedThroughTheirInterfacesAreDestroyedWhole) {
    bool destroyed = false;
    CMessageClient* client = new DestructionProbe(destroyed);
    delete client;
    EXPECT_TRUE(destroyed);
    // A signed-in engine held as a protocol: its own destructor must run
    // (the address sanitizer reports a delete of the wrong size otherwise,
    // and the leak checker the connection and list it would leave behind).
    SignIn();
    CProtocol* protocol = engine.release();
    delete protocol;
}

namespace {

struct ModalSeen {
    HANDLE up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window{nullptr};
    ~ModalSeen() { CloseHandle(up); }
};

void NoteModal(HWND modal, void* context) {
    auto* seen = static_cast<ModalSeen*>(context);
    seen->window = modal;
    SetEvent(seen->up);
}

}  // namespace

TEST_F(EngineTest, DestroyingTheEngineEndsTheAuthorizationQuestionAndDropsTheAnswer) {
    SignIn();
    ModalSeen seen;
    DeviceSetModalIdleHook(NoteModal, &seen);
    std::string asker = "888888";
    server.Session(kUin)->SendSnac(0x0013, 0x0019, 0, 0,
                                   Writer().U8(uint8_t(asker.size())).Text(asker).U16(0).U16(0).Get());
    ASSERT_EQ(WaitForSingleObject(seen.up, 10000), WAIT_OBJECT_0);
    DeviceSetModalIdleHook(nullptr, nullptr);
    HWND question = seen.window;
    ASSERT_NE(GetDlgItem(question, IDC_AUTHORIZATION_ADD), nullptr) << "the question's own dialog is up";
    size_t repliesBefore = server.SnacCount(0x0013, 0x001A);

    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread destroyer([&] {
        engine.reset();
        SetEvent(done);
    });
    bool ended = WaitForSingleObject(done, 20000) == WAIT_OBJECT_0;
    if (!ended) PostMessageW(question, WM_COMMAND, IDCANCEL, 0);  // the user answers at last, so the test ends
    destroyer.join();
    CloseHandle(done);
    EXPECT_TRUE(ended) << "the destructor waited for the question";
    // No answer was sent for the ended question.
    ASSERT_TRUE(server.WaitUntilHandled());
    EXPECT_EQ(server.SnacCount(0x0013, 0x001A), repliesBefore);
}
