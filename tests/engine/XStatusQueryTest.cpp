// Asking a contact for its X-status texts: one engine asks another through
// the test server, the answer's texts shown to the user and kept with the
// contact; answers nobody asked for, or that cannot be read, show nothing.
#include <functional>
#include <string>
#include <vector>

#include "snacwire/Family04Messaging.h"
#include "snacwire/XStatus.h"
#include "snacwire/XtrazAnswer.h"
#include "tests/engine/ServerListFixture.h"
#include "tests/support/oscar/OscarXtraz.h"

using oscar::Bytes;
using oscar::Writer;

namespace {

class XStatusQuestion : public ServerListTest {
protected:
    static constexpr const char* kPeer = "666666";
    static constexpr const char* kWatch = "999999";  // its messages mark points in the stream

    void SetUp() override {
        ServerListTest::SetUp();
        server.SetServerItems(kUin, {Group("Friends", 1, {0x0001, 0x0099}), Contact(kPeer, 1, 0x0001, "Bea"),
                                     Contact(kWatch, 1, 0x0099, "")});
        server.AddAccount(kPeer, "peer");
        server.SetServerItems(kPeer, {Group("General", 1, {0x0010}), Contact(kUin, 1, 0x0010, "")});
        peerLoop = std::make_unique<CMessageLoop>();
    }
    void TearDown() override {
        peer.reset();
        peerLoop.reset();
        ServerListTest::TearDown();
    }
    void SignInPeer(WORD status = 0) {
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &context);
        peer->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"666666");
            s.password = CString(u"peer");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        peer->Login(status);
        ASSERT_TRUE(peerEvents.WaitForLogin(0));
        for (int i = 0; i < 1000 && peer->GetSessionState() != 2; ++i) Sleep(5);
        ASSERT_TRUE(server.WaitUntilReady(kPeer));
    }
    // Both signed in, the peer seen online by the user.
    void SignInBoth() {
        SignIn();
        SignInPeer();
        ASSERT_TRUE(events.WaitFor([&](const Event&) { return Online(PeerItem()); }));
    }
    CICQCLItem* PeerItem() { return engine->GetCLItem(CString(u"666666")); }
    bool Online(CICQCLItem* item) {
        ContactListGuard guard(engine->GetContactList());
        return item && item->online;
    }
    void Choose(int index, const std::u16string& title, const std::u16string& description) {
        peer->SetCustomStatus(index ? 1 : 0, CCapability(XStatusIdentifier(index), CString(title.c_str()),
                                                         CString(description.c_str())));
    }
    static size_t Boxes() { return DeviceShownMessageBoxes().size(); }
    static bool WaitForBoxes(size_t count) {
        for (int i = 0; i < 2000 && Boxes() < count; ++i) Sleep(5);
        return Boxes() >= count;
    }
    // A message to `who`'s engine, waited for until its program has it:
    // everything the server sent that engine before has been handled, its
    // boxes shown included.
    void Mark(EventRecorder& recorder, const char* who) {
        size_t before = recorder.Count("OnReceivMessage");
        ASSERT_TRUE(server.SendMessage(who, kWatch, 1, ChannelOneText("mark")));
        ASSERT_TRUE(recorder.WaitForCount("OnReceivMessage", before + 1));
    }
    // The user asks; the peer's engine takes the request and whatever it
    // sends back has reached the user's engine and been handled.
    void AskAndSettle() {
        size_t peerAcks = PeerSnacs(0x000B).size();
        ASSERT_EQ(engine->AskXStatusText(PeerItem()), 1);
        Mark(peerEvents, kPeer);
        // The mark's acknowledgement follows any answer on the peer's line.
        ASSERT_TRUE(server.WaitForFrame([&](const oscar::RecordedFrame& f) {
            return f.uin == kPeer && f.snac && f.snac->family == 4 && f.snac->subtype == 0x000B;
        }));
        for (int i = 0; i < 2000 && PeerSnacs(0x000B).size() < peerAcks + 1; ++i) Sleep(5);
        ASSERT_TRUE(server.WaitUntilHandled());
        Mark(events, kUin);
    }
    std::vector<oscar::RecordedFrame> PeerSnacs(uint16_t subtype) {
        std::vector<oscar::RecordedFrame> found;
        for (const auto& frame : ClientSnacs(4, subtype))
            if (frame.uin == kPeer) found.push_back(frame);
        return found;
    }
    size_t PeerAnswers() {
        size_t count = 0;
        for (const auto& frame : PeerSnacs(0x000B)) count += oscar::ParseXtrazAnswer(frame.snac->payload) ? 1 : 0;
        return count;
    }

    EventRecorder peerEvents;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
};

}  // namespace

TEST(XtrazAnswerReading, TextsComeBackAsWrittenAndMalformedAnswersAreRefused) {
    const std::u16string cyrillic(255, u'\u0436');
    struct Case {
        int index;
        std::u16string title, description;
    };
    const Case cases[] = {
        {5, u"a<b&c", u"x > y \"q\" 'a' &amp;"},
        {12, u"\u041f\u044c\u044e \u043f\u0438\u0432\u043e", cyrillic},
        {32, cyrillic, cyrillic},  // cut to fit: a whole answer, whole characters
        {0, u"", u""},
    };
    for (const Case& c : cases) {
        std::string text = XtrazAnswerText(CString(u"666666"), c.index, CString(c.title.c_str()),
                                           CString(c.description.c_str()));
        XtrazAnswerTexts read;
        ASSERT_TRUE(ReadXtrazAnswerText(text, read)) << c.index;
        EXPECT_EQ(read.index, c.index);
        std::u16string title = Text(read.title), description = Text(read.description);
        EXPECT_EQ(title, c.title.substr(0, title.size()));
        EXPECT_EQ(description, c.description.substr(0, description.size()));
        EXPECT_GT(title.size() + description.size() + 1, (c.title.size() + c.description.size()) / 2);
    }
    // Unescaped twice, never a third time; no index reads as none.
    XtrazAnswerTexts read;
    ASSERT_TRUE(ReadXtrazAnswerText(oscar::XtrazAnswerDocument("", "&#1078;&amp;", "d"), read));
    EXPECT_EQ(Text(read.title), u"&#1078;&amp;");
    EXPECT_EQ(read.index, 0);
    ASSERT_TRUE(ReadXtrazAnswerText(oscar::XtrazAnswerDocument("40", "t", "d"), read));
    EXPECT_EQ(read.index, 0);
    // Some clients write characters as numeric references.
    EXPECT_EQ(XmlUnescape("&#1078;&#x436;!"), "\xD0\xB6\xD0\xB6!");
    const std::string refused[] = {
        "",
        "<NR><RES>&lt;Root&gt;&lt;title&gt;t&lt;/title&gt;&lt;/Root&gt;</RES></NR>",  // no description
        "<NR><RES>&lt;Root&gt;&lt;title&gt;t&lt;/title&gt;&lt;desc&gt;d&lt;/desc&gt;",  // never closed
        "<N><QUERY>&lt;Q&gt;&lt;/Q&gt;</QUERY></N>",                                      // a request
    };
    for (const std::string& text : refused) EXPECT_FALSE(ReadXtrazAnswerText(text, read)) << text;
    EXPECT_EQ(XmlUnescape("&amp;lt; &#0; &#xD800; &bogus; &"), "&lt; &#0; &#xD800; &bogus; &");
}

TEST_F(XStatusQuestion, TheContactsTitleAndTextAreShownAndKept) {
    SignInBoth();
    const std::u16string longCyrillic(255, u'\u0436');
    struct Case {
        int index;
        std::u16string title, description;
        std::u16string caption, text;  // the box; empty: as the texts
    };
    const Case cases[] = {
        {5, u"a<b&c", u"x > y \"q\" 'a'", u"", u""},
        {12, u"\u041f\u044c\u044e \u043f\u0438\u0432\u043e", longCyrillic, u"", u""},
        {7, u"", u"hungry", English(IDS_XSTATUS_7), u""},  // no title: the picture's own
        {9, u"only a title", u"", u"", u"only a title"},
    };
    for (const Case& c : cases) {
        Choose(c.index, c.title, c.description);
        size_t before = Boxes();
        DeviceQueueMessageBoxAnswer(IDOK);
        ASSERT_EQ(engine->AskXStatusText(PeerItem()), 1);
        ASSERT_TRUE(WaitForBoxes(before + 1)) << c.index;
        DeviceMessageBox box = DeviceShownMessageBoxes().back();
        EXPECT_EQ(box.caption, c.caption.empty() ? c.title : c.caption);
        EXPECT_EQ(box.text, c.text.empty() ? c.description : c.text);
        XtrazAnswerTexts kept;
        ASSERT_TRUE(engine->GetContactXStatus(CString(u"666666"), kept));
        EXPECT_EQ(kept.index, c.index);
        // A title the peer's user never edited goes out as the picture's own.
        EXPECT_EQ(Text(kept.title), c.title.empty() ? c.caption : c.title);
        EXPECT_EQ(Text(kept.description), c.description);
    }
    // The peer took each request for one and sent one well-formed answer.
    EXPECT_EQ(PeerAnswers(), std::size(cases));
}

TEST_F(XStatusQuestion, TheContactMenuOffersTheQuestionOnlyWhileAPictureShows) {
    SignInBoth();
    auto entry = [&]() -> MenuHandler {
        for (const CMenuItemInfo& item : PeerItem()->GetMenu().items)
            if (Text(item.text) == English(IDS_CONTACT_XSTATUS)) return item.handler;
        return nullptr;
    };
    EXPECT_EQ(entry(), nullptr);
    Choose(3, u"from the menu", u"asked by the entry");
    // The peer's new picture reaches the user with a presence notice.
    CICQCLItem* item = PeerItem();
    ASSERT_TRUE(events.WaitFor([&](const Event&) {
        ContactListGuard guard(engine->GetContactList());  // taken after the engine's lock, as the engine does
        return ContactXStatusIndex(item->presenceTlvs) == 3;
    }));
    MenuHandler ask = entry();
    ASSERT_NE(ask, nullptr);
    DeviceQueueMessageBoxAnswer(IDOK);
    ask(engine.get(), PeerItem());
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(DeviceShownMessageBoxes().back().caption, u"from the menu");
    EXPECT_EQ(DeviceShownMessageBoxes().back().text, u"asked by the entry");
}

TEST_F(XStatusQuestion, NothingIsShownWhenThePeerHasNoneOrMayNotAnswer) {
    SignInBoth();
    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
        size_t answers;  // well-formed answers the peer sends
    };
    const Case cases[] = {
        {"no X-status", [&] { Choose(0, u"", u""); }, [] {}, 1},
        {"invisible, the user not on its visible list",
         [&] {
             peer->Login(0x0001);
             for (int i = 0; i < 2000 && peer->GetOwnStatus() != 0x0001; ++i) Sleep(5);
             ASSERT_EQ(peer->GetOwnStatus(), 0x0001);
         },
         [&] {
             peer->Login(0x0000);
             for (int i = 0; i < 2000 && peer->GetOwnStatus() != 0x0000; ++i) Sleep(5);
             ASSERT_EQ(peer->GetOwnStatus(), 0x0000);
         },
         0},
        {"ignoring the user",
         [&] {
             ASSERT_EQ(peer->AddContactToIgnoreList(CString(u"111111")), 1);
             for (int i = 0; i < 2000 && !peer->IsIgnored(CString(u"111111")); ++i) Sleep(5);
             ASSERT_TRUE(peer->IsIgnored(CString(u"111111")));
         },
         [] {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A known X-status first: an answer of none forgets it.
        Choose(4, u"before", u"");
        DeviceQueueMessageBoxAnswer(IDOK);
        size_t boxes = Boxes();
        ASSERT_EQ(engine->AskXStatusText(PeerItem()), 1);
        ASSERT_TRUE(WaitForBoxes(boxes + 1));
        Choose(0, u"", u"");
        c.arrange();
        size_t answers = PeerAnswers();
        AskAndSettle();
        EXPECT_EQ(Boxes(), boxes + 1);
        EXPECT_EQ(PeerAnswers(), answers + c.answers);
        XtrazAnswerTexts kept;
        EXPECT_EQ(engine->GetContactXStatus(CString(u"666666"), kept), c.answers == 0);
        c.undo();
    }
}

TEST_F(XStatusQuestion, AnswersNotAskedForOrUnreadableShowNothing) {
    SignIn();
    // A contact online, whose answers the test writes.
    std::shared_ptr<oscar::Connection> session = server.Session(kUin);
    ASSERT_NE(session, nullptr);
    CICQCLItem* contact = engine->GetCLItem(CString(u"999999"));
    ASSERT_NE(contact, nullptr);
    session->SendSnac(3, 0x000B, 0, 0, Writer().U8(6).Text(kWatch).U16(0).U16(1).Tlv32(0x0006, 0).Get());
    ASSERT_TRUE(events.WaitFor([&](const Event&) { return Online(contact); }));
    // Each question's cookie, as the request carried it.
    auto ask = [&](size_t nth) {
        EXPECT_EQ(engine->AskXStatusText(contact), 1);
        EXPECT_TRUE(WaitForSnacCount(4, 0x0006, nth));
        Bytes payload = ClientSnacs(4, 0x0006).back().snac->payload;
        return Bytes(payload.begin(), payload.begin() + 8);
    };
    Bytes cookie = ask(1);
    Bytes otherCookie = cookie;
    otherCookie[7] ^= 0x55;
    const std::string good = oscar::XtrazAnswerDocument("3", "good", "text");
    struct Case {
        const char* what;
        Bytes cookie;
        std::string from, text;
        bool shown;
    };
    const Case cases[] = {
        {"a cookie never sent", otherCookie, kWatch, good, false},
        {"another sender", cookie, kPeer, good, false},
        {"text cut short", cookie, kWatch, good.substr(0, good.size() / 2), false},  // spends the question
        {"asked again, but no longer", cookie, kWatch, good, false},
    };
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        size_t boxes = Boxes();
        DeviceQueueMessageBoxAnswer(IDOK);
        session->SendSnac(4, 0x000B, 0, 0, oscar::XtrazAnswerPayload(c.cookie, c.from, 0xFFFF, c.text));
        if (c.shown) {
            ASSERT_TRUE(WaitForBoxes(boxes + 1));
        } else {
            Mark(events, kUin);
            EXPECT_EQ(Boxes(), boxes);
        }
    };
    for (const Case& c : cases) run(c);
    // A fresh question: a huge answer shows nothing, the right one does.
    Bytes second = ask(2);
    std::string huge = oscar::XtrazAnswerDocument("3", std::string(kXtrazTextReadMax, 'h'), "");
    run({"huge", second, kWatch, huge, false});
    // Some clients answer with a channel-2 message: taken as an answer,
    // never answered as a request.
    Bytes channelTwo = ask(3);
    size_t boxes = Boxes(), acknowledgements = ClientSnacs(4, 0x000B).size();
    DeviceQueueMessageBoxAnswer(IDOK);
    const std::string byMessage = oscar::XtrazAnswerDocument("3", "by message", "channel 2");
    ASSERT_TRUE(server.SendMessage(kUin, kWatch, 2, oscar::XtrazAnswerTlvs(channelTwo, 0xFFFD, byMessage), channelTwo));
    ASSERT_TRUE(WaitForBoxes(boxes + 1));
    EXPECT_EQ(DeviceShownMessageBoxes().back().caption, u"by message");
    // The mark's acknowledgement comes after anything sent for the answer.
    Mark(events, kUin);
    ASSERT_TRUE(WaitForSnacCount(4, 0x000B, acknowledgements + 1));
    for (const auto& frame : ClientSnacs(4, 0x000B))
        EXPECT_FALSE(oscar::ParseXtrazAnswer(frame.snac->payload)) << "an answer was answered";
    Bytes third = ask(4);
    run({"the answer asked for", third, kWatch, good, true});
    EXPECT_EQ(DeviceShownMessageBoxes().back().caption, u"good");
    EXPECT_EQ(DeviceShownMessageBoxes().back().text, u"text");
}
