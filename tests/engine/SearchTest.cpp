// Directory search against the loopback server's accounts: by number, by
// email and white pages, several result packets, refused and replaced
// searches, and adding a found person.
#include <functional>

#include "platform/ui/Device.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Wait.h"

using oscar::Details;

namespace {

// Reads the CString through its WCHAR pointer so results can be compared with u"" literals.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

using testsupport::WaitUntil;

// The last name is always "Brown", so a last-name search matches every account the fixture
// creates.
Details Person(const std::string& nick, const std::string& first, const std::string& email, uint8_t gender,
               uint16_t age, uint16_t country) {
    Details d;
    d.nick = nick;
    d.first = first;
    d.last = "Brown";
    d.email = email;
    d.gender = gender;
    d.age = age;
    d.homeCountry = country;
    return d;
}

// Four accounts: amy 25 and ann 34 (gender 1, country 44), andy 37 (gender 2, country 49) and bert
// 61 (gender 2, country 44). Bert has an empty nick, which the add-contact test relies on.
class Search : public EngineTest {
protected:
    void SetUp() override {
        // The base setup runs first; the accounts and details are in place before any test signs
        // in.
        EngineTest::SetUp();
        for (const char* uin : {"200001", "200002", "200003", "200004"}) server.AddAccount(uin, "x");
        server.People().SetDetails("200001", Person("amy", "Amy", "amy@example.org", 1, 25, 44));
        server.People().SetDetails("200002", Person("ann", "Ann", "ann@example.org", 1, 34, 44));
        server.People().SetDetails("200003", Person("andy", "Andrew", "andy@example.org", 2, 37, 49));
        server.People().SetDetails("200004", Person("", "Bert", "bert@example.org", 2, 61, 44));
    }
    // Runs a search to its end; the numbers found, in order.
    std::vector<DWORD> Run(CICQFindInfo find) {
        // EXPECT, not ASSERT: if Find refuses, the test still goes on and reads whatever results
        // the engine holds.
        EXPECT_EQ(engine->Find(&find), 1);
        // Polls until the engine reports no search running; only then is the result list read.
        EXPECT_TRUE(WaitUntil([&] { return !engine->IsSearchRunning(); }));
        std::vector<DWORD> numbers;
        for (const CUserInfo& person : engine->GetSerachResult()) numbers.push_back(person.number);
        return numbers;
    }
    // The TLVs (little-endian headers) of the last white-pages request.
    std::vector<oscar::Tlv> LastWhitePagesTlvs() {
        // Scans the client's 0x0015/0x0002 requests from newest to oldest. The pair 0x5F, 0x05 at
        // offset 14 marks a white-pages request, and its TLVs begin at offset 16. The size check
        // keeps both indexes in range.
        auto requests = ClientSnacs(0x0015, 0x0002);
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            const oscar::Bytes& p = it->snac->payload;
            if (p.size() >= 16 && p[14] == 0x5F && p[15] == 0x05)
                return oscar::ParseTlvsLE(oscar::Bytes(p.begin() + 16, p.end()));
        }
        // No matching request: the empty vector makes the callers' size assertions fail instead of
        // indexing past the end.
        return {};
    }
};

// Only the number is set; every other field keeps its default.
CICQFindInfo ByNumber(DWORD number) {
    CICQFindInfo find;
    find.number = number;
    return find;
}

CICQFindInfo ByEmail(const char16_t* email) {
    CICQFindInfo find;
    find.kind = FindKind::ByEmail;
    find.email = CString(email);
    return find;
}

CICQFindInfo WhitePages() {
    CICQFindInfo find;
    find.kind = FindKind::WhitePages;
    return find;
}

}  // namespace

// Numbers come back in the order the results arrived, so every expectation is an ordered list.
TEST_F(Search, EachKindFindsTheServersAccounts) {
    SignIn();
    EXPECT_EQ(Run(ByNumber(200003)), (std::vector<DWORD>{200003}));
    std::vector<CUserInfo> found = engine->GetSerachResult();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Text(found[0].nick), u"andy");
    EXPECT_EQ(Text(found[0].firstName), u"Andrew");
    EXPECT_EQ(found[0].gender, 2);
    EXPECT_EQ(found[0].age, 37);

    EXPECT_EQ(Run(ByEmail(u"ANN@example.org")), (std::vector<DWORD>{200002}));
    EXPECT_EQ(Run(ByNumber(999999)), (std::vector<DWORD>{}));  // nothing found: one empty last result

    // Traced against the fixture: "an" matches Ann and Andrew; gender 1 with country 44 gives amy
    // and ann; ages 30 to 39 give 34 and 37; only bert is 60 or over. None of the four accounts is
    // signed in, so "online only" finds nobody.
    struct Case {
        const char* name;
        std::function<void(CICQFindInfo&)> fill;
        std::vector<DWORD> expected;
    } cases[] = {
        {"first name prefix", [](CICQFindInfo& f) { f.firstName = CString(u"an"); }, {200002, 200003}},
        {"last name, three packets", [](CICQFindInfo& f) { f.lastName = CString(u"Brown"); },
         {200001, 200002, 200003, 200004}},
        {"gender and country", [](CICQFindInfo& f) { f.gender = 1; f.country = 44; }, {200001, 200002}},
        {"age 30-39", [](CICQFindInfo& f) { f.minAge = 30; f.maxAge = 39; }, {200002, 200003}},
        {"age 60...", [](CICQFindInfo& f) { f.minAge = 60; f.maxAge = kOpenAgeLimit; }, {200004}},
        {"online only", [](CICQFindInfo& f) { f.onlineOnly = 1; f.lastName = CString(u"Brown"); }, {}},
    };
    // Each case starts from a fresh white-pages form, so one case's fields never carry into the
    // next.
    for (const Case& c : cases) {
        CICQFindInfo find = WhitePages();
        c.fill(find);
        EXPECT_EQ(Run(find), c.expected) << c.name;
    }
}

TEST_F(Search, WhitePagesRequestCarriesOnlyTheChosenFields) {
    SignIn();
    // An empty form still sends one TLV, 0x0230, with value 0 (online-only off).
    Run(WhitePages());
    auto tlvs = LastWhitePagesTlvs();
    ASSERT_EQ(tlvs.size(), 1u);  // an empty form: online-only alone, off
    EXPECT_EQ(tlvs[0].type, 0x0230);
    EXPECT_EQ(tlvs[0].value, (oscar::Bytes{0}));

    CICQFindInfo find = WhitePages();
    find.minAge = 30;
    find.maxAge = 39;
    // Country 0xFFFF and language 0xFF are the "any" values and must send no TLV. That leaves
    // three: age, keywords and online-only.
    find.country = 0xFFFF;  // "any"
    find.language = 0xFF;   // "any"
    find.interests = 5;
    find.keywords = CString(u"go");
    Run(find);
    tlvs = LastWhitePagesTlvs();
    ASSERT_EQ(tlvs.size(), 3u);
    EXPECT_EQ(tlvs[0].type, 0x0168);
    // Minimum and maximum age, each as a little-endian 16-bit value: 30 then 39.
    EXPECT_EQ(tlvs[0].value, (oscar::Bytes{30, 0, 39, 0}));
    EXPECT_EQ(tlvs[1].type, 0x01EA);
    // Interests code 5 (LE), then the string length 3 (LE), counting "go" and its terminating
    // zero.
    EXPECT_EQ(tlvs[1].value, (oscar::Bytes{5, 0, 3, 0, 'g', 'o', 0}));
    EXPECT_EQ(tlvs[2].type, 0x0230);
}

TEST_F(Search, EmptySearchesAreRefusedAndBlockNothing) {
    MakeEngine();
    CICQFindInfo number = ByNumber(200001);
    // Refused while offline; the same request succeeds after sign-in at the end of the test.
    EXPECT_EQ(engine->Find(&number), 0);  // offline
    SignIn();
    CICQFindInfo zero = ByNumber(0);
    CICQFindInfo empty = ByEmail(u"");
    EXPECT_EQ(engine->Find(nullptr), 0);
    EXPECT_EQ(engine->Find(&zero), 0);
    EXPECT_EQ(engine->Find(&empty), 0);
    // None of the refused requests left a search marked running, so the next search is accepted.
    EXPECT_FALSE(engine->IsSearchRunning());
    EXPECT_EQ(Run(number), (std::vector<DWORD>{200001}));
}

TEST_F(Search, TypedNumbersThatAreNoNumbersAreRefusedWithAMessage) {
    SignIn();
    for (const char16_t* typed : {u"abc", u"0", u"4294967296", u""}) {
        // Each refusal shows a message box, so one OK answer is queued for every attempt.
        DeviceQueueMessageBoxAnswer(IDOK);
        EXPECT_EQ(engine->FindByTypedNumber(CString(typed)), 0);
    }
    EXPECT_EQ(DeviceShownMessageBoxes().size(), 4u);
    EXPECT_FALSE(engine->IsSearchRunning());
    // The spaces around the number are trimmed, and the text is accepted.
    EXPECT_EQ(engine->FindByTypedNumber(CString(u" 200002 ")), 1);
    ASSERT_TRUE(WaitUntil([&] { return !engine->IsSearchRunning(); }));
    ASSERT_EQ(engine->GetSerachResult().size(), 1u);
    EXPECT_EQ(engine->GetSerachResult()[0].number, 200002u);
}

TEST_F(Search, UnfinishedSearchIsReplacedOnceQuiet) {
    SignIn();
    // The first request gets no answer, so it stays pending.
    server.People().NeverAnswerSearches(true);
    CICQFindInfo first = ByNumber(200001);
    ASSERT_EQ(engine->Find(&first), 1);
    CICQFindInfo second = ByNumber(200002);
    EXPECT_EQ(engine->Find(&second), 0);  // the first has had no time yet
    ASSERT_TRUE(WaitForSnacCount(0x0015, 0x0002, 1));
    server.People().NeverAnswerSearches(false);
    // A zero timeout makes the pending search count as overdue, and the second search is then
    // accepted.
    engine->SetSearchTimeout(0);  // the first is now overdue
    EXPECT_EQ(Run(second), (std::vector<DWORD>{200002}));
}

TEST_F(Search, LateResultsOfAReplacedSearchAreDropped) {
    SignIn();
    // The zero timeout lets the second Find replace the first before any answer arrives.
    engine->SetSearchTimeout(0);
    CICQFindInfo all = WhitePages();
    all.lastName = CString(u"Brown");
    CICQFindInfo one = ByNumber(200004);
    // Both requests are out before any answer; only the second's results count.
    ASSERT_EQ(engine->Find(&all), 1);
    ASSERT_EQ(engine->Find(&one), 1);
    ASSERT_TRUE(WaitUntil([&] { return !engine->IsSearchRunning(); }));
    // The first search's last result comes before the second's (the server
    // answers in order), so nothing of it can still arrive.
    std::vector<CUserInfo> found = engine->GetSerachResult();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].number, 200004u);
}

TEST_F(Search, ResultPageIsToldByPostedMessages) {
    SignIn();
    WNDCLASSW pageClass{};
    // The window only has to hold posted messages, so the default window procedure is enough.
    pageClass.lpfnWndProc = DefWindowProcW;
    pageClass.lpszClassName = u"SearchResultPage";
    RegisterClassW(&pageClass);
    HWND page = CreateWindowExW(0, u"SearchResultPage", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    engine->SetResultWindow(page);
    CICQFindInfo find = WhitePages();
    find.lastName = CString(u"Brown");
    Run(find);
    // The window is detached before its queue is drained.
    engine->SetResultWindow(nullptr);
    int redraws = 0;
    MSG message;
    while (PeekMessageW(&message, page, WM_USER + 1, WM_USER + 1, PM_REMOVE)) ++redraws;
    EXPECT_GE(redraws, 5);  // the start, then each of four results
    DestroyWindow(page);
}

TEST_F(Search, FoundPersonBecomesAPermanentContact) {
    // The server list starts with just group "General" (id 1), which the found contact is added
    // to.
    server.SetServerItems(kUin, {oscar::SsiItem{"General", 1, 0, 1, {}}});
    SignIn();
    Run(ByNumber(200004));
    std::vector<CUserInfo> found = engine->GetSerachResult();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(engine->AddFoundContact(found[0]), 1);
    // The add completes only once the item is marked as in the server list.
    ASSERT_TRUE(WaitUntil([&] {
        CICQCLItem* item = engine->GetCLItem(CString(u"200004"));
        return item && item->inServerList;
    }));
    CICQCLItem* added = engine->GetCLItem(CString(u"200004"));
    EXPECT_TRUE(events.WaitFor([&](const Event& e) { return e.name == "OnContactAdd" && e.item == added; }));
    // No nick: the number names the contact, on the server's list too.
    EXPECT_EQ(Text(added->GetName()), u"200004");
    // Checks the server's own copy: an item named by the number, in group 1.
    bool stored = false;
    for (const oscar::SsiItem& item : server.ServerItems(kUin))
        if (item.name == "200004" && item.groupId == 1) stored = true;
    EXPECT_TRUE(stored);
    EXPECT_EQ(engine->AddFoundContact(found[0]), 0);  // once only
}

// Both limits are tested. 4294967295, the largest DWORD, is accepted; one more is refused. Zero,
// signs and letters are refused, while surrounding spaces are allowed.
TEST(SearchNumbers, TypedNumbersAreDigitsWithinThirtyTwoBits) {
    struct Case {
        const char16_t* text;
        bool ok;
        DWORD number;
    } cases[] = {
        {u"123456", true, 123456}, {u" 42 ", true, 42},      {u"4294967295", true, 4294967295u},
        {u"4294967296", false, 0}, {u"0", false, 0},         {u"", false, 0},
        {u"abc", false, 0},        {u"12ab", false, 0},      {u"-5", false, 0},
        {u"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Preset to 7; the output is checked only for the accepted cases.
        DWORD number = 7;
        // The failure message prints the text's length, so a failing case can be told apart from
        // the others.
        EXPECT_EQ(ParseUinText(CString(c.text), number), c.ok) << std::u16string(c.text).size();
        if (c.ok) {
            EXPECT_EQ(number, c.number);
        }
    }
}
