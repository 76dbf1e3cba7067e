// The texts of the details pages: the summary's lines under their
// conditions and the technical page's report, compared with the English
// language library's strings.
#include <gtest/gtest.h>

#include "core/CLocalizationManager.h"
#include "snacwire/CCLItemDetailsDlg.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Capabilities.h"
#include "snacwire/DetailsText.h"

namespace {

// Copies the CString up to its terminating zero, so it can be compared with u"" literals.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }
// The English library's string for id, so expectations follow the library's wording rather than
// fixed texts.
std::u16string Lang(int id) { return Text(CLocalizationManager::GetString(id)); }

class DetailsText : public testing::Test {
protected:
    // The English library beside the test programs.
    void SetUp() override {
        // The built program folder: its language library and code lists.
        setenv("ZAVO_HOME", ZAVO_TEST_PROGRAM_DIR, 1);
        CLocalizationManager::Init(CString(u"English"));
        // Stops the test at once if the language library was not loaded, instead of comparing
        // every line against empty strings.
        ASSERT_GT(CLocalizationManager::GetString(IDS_SUMMARY_UIN).GetLength(), 0);
    }
    void TearDown() override {
        CLocalizationManager::Release();
        unsetenv("ZAVO_HOME");
    }
};

// Flattens SummaryLines into label id and text pairs, so a whole summary can be compared in one
// EXPECT_EQ.
std::vector<std::pair<int, std::u16string>> Lines(const CString& id, const CFullUserInfo& info) {
    std::vector<std::pair<int, std::u16string>> out;
    for (const SummaryLine& line : SummaryLines(id, info)) out.push_back({line.label, Text(line.value)});
    return out;
}

void AddTlv(CTLVCol& tlvs, WORD type, std::vector<BYTE> data) {
    // The TLV's length is the data's size cast to WORD.
    tlvs.push_back(CTLV(type, static_cast<WORD>(data.size()), data.data()));
}

}  // namespace

TEST_F(DetailsText, SummaryShowsEachLineOnlyWhenItHasSomethingToSay) {
    using L = std::vector<std::pair<int, std::u16string>>;
    CFullUserInfo empty;
    // Number and nick always; nothing else for empty details.
    EXPECT_EQ(Lines(CString(u"123"), empty), (L{{IDS_SUMMARY_UIN, u"123"}, {IDS_SUMMARY_NICK, u""}}));

    CFullUserInfo full;
    full.nick = CString(u"alice");
    full.firstName = CString(u"Alice");
    full.homeCountry = 44;
    full.homeCity = CString(u"Oxford");
    full.homeStreet = CString(u"High St");
    full.company = CString(u"Looking Glass");
    full.gender = 1;
    full.age = 30;
    full.birthDay = 5;
    full.birthMonth = 3;
    full.birthYear = 1990;
    full.notes = CString(u"Curious.");
    // The name joins the first and last names with one space, even when one of them is empty. The
    // address joins country, city and street with single spaces.
    EXPECT_EQ(Lines(CString(u"123"), full),
              (L{{IDS_SUMMARY_UIN, u"123"},
                 {IDS_SUMMARY_NICK, u"alice"},
                 {IDS_SUMMARY_NAME, u"Alice "},
                 {IDS_SUMMARY_ADDRESS, u"United Kingdom Oxford High St"},
                 {IDS_SUMMARY_COMPANY, u"Looking Glass"},
                 {IDS_SUMMARY_GENDER, Lang(IDS_SUMMARY_GENDER_1)},
                 {IDS_SUMMARY_AGE, u"30"},
                 {IDS_SUMMARY_BIRTHDAY, u"05/03/1990"},
                 {IDS_SUMMARY_NOTES, u"Curious."}}));

    struct Case {
        const char* what;
        std::function<void(CFullUserInfo&)> change;
        int label;
        bool shown;
        std::u16string value;
    } cases[] = {
        {"a last name alone", [](CFullUserInfo& i) { i.lastName = CString(u"Liddell"); }, IDS_SUMMARY_NAME, true,
         u" Liddell"},
        {"a country alone", [](CFullUserInfo& i) { i.homeCountry = 7; }, IDS_SUMMARY_ADDRESS, true, u"Russia  "},
        {"a code no list knows", [](CFullUserInfo& i) { i.homeCountry = 4321; }, IDS_SUMMARY_ADDRESS, false, u""},
        {"a city alone", [](CFullUserInfo& i) { i.homeCity = CString(u"Ely"); }, IDS_SUMMARY_ADDRESS, true, u" Ely "},
        {"gender 2", [](CFullUserInfo& i) { i.gender = 2; }, IDS_SUMMARY_GENDER, true, Lang(IDS_SUMMARY_GENDER_OTHER)},
        {"a birthday without a year", [](CFullUserInfo& i) { i.birthDay = 1; i.birthMonth = 12; }, IDS_SUMMARY_BIRTHDAY,
         false, u""},
        {"a full birthday", [](CFullUserInfo& i) { i.birthDay = 31; i.birthMonth = 12; i.birthYear = 2001; },
         IDS_SUMMARY_BIRTHDAY, true, u"31/12/2001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFullUserInfo info;
        c.change(info);
        L lines = Lines(CString(u"9"), info);
        auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& line) { return line.first == c.label; });
        ASSERT_EQ(found != lines.end(), c.shown);
        if (c.shown) {
            EXPECT_EQ(found->second, c.value);
        }
        // Each case sets one field, so the summary holds the two fixed lines plus at most one
        // more.
        EXPECT_EQ(lines.size(), c.shown ? 3u : 2u);
    }
}

TEST_F(DetailsText, TechnicalReportOfAnOfflineContactOnTheLists) {
    // The contact is offline, so the report starts with the offline status line, followed by one
    // line for each list the contact is on.
    CICQCLItem item(nullptr, CString(u"222222"), 1, CTLVCol(), 1);
    item.inIgnoreList = 1;
    item.inVisibleList = 1;
    EXPECT_EQ(Text(TechnicalText(item)),
              Lang(IDS_STATUS_OFFLINE) + u"\r\n" + Lang(IDS_TECH_IN_IGNORE) + u"\r\n" + Lang(IDS_TECH_IN_VISIBLE) + u"\r\n");
    // A partner build's distribution text names its server.
    item.fullInfo.distributionText = CString(u"3,");
    std::u16string text = Text(TechnicalText(item));
    EXPECT_NE(text.find(u"___________________\r\n" + Lang(IDS_TECH_DISTRIBUTION) +
                        u"\r\n[ Basic Distribution ID : 3, ]\r\n[ 3 - Russia - " + kPartnerServerHost + u" ]\r\n"),
              std::u16string::npos);
    // With "2," the report has no line naming Russia.
    item.fullInfo.distributionText = CString(u"2,");
    EXPECT_EQ(Text(TechnicalText(item)).find(u"Russia"), std::u16string::npos);
}

TEST_F(DetailsText, TechnicalReportOfAnOnlineContact) {
    CICQCLItem item(nullptr, CString(u"222222"), 1, CTLVCol(), 1);
    item.online = 1;
    // Status 0x0100 gives the away label on the first line.
    item.status = 0x0100;
    item.warningLevel = 25;
    AddTlv(item.presenceTlvs, 0x000F, {0x00, 0x01, 0x5F, 0x91});  // 90,001 s: 1 day, 1 hour, 0 minutes
    // A start time of 0 appears as the epoch, Thu Jan 01 1970 00:00:00 GMT.
    AddTlv(item.presenceTlvs, 0x0003, {0x00, 0x00, 0x00, 0x00});
    // These four bytes are shown in order as the external address, 10.0.0.1.
    AddTlv(item.presenceTlvs, 0x000A, {10, 0, 0, 1});
    // Internal address 192.168.1.2, port 5000, type 4, version 9.
    AddTlv(item.presenceTlvs, 0x000C, {192, 168, 1, 2, 0, 0, 0x13, 0x88, 4, 0, 9});
    std::vector<BYTE> capabilities;
    // The two capabilities' bytes are joined into one TLV. The report places the typing one in the
    // first list and the UTF-8 one in the short list.
    for (const char16_t* id : {u"caTyping", u"caUTF8support"}) {
        const CapabilityBytes& bytes = CCapabilityTable::Bytes(id);
        capabilities.insert(capabilities.end(), bytes.begin(), bytes.end());
    }
    AddTlv(item.presenceTlvs, 0x000D, capabilities);
    std::u16string text = Text(TechnicalText(item));
    std::u16string expectedStart = Lang(IDS_STATUS_AWAY) + u"\r\n" + Lang(IDS_TECH_ONLINE_FOR) + u"1" +
                                   Lang(IDS_TECH_DAYS) + u"1" + Lang(IDS_TECH_HOURS) + u"0" +
                                   Lang(IDS_TECH_MINUTES) + u"\r\n" + Lang(IDS_TECH_ONLINE_SINCE) +
                                   u"Thu Jan 01 1970 00:00:00 GMT\r\n___________________\r\n" +
                                   Lang(IDS_TECH_EXTERNAL_IP) + u"10.0.0.1\r\n" + Lang(IDS_TECH_INTERNAL_IP) +
                                   u"192.168.1.2\r\n" + Lang(IDS_TECH_DC_PORT) + u"5000\r\n" +
                                   Lang(IDS_TECH_DC_TYPE) + u"Normal\r\n" + Lang(IDS_TECH_DC_VERSION) + u"9\r\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find(Lang(IDS_TECH_WARNING) + u"25%\r\n"), std::u16string::npos);
    // Capabilities split at the 09 46 prefix: the first list first.
    std::u16string lists = Lang(IDS_TECH_CAPABILITIES) + u"\r\n[ Typing Notifications ]\r\n" +
                           Lang(IDS_TECH_SHORT_CAPABILITIES) + u"\r\n[ UTF8 Messages ]\r\n";
    EXPECT_NE(text.find(lists), std::u16string::npos) << std::string(text.begin(), text.end());
    // The distribution text is empty here, so no distribution section appears.
    EXPECT_EQ(text.find(u"Basic Distribution"), std::u16string::npos);

    // Minutes alone when the session is under an hour; an unknown status gives no line.
    item.presenceTlvs = CTLVCol();
    AddTlv(item.presenceTlvs, 0x000F, {0x00, 0x00, 0x0E, 0x0F});  // 3,599 s
    // Status 0x0777 has no label (StatusLabel returns 0), so the report starts directly with the
    // online time.
    item.status = 0x0777;
    text = Text(TechnicalText(item));
    // 3599 / 60 gives 59 whole minutes, and no hours part appears.
    EXPECT_EQ(text.substr(0, Lang(IDS_TECH_ONLINE_FOR).size() + 2), Lang(IDS_TECH_ONLINE_FOR) + u"59");
    EXPECT_EQ(text.find(Lang(IDS_TECH_HOURS)), std::u16string::npos);
    EXPECT_EQ(StatusLabel(0x0777), 0);
    EXPECT_EQ(StatusLabel(0x2000), IDS_STATUS_FREE_FOR_CHAT);
}

namespace {

// The bytes a save of `part` would send for `info`.
std::vector<BYTE> SavedBytes(DetailsPart part, const CFullUserInfo& info) {
    CTLVCol tlvs = CCLI_META_INFO_REQ::DetailsTlvs(part, info);
    // The TLVs' bytes are copied out of the buffer from GetBuffer, which is then released with
    // free.
    BYTE* buffer = tlvs.GetBuffer(1);
    std::vector<BYTE> bytes(buffer, buffer + tlvs.GetDataLength());
    free(buffer);
    return bytes;
}

}  // namespace

TEST(DetailsPart, CopyTakesExactlyWhatTheSaveOfThatPartSends) {
    CFullUserInfo edited;
    // Every text field and code is set to a non-default value, so a field left out of a copy, or
    // copied by mistake, changes the saved bytes.
    for (CString* text : {&edited.nick, &edited.firstName, &edited.lastName, &edited.email, &edited.homeCity,
                          &edited.homeState, &edited.homePhone, &edited.homeFax, &edited.homeStreet, &edited.cellular,
                          &edited.homeZip, &edited.homepage, &edited.originCity, &edited.originState, &edited.workCity,
                          &edited.workState, &edited.workPhone, &edited.workFax, &edited.workStreet, &edited.workZip,
                          &edited.company, &edited.department, &edited.position, &edited.workHomepage, &edited.notes})
        *text = CString(u"123 edited");
    edited.publishEmail = 1;
    edited.homeCountry = edited.originCountry = edited.workCountry = 44;
    edited.gender = 2;
    edited.age = 40;
    edited.maritalStatus = 3;
    edited.birthYear = 1980;
    edited.birthMonth = 2;
    edited.birthDay = 9;
    edited.languages[0] = edited.languages[2] = 12;
    edited.occupation = 7;
    for (auto& slot : edited.interests) slot = {100, CString(u"i")};
    for (auto& slot : edited.pastBackgrounds) slot = {300, CString(u"p")};
    for (auto& slot : edited.affiliations) slot = {200, CString(u"a")};
    const DetailsPart parts[] = {DetailsPart::Basic,     DetailsPart::Home, DetailsPart::Work, DetailsPart::Personal,
                                 DetailsPart::Interests, DetailsPart::Past, DetailsPart::About};
    for (DetailsPart part : parts) {
        SCOPED_TRACE(static_cast<int>(part));
        CFullUserInfo kept;  // what the engine holds meanwhile
        kept.distributionText = CString(u"1,");
        // Copies one part into a blank record. Its save must match the edited record's save for
        // that part, while every other part must still save as a blank record would.
        // distributionText must keep its "1,".
        CopyDetailsPart(part, edited, kept);
        EXPECT_EQ(SavedBytes(part, kept), SavedBytes(part, edited));
        for (DetailsPart other : parts)
            if (other != part) {
                EXPECT_EQ(SavedBytes(other, kept), SavedBytes(other, CFullUserInfo())) << static_cast<int>(other);
            }
        EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(kept.distributionText)), u"1,");
    }
}
