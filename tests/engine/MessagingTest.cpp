// Two engines on the loopback server: presence both ways, messages in every
// encoding other clients use, temporary contacts and offline messages.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "tests/engine/EngineFixture.h"
#include "tests/support/Hex.h"

using oscar::Bytes;
using oscar::Writer;

namespace {

// Reads the CString as a zero-terminated UTF-16 pointer, so the copy stops at the first zero
// character.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// A server list of one group holding `contacts`.
Bytes ListOf(std::initializer_list<std::string> contacts) {
    Writer list;
    // The count covers the group record plus one per contact; ListOf({"222222"}) writes 2, then
    // "General", then "222222" with item id 10.
    list.U8(0).U16(uint16_t(1 + contacts.size()));
    list.U16(7).Text("General").U16(1).U16(0).U16(1).U16(0);
    uint16_t item = 10;
    for (const std::string& contact : contacts) list.U16(uint16_t(contact.size())).Text(contact).U16(1).U16(item++).U16(0).U16(0);
    return list.U32(0).Get();
}

// The message TLV of a channel-1 message: features, then the text fragment.
Bytes ChannelOne(uint16_t charset, const Bytes& text) {
    Writer fragment;
    // The length field counts the two 16-bit words (charset and the zero after it) plus the text;
    // for "first" it is 4 + 5 = 9.
    fragment.U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(uint16_t(4 + text.size())).U16(charset).U16(0).Raw(text);
    return Writer().Tlv(0x0002, fragment.Get()).Get();
}

// A channel-2 plain-text message through the server relay, with an optional
// trailing format identifier.
Bytes ChannelTwo(const std::string& text, const std::string& format, uint16_t sequence) {
    Writer plugin;
    // The sequence is written twice, little-endian, here and on the next line; the acknowledgement
    // test reads back the first copy.
    plugin.U16LE(27).U16LE(9).Raw(Bytes(16, 0)).U16(0).U32(0x01000000).U8(0).U16LE(sequence);
    plugin.U16LE(14).U16LE(sequence).Raw(Bytes(12, 0));
    plugin.U8(1).U8(0).U16(0).U16(1).U16LE(uint16_t(text.size())).Text(text);
    // The format identifier and its little-endian length are appended only for a non-empty format,
    // so the "no format" case ends right after the text.
    if (!format.empty()) plugin.U32(0).U32(0x00FFFFFF).U32LE(uint32_t(format.size())).Text(format);
    Writer rendezvous;
    rendezvous.U16(0).U32(0x01020304).U32(0x05060708);
    rendezvous.Raw(Hex("09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00"));  // caICQRelay
    rendezvous.Tlv16(0x000A, 1).Tlv(0x2711, plugin.Get());
    return Writer().Tlv(0x0005, rendezvous.Get()).Get();
}

// Copies the bytes up to the first zero, so these texts can never contain a zero byte, and ""
// gives an empty text.
Bytes Cp1251(const char* bytes) { return Bytes(bytes, bytes + std::strlen(bytes)); }

class TwoEngines : public EngineTest {
protected:
    // Each account's server list holds the other account, so each side gets presence events for
    // the other.
    void SetUp() override {
        EngineTest::SetUp();
        server.AddAccount("222222", "other");
        server.SetServerList(kUin, {ListOf({"222222"})});
        server.SetServerList("222222", {ListOf({"111111"})});
        peerLoop = std::make_unique<CMessageLoop>();
    }
    void TearDown() override {
        // The peer was built with peerLoop's queue, so it goes before that loop, and both go
        // before the base teardown resets the main engine.
        peer.reset();
        peerLoop.reset();
        EngineTest::TearDown();
    }
    // Mirrors MakeEngine and SignIn for account 222222, sharing the fixture's context, but does
    // not wait for the session state.
    void SignInPeer() {
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &context);
        peer->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"222222");
            s.password = CString(u"other");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        peer->Login(0);
        ASSERT_TRUE(peerEvents.WaitForLogin(0));
        ASSERT_TRUE(server.WaitUntilReady("222222"));
    }
    bool WaitForMessage(EventRecorder& recorder, const std::u16string& text) {
        // Requires an exact text match, within WaitFor's default of 10 s.
        return recorder.WaitFor([&](const Event& e) { return e.name == "OnReceivMessage" && e.text == text; });
    }

    EventRecorder peerEvents;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
};

}  // namespace

TEST_F(TwoEngines, SeeEachOtherComeAndGo) {
    SignIn();
    SignInPeer();
    // Builds a matcher for an OnContactLogin of the given identifier; e.item is checked first
    // because other events carry null.
    auto online = [](const std::u16string& id) {
        return [id](const Event& e) { return e.name == "OnContactLogin" && e.item && Text(e.item->GetID()) == id; };
    };
    ASSERT_TRUE(events.WaitFor(online(u"222222")));
    ASSERT_TRUE(peerEvents.WaitFor(online(u"111111")));
    CICQCLItem* seen = engine->GetCLItem(CString(u"222222"));
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->IsOnline());
    // SignInPeer logs in with status 0, which is what the other side sees.
    EXPECT_EQ(seen->status, 0u);

    peer->Logoff();
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactLogoff"; }));
    EXPECT_FALSE(seen->IsOnline());
}

TEST_F(TwoEngines, ExchangeMessagesInLatinAndCyrillic) {
    SignIn();
    SignInPeer();
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactLogin"; }));
    ASSERT_TRUE(peerEvents.WaitFor([](const Event& e) { return e.name == "OnContactLogin"; }));
    for (const char16_t* text : {u"Hello there", u"Привет, как дела?", u"mixed ünïcödé ✓"}) {
        EXPECT_EQ(engine->SendMessageW(u"222222", text), 1);
        EXPECT_TRUE(WaitForMessage(peerEvents, text)) << std::string(text, text + 3).size();
        EXPECT_EQ(peer->SendMessageW(u"111111", text), 1);
        EXPECT_TRUE(WaitForMessage(events, text));
    }
    // Both announce the capabilities for Unicode, so the text went as UTF-16.
    auto sent = ClientSnacs(0x0004, 0x0006);
    ASSERT_FALSE(sent.empty());
    // The TLVs follow the cookie, the channel and "222222".
    std::vector<oscar::Tlv> tlvs = oscar::ParseTlvs(Bytes(sent[0].snac->payload.begin() + 17, sent[0].snac->payload.end()));
    const oscar::Tlv* message = oscar::FindTlv(tlvs, 0x0002);
    ASSERT_NE(message, nullptr);
    // In ChannelOne's layout the features take 5 bytes and the fragment header 4, so the
    // big-endian charset sits at bytes 9–10.
    EXPECT_EQ(message->value[9] << 8 | message->value[10], 2);  // charset
    // Every received text is acknowledged (right after it is handed on).
    EXPECT_TRUE(WaitForSnacCount(0x0004, 0x000B, 6));
}

TEST_F(TwoEngines, MessagesAsOtherClientsSendThem) {
    SignIn();
    const std::string utf8Format = "{0946134E-4C7F-11D1-8222-444553540000}";
    struct Case {
        const char* name;
        uint16_t channel;
        Bytes tlvs;
        std::u16string text;
    } cases[] = {
        {"channel 1, charset 0, code page 1251", 1, ChannelOne(0, Cp1251("\xCF\xF0\xE8\xE2\xE5\xF2")), u"Привет"},
        {"channel 1, charset 3", 1, ChannelOne(3, Cp1251("\xE4\xE0")), u"да"},
        {"channel 1, UTF-16", 1, ChannelOne(2, Hex("04 1F 04 40 00 21 00 00")), u"Пр!"},
        {"channel 2, UTF-8", 2, ChannelTwo("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", utf8Format, 0x1234), u"Привет"},
        {"channel 2, no format", 2, ChannelTwo("plain", "", 0x1234), u"plain"},
        {"channel 4", 4, Writer().Tlv(0x0005, Writer().U32LE(123456).U8(1).U8(0).U16LE(4).Text("hey").U8(0).Get()).Get(), u"hey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server injects each message as coming from "222222", so the peer engine is never
        // signed in here.
        ASSERT_TRUE(server.SendMessage(kUin, "222222", c.channel, c.tlvs));
        EXPECT_TRUE(WaitForMessage(events, c.text));
    }
    // The channel-2 acknowledgements echo the message's sequence.
    ASSERT_TRUE(WaitForSnacCount(0x0004, 0x000B, 6));
    int echoed = 0;
    for (const auto& ack : ClientSnacs(0x0004, 0x000B)) {
        const Bytes& p = ack.snac->payload;
        // Skips cookie (8), channel (2), the name's length byte at p[10] and the name, then 29
        // more bytes; for "222222" that is 17 + 29 = 46.
        size_t at = 8 + 2 + 1 + p[10] + 29;  // the first copy of the sequence
        if (p.size() > at + 1 && (p[at] | p[at + 1] << 8) == 0x1234) ++echoed;
    }
    // Only the two channel-2 cases carry sequence 0x1234.
    EXPECT_EQ(echoed, 2);
}

TEST_F(TwoEngines, AStrangerBecomesOneTemporaryContact) {
    SignIn();
    // Clears the sign-in events so that the name counts below see only what the two messages
    // cause.
    events.Clear();
    ASSERT_TRUE(server.SendMessage(kUin, "987654", 1, ChannelOne(0, Cp1251("first"))));
    ASSERT_TRUE(WaitForMessage(events, u"first"));
    ASSERT_TRUE(server.SendMessage(kUin, "987654", 1, ChannelOne(0, Cp1251("second"))));
    ASSERT_TRUE(WaitForMessage(events, u"second"));
    std::vector<std::string> names = events.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "OnContactAdd"), 1);
    // The contact must be added before the first message reaches the program.
    EXPECT_LT(std::find(names.begin(), names.end(), "OnContactAdd"), std::find(names.begin(), names.end(), "OnReceivMessage"));
    EXPECT_EQ(engine->GetContactList().m_tempItems.size(), 1u);
    EXPECT_EQ(Text(engine->GetContactList().m_tempItems.front()->GetID()), u"987654");
    // An empty text is no message.
    ASSERT_TRUE(server.SendMessage(kUin, "987654", 1, ChannelOne(0, {})));
    // The absence of an event cannot be waited for, so the test sleeps briefly before counting.
    Sleep(50);
    names = events.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "OnReceivMessage"), 2);
}

TEST_F(TwoEngines, OfflineMessagesArriveOnceAndAreDeleted) {
    // Stored before sign-in, once from a listed contact and once from an unlisted number.
    server.StoreOfflineMessage(kUin, 222222, "while you were out");
    server.StoreOfflineMessage(kUin, 333333, "from a stranger");
    SignIn();
    ASSERT_TRUE(WaitForMessage(events, u"while you were out"));
    ASSERT_TRUE(WaitForMessage(events, u"from a stranger"));
    // The end of the list asks the server to delete them (meta type 0x003E).
    ASSERT_TRUE(server.WaitForFrame([](const oscar::RecordedFrame& f) {
        return f.snac && f.snac->family == 0x15 && f.snac->subtype == 2 && f.snac->payload.size() >= 14 &&
               f.snac->payload[10] == 0x3E;
    }));
    engine->Logoff();
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogoff"; }));
    // Cleared so that any OnReceivMessage after the second login would have to be a redelivery.
    events.Clear();
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(0));
    // Leaves time for any redelivered message to arrive before the list is checked.
    Sleep(100);
    for (const Event& e : events.Events()) EXPECT_NE(e.name, "OnReceivMessage");
}

TEST_F(TwoEngines, AMessageToSomeoneOfflineIsKeptForThem) {
    SignIn();
    EXPECT_EQ(engine->SendMessageW(u"222222", u"see you later"), 1);  // plain: the contact is offline
    // A single 0x0004/0x0006 SNAC shows the message left the client even though the peer is
    // offline.
    ASSERT_TRUE(WaitForSnacCount(0x0004, 0x0006, 1));
    SignInPeer();
    EXPECT_TRUE(WaitForMessage(peerEvents, u"see you later"));
    // An identifier that is not in the list is refused with 0.
    EXPECT_EQ(engine->SendMessageW(u"555555", u"nobody"), 0);  // not a contact
}

TEST_F(TwoEngines, TheProgramReadsTheListWhilePresenceChangesIt) {
    SignIn();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // The reader holds the guard for the whole walk, while presence changes arrive on the
            // engine's threads.
            ContactListGuard guard(engine->GetContactList());
            for (CCLGroup* group : engine->GetContactList())
                for (CCLItem* item : *group) reads += item->IsOnline() + (item->GetName().GetLength() > 0);
        }
    });
    for (int round = 0; round < 5; ++round) {
        SignInPeer();
        ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactLogin"; }));
        peer->Logoff();
        ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactLogoff"; }));
        peer.reset();
        // Both recorders are cleared each round; otherwise the previous round's login and logoff
        // events would satisfy the next WaitFor at once.
        peerEvents.Clear();
        events.Clear();
    }
    stop = true;
    reader.join();
    // A positive count shows the reader ran at least one walk that found a contact online or
    // named.
    EXPECT_GT(reads.load(), 0);
}

TEST_F(TwoEngines, ALongTextArrivesInPartsThatJoinUpAgain) {
    SignIn();
    SignInPeer();
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnContactLogin"; }));
    std::u16string text;
    // 700 units with 'Ж' at every 50th position, then a surrogate pair, a space and "end": 706
    // UTF-16 units in all.
    for (int i = 0; i < 700; ++i) text += i % 50 == 49 ? u'Ж' : char16_t(u'a' + i % 26);
    text += u"\U0001F600 end";  // a surrogate pair near the end
    ASSERT_EQ(engine->SendMessageW(u"222222", text.c_str()), 1);
    std::u16string joined;
    // The parts arrive as separate OnReceivMessage events, so the text is rebuilt from all of them
    // every 10 ms, for up to 10 s.
    for (int waited = 0; waited < 10000 && joined.size() < text.size(); waited += 10) {
        Sleep(10);
        joined.clear();
        for (const Event& e : peerEvents.Events())
            if (e.name == "OnReceivMessage") joined += e.text;
    }
    EXPECT_EQ(joined, text);
    // At least two message SNACs show that the client split the text.
    EXPECT_GE(ClientSnacs(0x0004, 0x0006).size(), 2u);
}
