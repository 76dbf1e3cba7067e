// Authorization between two engines, the privacy lists changing what the
// other engine sees and receives, and the visibility record.
#include <mutex>

#include "core/CLocalizationManager.h"
#include "tests/engine/ServerListFixture.h"
#include "tests/support/Hex.h"

using oscar::Bytes;
using oscar::SsiItem;
using oscar::Writer;

namespace {

// Fixture with a second account and a second engine, so that requests, answers and privacy changes
// can be checked end to end between two clients on one test server. The peer has its own message
// loop and event recorder, apart from the main engine's. ClientSnacs sees frames from both
// clients, as the peer's reply checks show.
class PeerTest : public ServerListTest {
protected:
    // Used as a narrow string for server calls. Engine calls spell the same digits as a CString.
    static constexpr const char* kPeer = "666666";

    // The peer's stored list holds group 1, whose member list names item 0x0010, and the main user
    // kUin as contact 0x0010 in that group. So the peer lists the user once signed in. Only the
    // loop is made here; the engine waits for SignInPeer, so tests that never sign the peer in run
    // without it.
    void SetUp() override {
        ServerListTest::SetUp();
        server.AddAccount(kPeer, "peer");
        server.SetServerItems(kPeer, {Group("General", 1, {0x0010}), Contact(kUin, 1, 0x0010, "")});
        peerLoop = std::make_unique<CMessageLoop>();
    }
    // Released in reverse order of creation, because the engine was built with the loop's queue.
    // The base teardown runs only after both are gone.
    void TearDown() override {
        peer.reset();
        peerLoop.reset();
        ServerListTest::TearDown();
    }
    // A failing ASSERT here returns from this helper only, so the caller goes on. The server-side
    // readiness wait is the last check.
    void SignInPeer() {
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &context);
        peer->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"666666");
            s.password = CString(u"peer");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        peer->Login(0);
        ASSERT_TRUE(peerEvents.WaitForLogin(0));
        // Polls up to 1000 times 5 ms for session state 2 and does not fail on timeout. The
        // readiness wait below decides instead.
        for (int i = 0; i < 1000 && peer->GetSessionState() != 2; ++i) Sleep(5);
        ASSERT_TRUE(server.WaitUntilReady(kPeer));
    }
    // The questions the peer's user was asked, answered when the test says.
    void RecordQuestions(CSnacwire& engine) {
        // Only records the question; the test answers it later with AnswerAuthorization. The
        // vector is guarded because QuestionCount and WaitForQuestions read it from the test
        // thread.
        engine.SetAuthorizationQuestion([this](const CString& id, const CString& reason) {
            std::lock_guard<std::mutex> guard(questionLock);
            questions.push_back({Text(id), Text(reason)});
        });
    }
    size_t QuestionCount() {
        std::lock_guard<std::mutex> guard(questionLock);
        return questions.size();
    }
    // Polls up to 2000 times 5 ms, about ten seconds, and stops once the count is reached. Extra
    // questions still return true, so exact counts are checked with QuestionCount.
    bool WaitForQuestions(size_t count) {
        for (int i = 0; i < 2000 && QuestionCount() < count; ++i) Sleep(5);
        return QuestionCount() >= count;
    }
    // Takes the latest recorded client frame of family 0x13 with the given subtype. With none, it
    // returns empty bytes, so a hex comparison fails instead of indexing an empty vector.
    Bytes LastPayload(uint16_t subtype) {
        auto frames = ClientSnacs(0x13, subtype);
        return frames.empty() ? Bytes() : frames.back().snac->payload;
    }

    std::mutex questionLock;
    // Pairs of asker identifier and reason, in arrival order.
    std::vector<std::pair<std::u16string, std::u16string>> questions;
    EventRecorder peerEvents;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
};

// Builds an incoming request payload: one length byte, the sender, then the tail as given. This
// lets a test pair a correct header with a broken remainder.
Bytes AuthRequest(const std::string& from, const Bytes& tail) {
    return Writer().U8(uint8_t(from.size())).Text(from).Raw(tail).Get();
}

}  // namespace

TEST_F(PeerTest, AuthorizationRoundTripBetweenTwoEngines) {
    // The server marks the peer as needing authorization, so the add below leaves the contact
    // waiting.
    server.RequireAuthorization(kPeer, true);
    SignIn();
    SignInPeer();
    RecordQuestions(*peer);
    // Queued answer for the message box the engine shows during the add.
    DeviceQueueMessageBoxAnswer(IDOK);  // "authorization required"
    ASSERT_TRUE(engine->AddContact(CString(u"666666"), CString(u"Friends"), CString(u"Peer"), 0));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    CICQCLItem* item = engine->GetCLItem(CString(u"666666"));
    ASSERT_TRUE(item->AwaitsAuthorization());
    ASSERT_TRUE(engine->AuthorizationRequest(item, CString(u"please")));
    ASSERT_TRUE(WaitForQuestions(1));
    EXPECT_EQ(questions[0].first, u"111111");
    // In the request frame checked next, 06 counts the identifier bytes and 00 06 the reason
    // bytes.
    EXPECT_EQ(questions[0].second, u"please");
    // Identifier, reason with its length, trailer.
    EXPECT_EQ(ToHex(LastPayload(0x18)), "06 36 36 36 36 36 36 00 06 70 6C 65 61 73 65 00 00");
    // The peer grants the request, naming the asker by the main account's identifier.
    ASSERT_TRUE(peer->AnswerAuthorization(CString(u"111111"), true, false));
    // The grant reaches the asker, whose contact stops waiting.
    ASSERT_TRUE(events.WaitFor([item](const Event& e) { return e.name == "OnContactUpdate" && e.item == item; }));
    // The mark is polled up to 2000 times 5 ms rather than read once after the update event.
    for (int i = 0; i < 2000 && item->AwaitsAuthorization(); ++i) Sleep(5);
    EXPECT_FALSE(item->AwaitsAuthorization());
    // The reply, subtype 0x1A, carries the asker's identifier with its length byte, then 01 for
    // granted and an empty 00 00 reason. The refusal later differs only in that flag byte.
    EXPECT_EQ(ToHex(LastPayload(0x1A)), "06 31 31 31 31 31 31 01 00 00");
}

TEST_F(PeerTest, QuestionWaitsWithoutStoppingTheSession) {
    SignIn();
    SignInPeer();
    RecordQuestions(*peer);
    CICQCLItem* peerItem = nullptr;
    ASSERT_TRUE(engine->AddContact(CString(u"666666"), CString(u"Friends"), CString(), 1));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    peerItem = engine->GetCLItem(CString(u"666666"));
    // An empty reason, whose encoding is checked at the end of the test.
    ASSERT_TRUE(engine->AuthorizationRequest(peerItem, CString()));
    ASSERT_TRUE(WaitForQuestions(1));
    // The question is open: messages still arrive, and asking again adds no question.
    ASSERT_TRUE(engine->AuthorizationRequest(peerItem, CString()));
    engine->SendMessageW(u"666666", u"still there?");
    ASSERT_TRUE(peerEvents.WaitFor(
        [](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"still there?"; }));
    // Both requests must have reached the server and been handled. The marker is sent after them,
    // so once the peer has it, the second request has had its turn and any second question would
    // already be recorded.
    ASSERT_TRUE(server.WaitForSnacCount(0x13, 0x18, 2));
    ASSERT_TRUE(server.WaitUntilHandled());
    engine->SendMessageW(u"666666", u"marker");
    ASSERT_TRUE(peerEvents.WaitFor([](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"marker"; }));
    EXPECT_EQ(QuestionCount(), 1u);
    // Refused: the reply says so.
    ASSERT_TRUE(peer->AnswerAuthorization(CString(u"111111"), false, false));
    ASSERT_TRUE(server.WaitForSnac(0x13, 0x1A));
    // The same layout as the grant, with 00 where the grant had 01.
    EXPECT_EQ(ToHex(LastPayload(0x1A)), "06 31 31 31 31 31 31 00 00 00");
    // The request from an empty reason carries length 0 and the trailer.
    EXPECT_EQ(ToHex(LastPayload(0x18)), "06 36 36 36 36 36 36 00 00 00 00");
}

TEST_F(PeerTest, MalformedAndIgnoredRequestsAskNothing) {
    // Adds a type 0x000E record for 777777 to the main user's stored list. That is the kind
    // IgnoreListSilencesThePeerUntilRemoved finds after AddContactToIgnoreList.
    server.SetServerItems(kUin, [] {
        auto list = BaseList();
        list.push_back(Privacy("777777", 0x0300, 0x000E));
        return list;
    }());
    SignIn();
    RecordQuestions(*engine);
    auto session = server.Session(kUin);
    // Each frame below must be dropped without raising a question and without ending the session.
    session->SendSnac(0x0013, 0x0019, 0, 0, Hex("09 31 32"));            // sender longer than the packet
    session->SendSnac(0x0013, 0x0019, 0, 0, Hex("00"));                  // no sender
    // The sender is valid, but the reason length 00 09 is followed by only two bytes.
    session->SendSnac(0x0013, 0x0019, 0, 0, AuthRequest("8", Hex("00 09 61 62")));  // reason past the end
    session->SendSnac(0x0013, 0x0019, 0, 0, AuthRequest("777777", Hex("00 00 00 00")));  // ignored person
    session->SendSnac(0x0013, 0x000E, 0, 1, Bytes());                    // acknowledgement without a code
    session->SendSnac(0x0013, 0x0008, 0, 0, Hex("00 09 31"));            // pushed record cut short
    // Lets the engine handle all six frames before the count is read, so a zero is not read too
    // early.
    WaitUntilIdle();
    EXPECT_EQ(QuestionCount(), 0u);
    // State 2 is the signed-in state SignInPeer also waits for. It shows no frame ended the
    // session.
    EXPECT_EQ(engine->GetSessionState(), 2);
    // An empty tail has no reason length at all, unlike the overlong one above, and it still
    // counts as a request.
    session->SendSnac(0x0013, 0x0019, 0, 0, AuthRequest("888888", Bytes()));  // no reason at all: still a request
    ASSERT_TRUE(WaitForQuestions(1));
    EXPECT_EQ(questions[0].first, u"888888");
}

TEST_F(PeerTest, FutureGrantIsSentAsWritten) {
    SignIn();
    // Needs no peer session: the frame, subtype 0x14, goes to the server at once.
    ASSERT_TRUE(engine->GrantFutureAuthorization(CString(u"666666"), CString(u"ok")));
    ASSERT_TRUE(server.WaitForSnac(0x13, 0x14));
    // Length byte and identifier, then two-byte reason length 00 02, the reason, and 00 00.
    EXPECT_EQ(ToHex(LastPayload(0x14)), "06 36 36 36 36 36 36 00 02 6F 6B 00 00");
    // An empty identifier makes the call return false.
    EXPECT_FALSE(engine->GrantFutureAuthorization(CString(), CString()));
}

TEST_F(PeerTest, IgnoreListSilencesThePeerUntilRemoved) {
    SignIn();
    SignInPeer();
    ASSERT_TRUE(engine->AddContact(CString(u"666666"), CString(u"Friends"), CString(), 0));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    CICQCLItem* item = engine->GetCLItem(CString(u"666666"));
    // The peer's presence (sent again when it announces its capabilities)
    // must be in before the clear, or its update passes for the ignore one.
    WaitUntilIdle();
    events.Clear();
    ASSERT_TRUE(engine->AddContactToIgnoreList(CString(u"666666")));
    ASSERT_TRUE(events.WaitFor([item](const Event& e) { return e.name == "OnContactUpdate" && e.item == item; }));
    // The ignore mark is set on the same item object looked up before the change.
    EXPECT_TRUE(item->inIgnoreList);
    ASSERT_TRUE(events.WaitFor(Named("OnMenuChanged")));
    // The main user's stored list now holds a type 0x000E record for the peer.
    EXPECT_TRUE(ServerHas(kUin, "666666", 0x000E));
    // Dropped by the server, and by the engine when a server lets one through.
    peer->SendMessageW(u"111111", u"hello?");
    // Injected straight into the main session as family 4, subtype 7. It holds two 32-bit words,
    // channel 1, a length byte with the peer's identifier, two zero words, then a channel-one
    // body. The engine's own ignore check must drop it.
    server.Session(kUin)->SendSnac(0x0004, 0x0007, 0, 0,
                                   Writer().U32(1).U32(2).U16(1).U8(6).Text("666666").U16(0).U16(0)
                                       .Raw(ChannelOneText("leaked")).Get());
    WaitUntilIdle();
    // Neither message raised a receive event on the main engine.
    EXPECT_EQ(events.Count(Named("OnReceivMessage")), 0u);
    // Removed: at once, before the server answers.
    ASSERT_TRUE(engine->DeleteContactFromIgnoreList(static_cast<const CICQContactList&>(engine->GetContactList()).FindInIgnoreList(CString(u"666666"))));
    EXPECT_FALSE(item->inIgnoreList);
    ASSERT_TRUE(server.WaitForSnac(0x13, 0x0A));
    ASSERT_TRUE(server.WaitUntilHandled());
    // After the delete frame, subtype 0x0A, is handled, the server no longer stores the ignore
    // record.
    EXPECT_FALSE(ServerHas(kUin, "666666", 0x000E));
    peer->SendMessageW(u"111111", u"now?");
    // With the record gone, the peer's messages arrive again.
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"now?"; }));
}

TEST_F(PeerTest, InvisibleListHidesTheUserFromThePeer) {
    SignIn();
    ASSERT_TRUE(engine->AddContactToInvisibleList(CString(u"666666")));
    // The add goes out as subtype 0x08, stored on the server as a type 0x0003 record.
    ASSERT_TRUE(server.WaitForSnac(0x13, 0x08));
    WaitUntilIdle();  // the acknowledgement has been applied
    const auto& list = static_cast<const CICQContactList&>(engine->GetContactList());
    // The engine keeps a local invisible-list entry once the acknowledgement is applied.
    EXPECT_NE(list.FindInInvisibleList(CString(u"666666")), nullptr);
    EXPECT_TRUE(ServerHas(kUin, "666666", 0x0003));
    SignInPeer();  // the peer lists the user, but is on the user's invisible list
    // The peer's list holds the user from the items given in SetUp.
    CICQCLItem* user = peer->GetCLItem(CString(u"111111"));
    ASSERT_NE(user, nullptr);
    // A message reaches the peer behind any presence the server sent it.
    ASSERT_TRUE(server.WaitUntilHandled());
    // Sent by the server from an unrelated sender. Once it arrives, whatever presence the server
    // queued before it has been handled.
    ASSERT_TRUE(server.SendMessage(kPeer, "424242", 1, ChannelOneText("marker")));
    ASSERT_TRUE(peerEvents.WaitFor([](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"marker"; }));
    // The user stays offline on the peer's side.
    EXPECT_EQ(user->IsOnline(), 0);
    // No login event was ever raised for the user.
    EXPECT_EQ(peerEvents.Count(Named("OnContactLogin")), 0u);
}

TEST_F(PeerTest, PrivacyAddRejectedLeavesTheListsAlone) {
    SignIn();
    // The next list edit gets result 0x0003. The engine answers it with the "exists" message box
    // checked below.
    server.ForceSsiResults({{0x0003}});
    // Queued answer that closes that box.
    DeviceQueueMessageBoxAnswer(IDOK);
    ASSERT_TRUE(engine->AddContactToVisibleList(CString(u"222222")));
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(DeviceShownMessageBoxes()[0].caption, English(IDS_SSI_EXISTS_CAPTION));
    EXPECT_EQ(DeviceShownMessageBoxes()[0].text, English(IDS_SSI_EXISTS_TEXT));
    // Lets the engine finish after the box closes, before the list is read.
    WaitUntilIdle();
    // The engine changes the mark under the list's lock: read it so too.
    CICQCLItem* contact = engine->GetCLItem(CString(u"222222"));
    ASSERT_NE(contact, nullptr);
    auto visible = [&] {
        ContactListGuard guard(engine->GetContactList());
        return contact->inVisibleList != 0;
    };
    EXPECT_FALSE(visible());
    // Nor does the visible list hold an entry for it.
    EXPECT_EQ(static_cast<const CICQContactList&>(engine->GetContactList()).FindInVisibleList(CString(u"222222")), nullptr);
    // A record pushed by the account's other client is taken.
    server.PushSsi(kUin, 0x0008, Privacy("222222", 0x0400, 0x0002));
    ASSERT_TRUE(events.WaitFor(Named("OnMenuChanged")));
    // Polled with the lock taken on each read.
    for (int i = 0; i < 2000 && !visible(); ++i) Sleep(5);
    EXPECT_TRUE(visible());
}

TEST_F(PeerTest, VisibilityIsWrittenToThePrivacyRecord) {
    SignIn();
    // Parses one list item from the start of each client frame of the given subtype and keeps
    // those of type 0x0004. Frames that fail to parse are skipped.
    auto visibilityEdits = [this](uint16_t subtype) {
        std::vector<SsiItem> found;
        for (const auto& frame : ClientSnacs(0x13, subtype)) {
            oscar::Reader reader(frame.snac->payload);
            SsiItem item;
            if (oscar::ReadSsiItem(reader, item) && item.type == 0x0004) found.push_back(item);
        }
        return found;
    };
    // With no such record yet, the first change adds one with subtype 0x08.
    engine->SetVisibility(2);
    ASSERT_TRUE(server.WaitForSnac(0x13, 0x08));
    auto added = visibilityEdits(0x08);
    ASSERT_EQ(added.size(), 1u);
    // TLV 0x00CA holds one byte, the chosen value 2; TLV 0x00CB holds four FF bytes.
    EXPECT_EQ(ToHex(added[0].tlvs), "00 CA 00 01 02 00 CB 00 04 FF FF FF FF");
    // The second change edits the same item id with subtype 0x09; only the 0x00CA byte becomes 03.
    engine->SetVisibility(3);
    ASSERT_TRUE(server.WaitForSnac(0x13, 0x09));
    auto changed = visibilityEdits(0x09);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].itemId, added[0].itemId);
    EXPECT_EQ(ToHex(changed[0].tlvs), "00 CA 00 01 03 00 CB 00 04 FF FF FF FF");
    EXPECT_TRUE(visibilityEdits(0x11).empty());  // no bracket around them
}

TEST_F(PeerTest, VisibilityChosenOfflineIsWrittenWhenItDiffers) {
    // chosen is set before sign-in, stored is what the server record holds, and written says
    // whether one modify frame is expected.
    struct Case {
        BYTE chosen;
        BYTE stored;
        bool written;
    } cases[] = {{4, 1, true}, {4, 4, false}};
    for (const Case& c : cases) {
        // Labels the rounds 41 and 44, the chosen and stored values side by side.
        SCOPED_TRACE(int(c.chosen) * 10 + c.stored);
        auto list = BaseList();
        // A type 4 record with item id 0x0500, in the same TLV layout the engine writes.
        list.push_back({"", 0, 0x0500, 0x0004, Writer().Tlv(0x00CA, Bytes{c.stored}).Tlv32(0x00CB, 0xFFFFFFFF).Get()});
        server.SetServerItems(kUin, list);
        // Frames accumulate across rounds, so the count is compared as a difference from this
        // value.
        size_t before = ClientSnacs(0x13, 0x09).size();
        // A fresh engine each round; the visibility is set before SignIn, while offline.
        MakeEngine();
        engine->SetVisibility(c.chosen);
        SignIn();
        WaitUntilIdle();
        // The server must handle any edit before frames are counted.
        ASSERT_TRUE(server.WaitUntilHandled());
        EXPECT_EQ(ClientSnacs(0x13, 0x09).size(), before + (c.written ? 1 : 0));
        // The engine keeps the offline choice in both rounds.
        EXPECT_EQ(engine->GetVisibility(), c.chosen);
        auto items = server.ServerItems(kUin);
        auto record = std::find_if(items.begin(), items.end(), [](const SsiItem& i) { return i.type == 4; });
        ASSERT_NE(record, items.end());
        // The server's record ends with the chosen value either way: written in round 41, already
        // there in round 44.
        EXPECT_EQ(ToHex(record->tlvs), ToHex(Writer().Tlv(0x00CA, Bytes{c.chosen}).Tlv32(0x00CB, 0xFFFFFFFF).Get()));
        // Dropping the engine and clearing events makes the next round start without either.
        engine.reset();
        events.Clear();
    }
}
