// User details against the loopback server: the eight reply parts filed
// into the own item, a contact and a detail-only item; saves read back by
// another engine; faults of the server's replies.
#include <atomic>
#include <functional>
#include <thread>
#include <optional>

#include "platform/ui/Device.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Wait.h"

using oscar::Bytes;
using oscar::Details;
using oscar::DirectoryFault;
using oscar::Writer;

namespace {

std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

using testsupport::WaitUntil;

// Builds one server-list packet: group "General" (id 1, item 0, type 1), then each contact in
// group 1 with item ids from 10 and type 0, ending with time 0; for two contacts the count is 3
// and the items are 10 and 11.
Bytes ListOf(std::initializer_list<std::string> contacts) {
    Writer list;
    list.U8(0).U16(uint16_t(1 + contacts.size()));
    list.U16(7).Text("General").U16(1).U16(0).U16(1).U16(0);
    uint16_t item = 10;
    for (const std::string& contact : contacts)
        list.U16(uint16_t(contact.size())).Text(contact).U16(1).U16(item++).U16(0).U16(0);
    return list.U32(0).Get();
}

// Gives two interests, one past background and one affiliation; the tests wait on
// affiliations[0].category == 200 as the sign that a reply's parts have been filed.
Details Alice() {
    Details d;
    d.nick = "alice";
    d.first = "Alice";
    d.last = "Liddell";
    d.email = "alice@example.org";
    d.homeCity = "Oxford";
    d.homeCountry = 44;
    d.authorization = 0;
    d.webAware = 1;
    d.age = 30;
    d.gender = 1;
    d.birthYear = 1996;
    d.birthMonth = 3;
    d.birthDay = 5;
    d.languages[0] = 12;
    d.emails = {"a2@example.org", "a3@example.org"};
    d.company = "Looking Glass";
    d.occupation = 7;
    d.notes = "Curious.";
    d.interests = {{100, "chess"}, {101, "rabbits"}};
    d.pastBackgrounds = {{300, "school"}};
    d.affiliations = {{200, "club"}};
    return d;
}

class UserInfo : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // 222222 is both a contact of kUin's list and an account the peer engine signs in with.
        server.AddAccount("222222", "other");
        server.SetServerList(kUin, {ListOf({"222222", "screenname"})});
        peerLoop = std::make_unique<CMessageLoop>();
    }
    void TearDown() override {
        // The peer holds its loop's message queue, so it is destroyed before the loop.
        peer.reset();
        peerLoop.reset();
        EngineTest::TearDown();
    }
    void SignInPeer() {
        // A second engine for 222222, with its own event recorder and loop, signed in against the
        // same loopback login port.
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &context);
        peer->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"222222");
            s.password = CString(u"other");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        peer->Login(0);
        ASSERT_TRUE(peerEvents.WaitForLogin(0));
        // Waits for the server as well as the event, so the peer's requests are sent on a finished
        // session.
        ASSERT_TRUE(server.WaitUntilReady("222222"));
    }
    // Asks for a contact's details and waits for the last part's effect.
    CFullUserInfo DetailsOf(CSnacwire& engine, const CString& id, const std::function<bool(const CFullUserInfo&)>& done) {
        // A missing item is recorded as a failure and an empty info is returned rather than
        // dereferencing null.
        CICQCLItem* item = engine.GetCLItem(id);
        EXPECT_NE(item, nullptr);
        if (!item) return CFullUserInfo();
        EXPECT_EQ(engine.RequesFullInfo(item), 1);
        EXPECT_TRUE(WaitUntil([&] { return done(engine.GetFullInfo(item)); }));
        return engine.GetFullInfo(item);
    }
    // Counts every 15/2 the client has sent, used to tell whether a new detail request went out.
    size_t DetailRequests() { return ClientSnacs(0x0015, 0x0002).size(); }

    EventRecorder peerEvents;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
};

}  // namespace

TEST_F(UserInfo, SignInFilesOwnDetailsAndFollowsThePrivacyOptions) {
    server.People().SetDetails(kUin, Alice());
    SignIn();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetOwnFullInfo().affiliations[0].category == 200; }));
    CFullUserInfo own = engine->GetOwnFullInfo();
    EXPECT_EQ(Text(own.nick), u"alice");
    EXPECT_EQ(Text(own.lastName), u"Liddell");
    EXPECT_EQ(own.homeCountry, 44);
    EXPECT_EQ(own.birthDay, 5);
    EXPECT_EQ(own.languages[0], 12);
    EXPECT_EQ(Text(own.company), u"Looking Glass");
    EXPECT_EQ(Text(own.notes), u"Curious.");
    EXPECT_EQ(Text(own.interests[1].keywords), u"rabbits");
    // Only two interests were sent, so slot 2 keeps category 0.
    EXPECT_EQ(own.interests[2].category, 0);  // count 2: the other slots stay empty
    EXPECT_EQ(Text(own.pastBackgrounds[0].keywords), u"school");
    ASSERT_EQ(own.emails.size(), 2u);
    EXPECT_EQ(Text(engine->GetUserAlias()), u"alice");
    // Authorization byte 0 means the user asks for authorization.
    EXPECT_EQ(engine->GetSettings().authorizationRequired, 1);
    EXPECT_EQ(engine->GetSettings().webAware, 1);
}

TEST_F(UserInfo, FailedOwnBasicPartChangesNeitherDetailsNorOptions) {
    Details d = Alice();
    server.People().SetDetails(kUin, d);
    server.People().SetFault(DirectoryFault::FailBasic);
    MakeEngine();
    engine->EditSettings([&](CICQSettings& s) {
        s.authorizationRequired = 0;
        s.webAware = 0;
    });
    // SignIn uses the engine just made, so the options set above are the ones the failed part must
    // leave alone.
    SignIn();
    // The notes part comes after the failed basic part.
    ASSERT_TRUE(WaitUntil([&] { return engine->GetOwnFullInfo().notes.GetLength() > 0; }));
    // The basic part's fields, the nick among them, stay empty while later parts are still filed.
    EXPECT_EQ(engine->GetOwnFullInfo().nick.GetLength(), 0);
    EXPECT_EQ(engine->GetSettings().authorizationRequired, 0);
    EXPECT_EQ(engine->GetSettings().webAware, 0);
    // Without a nick the alias is the account number.
    EXPECT_EQ(Text(engine->GetUserAlias()), u"111111");
}

TEST_F(UserInfo, DetailsSavedByOneEngineAreSeenByAnother) {
    Details before;
    before.nick = "before";
    server.People().SetDetails(kUin, before);
    SignIn();
    // As a page would, edit what the server holds.
    ASSERT_TRUE(WaitUntil([&] { return Text(engine->GetUserAlias()) == u"before"; }));
    CFullUserInfo mine;
    mine.nick = CString(u"Bob");
    mine.firstName = CString(u"Robert");
    mine.lastName = CString(u"Smith");
    mine.email = CString(u"bob@example.org");
    mine.homeCity = CString(u"Leeds");
    mine.homeZip = CString(u"12ab");  // sent as its leading number
    mine.homeCountry = 44;
    mine.workCountry = 49;
    mine.company = CString(u"Acme");
    mine.occupation = 3;
    mine.gender = 2;
    mine.age = 41;
    mine.birthYear = 1985;
    mine.birthMonth = 12;
    mine.birthDay = 24;
    mine.languages[0] = 12;
    mine.languages[2] = 20;
    mine.interests[0] = {110, CString(u"kites")};
    mine.pastBackgrounds[1] = {301, CString(u"college")};
    mine.affiliations[2] = {202, CString(u"union")};
    mine.notes = CString(u"Hello there");
    for (DetailsPart part : {DetailsPart::Basic, DetailsPart::Home, DetailsPart::Work, DetailsPart::Personal,
                             DetailsPart::Interests, DetailsPart::Past, DetailsPart::About})
        EXPECT_EQ(engine->SaveOwnDetails(part, mine), 1);
    // One save per part, seven in all, must reach the server before the results are checked.
    ASSERT_TRUE(WaitUntil([&] { return server.People().Saves().size() == 7; }));
    EXPECT_EQ(Text(engine->GetUserAlias()), u"Bob");
    EXPECT_TRUE(DeviceShownMessageBoxes().empty());
    // The zip went out as a number.
    auto saves = server.People().Saves();
    // saves[1] is the Home part, the second one saved in the loop above.
    const oscar::Tlv* zip = oscar::FindTlv(saves[1], 0x026C);
    ASSERT_NE(zip, nullptr);
    // "12ab" is sent as 12 in four bytes, least significant first.
    EXPECT_EQ(zip->value, (Bytes{12, 0, 0, 0}));

    // Gives the peer a list holding 111111, so GetCLItem finds the account that saved.
    server.SetServerList("222222", {ListOf({"111111"})});
    SignInPeer();
    CFullUserInfo seen = DetailsOf(*peer, CString(u"111111"),
                                   [](const CFullUserInfo& i) { return i.affiliations[2].category == 202; });
    EXPECT_EQ(Text(seen.nick), u"Bob");
    EXPECT_EQ(Text(seen.firstName), u"Robert");
    EXPECT_EQ(Text(seen.email), u"bob@example.org");
    EXPECT_EQ(Text(seen.homeCity), u"Leeds");
    EXPECT_EQ(Text(seen.homeZip), u"12");
    EXPECT_EQ(seen.workCountry, 49);
    EXPECT_EQ(Text(seen.company), u"Acme");
    EXPECT_EQ(seen.occupation, 3);
    EXPECT_EQ(seen.gender, 2);
    EXPECT_EQ(seen.age, 41);
    EXPECT_EQ(seen.birthMonth, 12);
    EXPECT_EQ(seen.languages[0], 12);
    EXPECT_EQ(seen.languages[1], 20);  // the languages that are set, in order
    EXPECT_EQ(Text(seen.interests[0].keywords), u"kites");
    EXPECT_EQ(Text(seen.pastBackgrounds[1].keywords), u"college");
    EXPECT_EQ(Text(seen.notes), u"Hello there");
    // The peer names the contact after the nick it read.
    EXPECT_EQ(Text(peer->GetCLItem(CString(u"111111"))->GetName()), u"Bob");
}

TEST_F(UserInfo, EditingOfflineSavesNothingAndTellsTheUser) {
    server.People().SetDetails(kUin, Alice());
    SignIn();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetOwnFullInfo().affiliations[0].category == 200; }));
    engine->Logoff();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetSessionState() == 0; }));
    size_t sent = DetailRequests();
    CFullUserInfo edited = engine->GetOwnFullInfo();
    edited.nick = CString(u"changed");
    DeviceQueueMessageBoxAnswer(IDOK);
    // Offline, SaveOwnDetails returns 0, shows one box and leaves the filed details as they were.
    EXPECT_EQ(engine->SaveOwnDetails(DetailsPart::Basic, edited), 0);
    ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
    EXPECT_EQ(Text(engine->GetOwnFullInfo().nick), u"alice");
    EXPECT_EQ(engine->UpdateAboutUserInfo(), 0);
    // No detail request, for saving or for UpdateAboutUserInfo, goes out while offline.
    EXPECT_EQ(DetailRequests(), sent);
    EXPECT_TRUE(server.People().Saves().empty());
}

TEST_F(UserInfo, RefusedSaveIsToldAndTheServersDetailsReturn) {
    server.People().SetDetails(kUin, Alice());
    SignIn();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetOwnFullInfo().affiliations[0].category == 200; }));
    server.People().SetFault(DirectoryFault::RefuseSaves);
    CFullUserInfo edited = engine->GetOwnFullInfo();
    edited.nick = CString(u"refused");
    DeviceQueueMessageBoxAnswer(IDOK);
    // 1 means the request was sent; the refusal comes back later from the server.
    EXPECT_EQ(engine->SaveOwnDetails(DetailsPart::Basic, edited), 1);  // sent
    ASSERT_TRUE(WaitUntil([] { return DeviceShownMessageBoxes().size() == 1; }));
    // After the refusal the details go back to the server's version, so the nick returns to alice.
    ASSERT_TRUE(WaitUntil([&] { return Text(engine->GetOwnFullInfo().nick) == u"alice"; }));
}

TEST_F(UserInfo, EmailListIsReplacedNotRepeatedOnEachView) {
    server.People().SetDetails("222222", Alice());
    SignIn();
    // Each view asks again and waits for that request's frame; the count of two emails shows each
    // reply replaces the list instead of adding to it.
    for (int view = 0; view < 3; ++view) {
        size_t before = DetailRequests();
        CICQCLItem* item = engine->GetCLItem(CString(u"222222"));
        ASSERT_EQ(engine->RequesFullInfo(item), 1);
        ASSERT_TRUE(WaitForSnacCount(0x0015, 0x0002, before + 1));
        ASSERT_TRUE(WaitUntil([&] { return engine->GetFullInfo(item).affiliations[0].category == 200; }));
        EXPECT_EQ(engine->GetFullInfo(item).emails.size(), 2u) << "view " << view;
    }
}

TEST_F(UserInfo, ServerFaultsAreBoundedByThePacket) {
    server.People().SetDetails("222222", Alice());
    SignIn();
    server.People().SetFault(DirectoryFault::TooManyInterests);
    CFullUserInfo seen = DetailsOf(*engine, CString(u"222222"),
                                   [](const CFullUserInfo& i) { return i.affiliations[0].category == 200; });
    // The server sends six interests; only four slots are filled and the rest are dropped.
    EXPECT_EQ(seen.interests[3].category, 104);  // only the first four of six
    EXPECT_EQ(Text(seen.interests[3].keywords), u"interest 4");

    // A basic part whose nick runs past the packet is dropped whole; the
    // other parts still arrive.
    Details other = Alice();
    other.notes = "second";
    server.AddAccount("333333", "x");
    server.People().SetDetails("333333", other);
    server.People().SetFault(DirectoryFault::OverlongString);
    // 333333 is not on the list, so a detail-only item is made to receive its replies and is
    // removed afterwards.
    CICQCLItem* item = engine->AddDetailOnlyItem(333333);
    ASSERT_EQ(engine->RequesFullInfo(item), 1);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetFullInfo(item).affiliations[0].category == 200; }));
    EXPECT_EQ(Text(engine->GetFullInfo(item).notes), u"second");
    // The basic part with the overlong nick is not filed at all, so the nick stays empty.
    EXPECT_EQ(engine->GetFullInfo(item).nick.GetLength(), 0);
    engine->RemoveDetailOnlyItem(item);
}

TEST_F(UserInfo, NothingIsAskedForAScreenNameNoItemOrOffline) {
    MakeEngine();
    CICQCLItem self(engine.get(), CString(u"222222"), 0, CTLVCol(), 0);
    // An item made before signing on gets no request and the call returns 0.
    EXPECT_EQ(engine->RequesFullInfo(&self), 0);  // not online
    SignIn();
    EXPECT_EQ(engine->RequesFullInfo(nullptr), 0);
    EXPECT_EQ(engine->RequesFullInfo(engine->GetCLItem(CString(u"screenname"))), 0);
    // Requests reach the server in order: once the one sent afterwards has
    // arrived, any request for the screen name would have too.
    ASSERT_EQ(engine->RequesFullInfo(engine->GetCLItem(CString(u"222222"))), 1);
    // Picks out 15/2 packets of 20 bytes whose bytes 14 and 15 hold 0x04D0 and returns their last
    // four bytes, the account asked about.
    auto target = [](const oscar::RecordedFrame& f) -> std::optional<Bytes> {
        if (!f.snac || f.snac->family != 0x0015 || f.snac->subtype != 0x0002) return std::nullopt;
        const Bytes& p = f.snac->payload;
        if (p.size() != 20 || p[14] != 0xD0 || p[15] != 0x04) return std::nullopt;  // subtype 0x04D0
        return Bytes(p.end() - 4, p.end());
    };
    ASSERT_TRUE(server.WaitForFrame([&](const oscar::RecordedFrame& f) {
        return target(f) == Bytes{0x0E, 0x64, 0x03, 0x00};  // 222222, low byte first
    }));
    std::vector<Bytes> targets;
    for (const auto& frame : server.Frames())
        if (auto t = target(frame)) targets.push_back(*t);
    // Any request for the screen name or the null item would add a third target here.
    ASSERT_EQ(targets.size(), 2u);  // the own details at sign-in, then 222222
    EXPECT_EQ(targets[0], (Bytes{0x07, 0xB2, 0x01, 0x00}));  // 111111
}

TEST_F(UserInfo, DetailOnlyItemTakesItsRepliesAndGoesUnderTheLock) {
    server.AddAccount("444444", "x");
    server.People().SetDetails("444444", Alice());
    SignIn();
    // Items come and go while replies for them are being filed.
    for (int round = 0; round < 5; ++round) {
        CICQCLItem* item = engine->AddDetailOnlyItem(444444);
        ASSERT_EQ(engine->RequesFullInfo(item), 1);
        if (round == 4) {
            ASSERT_TRUE(WaitUntil([&] { return engine->GetFullInfo(item).affiliations[0].category == 200; }));
            EXPECT_EQ(Text(engine->GetFullInfo(item).nick), u"alice");
        }
        engine->RemoveDetailOnlyItem(item);
    }
    {
        // Holds the contact list's lock while reading the temporary items, which must all be gone
        // after the five removals.
        ContactListGuard guard(engine->GetContactList());
        EXPECT_TRUE(engine->GetTempItems().empty());
    }
}

TEST_F(UserInfo, ReadersOnOtherThreadsNeverSeeHalfAReply) {
    server.People().SetDetails("222222", Alice());
    SignIn();
    CICQCLItem* contact = engine->GetCLItem(CString(u"222222"));
    ASSERT_NE(contact, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // A page and the contact list reading while the loop files replies.
    std::thread reader([&] {
        while (!stop) {
            CFullUserInfo copy = engine->GetFullInfo(contact);
            CString name = contact->GetName();
            CString alias = engine->GetUserAlias();
            // The list must be whole at every read: 0 before the first reply or 2 after it, never
            // a count caught mid-filing.
            if (copy.emails.size() != 0 && copy.emails.size() != 2) ADD_FAILURE() << copy.emails.size();
            (void)name.GetLength();
            (void)alias.GetLength();
            ++reads;
        }
    });
    // Ten requests, each waiting until its frame is recorded, so replies are filed while the
    // reader runs.
    for (int round = 0; round < 10; ++round) {
        size_t before = DetailRequests();
        ASSERT_EQ(engine->RequesFullInfo(contact), 1);
        ASSERT_TRUE(WaitForSnacCount(0x0015, 0x0002, before + 1));
    }
    ASSERT_TRUE(WaitUntil([&] { return engine->GetFullInfo(contact).affiliations[0].category == 200; }));
    // More than 100 reads make sure the reader overlapped the filing before it is stopped.
    ASSERT_TRUE(WaitUntil([&] { return reads > 100; }));
    stop = true;
    reader.join();
    EXPECT_EQ(Text(contact->GetName()), u"alice");
}
