// The details and search pages, opened from the engine's resources and
// driven as a user would (taps, keys, soft keys, the back key) against the
// loopback server: what the pages show, what reaches the server and what
// the engine keeps.
#include <functional>
#include <vector>

#include "core/CLocalizationManager.h"
#include "snacwire/CCLItemDetailsDlg.h"
#include "snacwire/CSearchDialog.h"
#include "snacwire/CSearchResultPage.h"
#include "tests/engine/ServerListFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/Wait.h"

using oscar::Details;

namespace {

// A script for the modal loops: each idle call runs the first step that is
// not done yet; a step returns true when it has acted.
class Script {
public:
    using Step = std::function<bool(HWND modal)>;
    // Registers a captureless lambda as the modal idle hook, with this Script as its context. The
    // hook keeps the raw pointer, so the Script must stay in place and alive while any modal loop
    // it drives is running.
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps)) {
        DeviceSetModalIdleHook(
            [](HWND modal, void* context) {
                auto* script = static_cast<Script*>(context);
                // Only the step at m_next runs. A step that returns false is retried on the next
                // idle call, which is how steps wait for a page, a result or a server reply before
                // acting.
                if (script->m_next < script->m_steps.size() && script->m_steps[script->m_next](modal)) ++script->m_next;
            },
            this);
    }
    // Clears the hook so that a later modal loop does not call into a destroyed Script.
    ~Script() { DeviceSetModalIdleHook(nullptr, nullptr); }
    bool Finished() const { return m_next == m_steps.size(); }
    // The number of steps that have acted. It is printed on failure to show where a script
    // stalled.
    size_t Done() const { return m_next; }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

// The buffer is zeroed first, so a control that cannot be read yields an empty string. Texts
// longer than 511 characters come back cut.
std::u16string ItemText(HWND dialog, int control) {
    WCHAR buffer[512] = {};
    GetDlgItemTextW(dialog, control, buffer, 512);
    return buffer;
}

std::u16string WindowTitle(HWND window) {
    WCHAR buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

// Taps the middle of the control's screen rectangle. For example, (10,20)-(30,60) taps at (20,40).
void TapControl(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    DeviceTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// TCM_GETITEMRECT gives the tab's rectangle relative to the tab control 1190. Adding the control's
// screen origin turns the tab's middle into a screen point for DeviceTap.
void TapTab(HWND dialog, int tab) {
    HWND tabs = GetDlgItem(dialog, 1190);
    RECT item{}, window{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
    GetWindowRect(tabs, &window);
    DeviceTap(window.left + (item.left + item.right) / 2, window.top + (item.top + item.bottom) / 2);
}

// Focuses an edit, selects its text and types over it.
void TypeInto(HWND dialog, int control, const char16_t* text) {
    HWND edit = GetDlgItem(dialog, control);
    SetFocus(edit);
    // Selecting 0 to -1 marks the whole text, so the typed characters replace the old value
    // instead of being added to it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    DeviceType(text);
}

bool Shown(HWND dialog, int control) { return IsWindowVisible(GetDlgItem(dialog, control)) != FALSE; }

// Reads the cell at the given row and column (iSubItem) of a list view. Texts over 127 characters
// come back cut.
std::u16string Cell(HWND list, int row, int column) {
    WCHAR buffer[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// The whole screen against a reference picture of tests/engine/golden.
void ExpectScreenMatchesGolden(const std::string& name) {
    // Runs the device until idle so that pending paints are on screen before the shot. The picture
    // is then saved to a temporary PNG, read back as pixels, and the file is deleted before the
    // comparison.
    DeviceRunUntilIdle();
    std::string shot = testing::TempDir() + "/zavo_" + name + ".png";
    EXPECT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(DeviceLoadPng(shot.c_str(), pixels, width, height));
    std::remove(shot.c_str());
    ExpectPixelsMatchGolden(pixels, width, height, "tests/engine/golden", name);
}

int Rows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// The contact's details on the server. Country codes 44 and 7 are shown as "United Kingdom" and
// "Russia", as the country list test confirms. Gender 1 reads "Female". The birthday 1996-03-05 is
// shown day first as 05/03/1996. notes is set so that its arrival marks the details as loaded.
Details Alice() {
    Details d;
    d.nick = "alice";
    d.first = "Alice";
    d.last = "Liddell";
    d.email = "alice@example.org";
    d.homeCity = "Oxford";
    d.homeCountry = 44;
    d.homePhone = "555-0100";
    d.originCountry = 7;
    d.gender = 1;
    d.age = 30;
    d.birthYear = 1996;
    d.birthMonth = 3;
    d.birthDay = 5;
    d.company = "Looking Glass";
    d.notes = "Curious.";
    d.emails = {"a2@example.org"};
    return d;
}

// All three people share the last name "Brown" for the white-pages search. Their ages 25, 34 and
// 37 mean that the 30-39 range finds only ann and andy.
Details Person(const std::string& nick, uint16_t age) {
    Details d;
    d.nick = nick;
    d.first = nick;
    d.last = "Brown";
    d.age = age;
    return d;
}

class DetailsPages : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The built program folder: boxes and pages show the English
        // library's texts and the code lists' names.
        setenv("ZAVO_HOME", ZAVO_TEST_PROGRAM_DIR, 1);
        // Init runs after ZAVO_HOME is set, so the English library is found in the program folder.
        CLocalizationManager::Init(CString(u"English"));
        server.AddAccount("222222", "x");
        server.People().SetDetails("222222", Alice());
        // Puts 222222 on the signed-in account's server list, inside group 1, "Friends".
        server.SetServerItems(kUin, {Group("Friends", 1, {0x0001}), Contact("222222", 1, 0x0001, "")});
        for (const char* uin : {"200001", "200002", "200003"}) server.AddAccount(uin, "x");
        server.People().SetDetails("200001", Person("amy", 25));
        server.People().SetDetails("200002", Person("ann", 34));
        server.People().SetDetails("200003", Person("andy", 37));
    }
    void TearDown() override {
        // The engine is torn down before the localization library is released and the environment
        // variable is removed.
        EngineTest::TearDown();
        CLocalizationManager::Release();
        unsetenv("ZAVO_HOME");
    }
    // Signs in and waits for the contact's details.
    CICQCLItem* SignInWithAlice() {
        SignIn();
        CICQCLItem* alice = engine->GetCLItem(CString(u"222222"));
        EXPECT_NE(alice, nullptr);
        if (!alice) return nullptr;
        // GetFullInfo's notes are empty until Alice's details reach the engine, so waiting on them
        // proves that the requested details arrived. The function returns nullptr when the contact
        // is absent, so callers can ASSERT on it.
        EXPECT_EQ(engine->RequesFullInfo(alice), 1);
        EXPECT_TRUE(WaitUntilTrue([&] { return engine->GetFullInfo(alice).notes.GetLength() > 0; }));
        return alice;
    }
    static bool WaitUntilTrue(const std::function<bool()>& done) { return testsupport::WaitUntil(done); }
};

}  // namespace

TEST_F(DetailsPages, ContactPagesShowListTextsReadOnlyAndSwitchTabs) {
    CICQCLItem* alice = SignInWithAlice();
    ASSERT_NE(alice, nullptr);
    // false opens the contact's pages read-only. Only the user's own item is opened editable, with
    // true.
    CCLItemDetailsDlg details(engine.get(), alice, false);
    bool checked = false;
    {
        // Home page: the country's text, then the phone tab.
        Script script({[&](HWND page) {
                           // Read-only, the country appears as text in 1102 + 200, in place of the
                           // hidden drop-down 1102. Code 44 is looked up in the country list.
                           EXPECT_EQ(ItemText(page, 1102 + 200), u"United Kingdom");
                           EXPECT_EQ(ItemText(page, 1104), u"Oxford");
                           EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, 1104), GWL_STYLE) & ES_READONLY);
                           EXPECT_TRUE(Shown(page, 1104));
                           EXPECT_FALSE(Shown(page, 1122));
                           EXPECT_FALSE(Shown(page, 1102));  // the drop-down list is not used read-only
                           // Each tap switches the tab, and the next step checks that the other
                           // tab's controls became visible while the earlier ones were hidden.
                           TapTab(page, 1);
                           return true;
                       },
                       [&](HWND page) {
                           EXPECT_TRUE(Shown(page, 1122));
                           EXPECT_EQ(ItemText(page, 1122), u"555-0100");
                           EXPECT_FALSE(Shown(page, 1104));
                           TapTab(page, 2);
                           return true;
                       },
                       [&](HWND page) {
                           EXPECT_EQ(ItemText(page, 1132 + 200), u"Russia");
                           // This flag is checked after the block and proves that the third step
                           // ran before the back key closed the page.
                           checked = true;
                           DeviceKey(VK_TBACK);
                           return true;
                       }});
        // OpenEntry returns only after the page's modal loop ends, so script.Finished() reports
        // whether every step acted.
        details.OpenEntry(10003, nullptr);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_TRUE(checked);
    {
        // Personal page: gender and birthday as texts; the right soft key goes back.
        Script script({[&](HWND page) {
            // Gender code 1 comes from the gender list, the age is shown as a number, and the
            // birthday is shown day/month/year.
            EXPECT_EQ(ItemText(page, 1102 + 200), u"Female");
            EXPECT_EQ(ItemText(page, 1104), u"30");
            EXPECT_EQ(ItemText(page, 1110), u"05/03/1996");
            DeviceKey(VK_F1);  // the one key: back
            return true;
        }});
        details.OpenEntry(10005, nullptr);
        EXPECT_TRUE(script.Finished());
    }
    {
        // The technical page: caption, label and the report.
        Script script({[&](HWND page) {
            // The caption, the label and the status line are all compared with the English
            // library's strings rather than fixed texts.
            EXPECT_EQ(WindowTitle(page), Text(CLocalizationManager::GetString(IDS_TECH_CAPTION)));
            EXPECT_EQ(ItemText(page, 1047), Text(CLocalizationManager::GetString(IDS_TECH_LABEL)));
            // The contact is not signed in.
            EXPECT_EQ(ItemText(page, 1048), Text(CLocalizationManager::GetString(IDS_STATUS_OFFLINE)) + u"\r\n");
            DeviceKey(VK_TBACK);
            return true;
        }});
        details.OpenEntry(10009, nullptr);
        EXPECT_TRUE(script.Finished());
    }
    // Reading sends nothing.
    EXPECT_TRUE(server.People().Saves().empty());
}

TEST_F(DetailsPages, SummaryPageLooksAsDrawn) {
    CICQCLItem* alice = SignInWithAlice();
    ASSERT_NE(alice, nullptr);
    CCLItemDetailsDlg details(engine.get(), alice, false);
    Script script({[&](HWND) {
        ExpectScreenMatchesGolden("details_summary");
        DeviceKey(VK_TBACK);
        return true;
    }});
    details.OpenEntry(10001, nullptr);
    EXPECT_TRUE(script.Finished());
}

TEST_F(DetailsPages, OwnDetailsEditedOnlineReachTheServer) {
    server.People().SetDetails(kUin, Alice());
    SignIn();
    ASSERT_TRUE(WaitUntilTrue([&] { return engine->GetOwnFullInfo().notes.GetLength() > 0; }));
    // true opens the user's own item editable, as the menu test below confirms through the 1104
    // edit's read-only style.
    CCLItemDetailsDlg details(engine.get(), engine->GetSelfItem(), true);
    {
        Script script({[&](HWND page) {
                           EXPECT_EQ(ItemText(page, 1102), u"111111");
                           EXPECT_EQ(ItemText(page, 1104), u"alice");
                           TypeInto(page, 1104, u"queen");
                           TapTab(page, 1);
                           return true;
                       },
                       [&](HWND page) {
                           EXPECT_EQ(ItemText(page, 1125), u"a2@example.org");
                           // Tapping clears the box, and the server then records publishEmail as
                           // 1. A cleared box therefore stands for a published address.
                           EXPECT_EQ(IsDlgButtonChecked(page, 1123), BST_CHECKED);  // published is 0
                           TapControl(GetDlgItem(page, 1123));
                           return true;
                       },
                       [&](HWND) {
                           DeviceKey(VK_F1);  // OK
                           return true;
                       }});
        details.OpenEntry(10002, nullptr);
        EXPECT_TRUE(script.Finished());
    }
    // The save travels to the loopback server asynchronously, so the test waits for the new nick.
    // It then checks that the engine's own copy was updated as well.
    ASSERT_TRUE(WaitUntilTrue([&] { return server.People().GetDetails(kUin).nick == "queen"; }));
    EXPECT_EQ(server.People().GetDetails(kUin).publishEmail, 1);
    EXPECT_EQ(Text(engine->GetOwnFullInfo().nick), u"queen");
    {
        // Personal page: the gender list and the birthday's date picker.
        Script script({[&](HWND page) {
                           HWND gender = GetDlgItem(page, 1102);
                           EXPECT_TRUE(IsWindowVisible(gender));
                           // The selected entry's item data is the gender code, 1 here. VK_DOWN
                           // moves to the next entry, which the server later records as gender 2.
                           EXPECT_EQ(SendMessageW(gender, CB_GETITEMDATA, SendMessageW(gender, CB_GETCURSEL, 0, 0), 0), 1);
                           SetFocus(gender);
                           DeviceKey(VK_DOWN);  // Female -> Male
                           HWND picker = GetDlgItem(page, 1110 + 200);
                           EXPECT_NE(picker, nullptr);
                           SYSTEMTIME date{};
                           // The birthday's date picker, 1110 + 200, must hold a valid date filled
                           // from the stored year and day.
                           EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)), GDT_VALID);
                           EXPECT_EQ(date.wYear, 1996);
                           EXPECT_EQ(date.wDay, 5);
                           return true;
                       },
                       [&](HWND) {
                           DeviceKey(VK_F1);
                           return true;
                       }});
        details.OpenEntry(10005, nullptr);
        EXPECT_TRUE(script.Finished());
    }
    ASSERT_TRUE(WaitUntilTrue([&] { return server.People().GetDetails(kUin).gender == 2; }));
    EXPECT_EQ(server.People().GetDetails(kUin).birthYear, 1996);
    EXPECT_EQ(server.People().GetDetails(kUin).birthDay, 5);
    // An online save shows no message box, unlike the offline case below.
    EXPECT_TRUE(DeviceShownMessageBoxes().empty());
}

TEST_F(DetailsPages, OwnDetailsEditedOfflineAreNotKeptAndTheUserIsTold) {
    // MakeEngine builds an engine that never signs in, so the own details cannot be saved.
    MakeEngine();
    CCLItemDetailsDlg details(engine.get(), engine->GetSelfItem(), true);
    // The queued IDOK answers the message box that confirming the edit brings up.
    DeviceQueueMessageBoxAnswer(IDOK);
    Script script({[&](HWND page) {
                       TypeInto(page, 1101, u"Written offline");
                       return true;
                   },
                   [&](HWND) {
                       DeviceKey(VK_F1);
                       return true;
                   }});
    details.OpenEntry(10008, nullptr);
    EXPECT_TRUE(script.Finished());
    auto boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(CLocalizationManager::GetString(IDS_DETAILS_NOT_SAVED_TEXT)));
    EXPECT_EQ(boxes[0].caption, Text(CLocalizationManager::GetString(IDS_DETAILS_NOT_SAVED_CAPTION)));
    // The typed text was not kept, so the engine's own notes stay empty.
    EXPECT_EQ(engine->GetOwnFullInfo().notes.GetLength(), 0);
}

TEST_F(DetailsPages, NumberSearchShowsTheFoundPersonItsDetailsAndAddsIt) {
    SignIn();
    CSearchDialog search(engine.get());
    size_t detailRequests = 0;
    bool detailOnlyShown = false;
    Script script({
        // The number page: a number typed, OK.
        [&](HWND page) {
            TypeInto(page, 1102, u"200003");
            DeviceKey(VK_F1);
            return true;
        },
        // The result page fills as the result arrives.
        [&](HWND page) {
            HWND list = GetDlgItem(page, 1101);
            // The step waits until the result list exists, has a row, and the search has ended.
            // Until then it returns false so it runs again on the next idle call.
            if (!list || Rows(list) < 1 || engine->IsSearchRunning()) return false;
            EXPECT_EQ(Rows(list), 1);
            // Column 1 holds the number, 2 the nick and 7 the age, matching RowTexts below.
            EXPECT_EQ(Cell(list, 0, 1), u"200003");
            EXPECT_EQ(Cell(list, 0, 2), u"andy");
            EXPECT_EQ(Cell(list, 0, 7), u"37");
            // The count of client SNACs 0x0015/0x0002 sent so far is kept, so that the details
            // step can prove a new request went out.
            detailRequests = ClientSnacs(0x0015, 0x0002).size();
            DeviceKey(VK_F1);  // the menu
            return true;
        },
        [&](HWND) {
            DeviceKey(VK_DOWN);  // user details
            DeviceKey(VK_RETURN);
            return true;
        },
        // The details menu, over a detail-only item that receives the
        // person's details; its first entry opens the summary.
        [&](HWND menu) {
            if (GetDlgItem(menu, 1001) == nullptr) return false;
            CICQCLItem* shown = nullptr;
            {
                // The guard holds the contact list while the temporary items are walked, and it is
                // released at the end of the block.
                ContactListGuard guard(engine->GetContactList());
                for (CCLItem* item : engine->GetTempItems())
                    if (Text(item->GetID()) == u"200003") shown = static_cast<CICQCLItem*>(item);
            }
            // The step waits until the temporary item for 200003 exists and its details carry the
            // nick "andy".
            if (!shown || Text(engine->GetFullInfo(shown).nick) != u"andy") return false;
            detailOnlyShown = true;
            EXPECT_GT(ClientSnacs(0x0015, 0x0002).size(), detailRequests);
            DeviceKey(VK_F1);  // select: summary
            return true;
        },
        [&](HWND page) {
            // The step waits until the summary page, with control 1040, has replaced the menu.
            if (GetDlgItem(page, 1040) == nullptr) return false;
            DeviceKey(VK_TBACK);  // the summary closes
            return true;
        },
        [&](HWND menu) {
            if (GetDlgItem(menu, 1001) == nullptr) return false;
            DeviceKey(VK_TBACK);  // the details menu closes
            return true;
        },
        // Back on the result page: add the person.
        [&](HWND page) {
            if (!GetDlgItem(page, 1101)) return false;
            DeviceKey(VK_F1);
            return true;
        },
        [&](HWND) {
            DeviceKey(VK_UP);  // the last entry: add
            DeviceKey(VK_RETURN);
            return true;
        },
        [&](HWND) {
            // The step waits until the add has put 200003 into the engine's contact list.
            if (!engine->GetCLItem(CString(u"200003"))) return false;
            DeviceKey(VK_TBACK);  // leaves the result page
            return true;
        },
        // The number page again, until the user backs out.
        [&](HWND page) {
            if (!GetDlgItem(page, 1102)) return false;
            DeviceKey(VK_TBACK);
            return true;
        },
    });
    search.OpenEntry(10001, nullptr);
    EXPECT_TRUE(script.Finished()) << script.Done();
    EXPECT_TRUE(detailOnlyShown);
    // Gone once the details closed.
    {
        // Once the details closed, no temporary item for 200003 may remain.
        ContactListGuard guard(engine->GetContactList());
        for (CCLItem* item : engine->GetTempItems()) EXPECT_NE(Text(item->GetID()), u"200003");
    }
    // A permanent contact: on the server's list, named by its nick.
    bool stored = false;
    // The added contact must be stored on the server in group 1.
    for (const oscar::SsiItem& item : server.ServerItems(kUin))
        if (item.name == "200003" && item.groupId == 1) stored = true;
    EXPECT_TRUE(stored);
    CICQCLItem* added = engine->GetCLItem(CString(u"200003"));
    ASSERT_NE(added, nullptr);
    // The engine marks the contact as on the server list and names it by its nick rather than its
    // number.
    EXPECT_EQ(added->inServerList, 1);
    EXPECT_EQ(Text(added->GetName()), u"andy");
}

TEST_F(DetailsPages, WhitePagesSendTheChosenFieldsAndStayOpen) {
    SignIn();
    CSearchDialog search(engine.get());
    HWND form = nullptr;
    Script script({
        [&](HWND page) {
            // The form's handle is kept, so later steps can tell the result page apart from the
            // form.
            form = page;
            ExpectScreenMatchesGolden("white_pages");
            TypeInto(page, 1107, u"Brown");
            return true;
        },
        [&](HWND page) {
            HWND ages = GetDlgItem(page, 1115);
            SetFocus(ages);
            // Four presses from the first entry select index 4, which the next step checks with
            // CB_GETCURSEL.
            for (int i = 0; i < 4; ++i) DeviceKey(VK_DOWN);  // "30-39"
            return true;
        },
        [&](HWND page) {
            EXPECT_EQ(SendDlgItemMessageW(page, 1115, CB_GETCURSEL, 0, 0), 4);
            DeviceKey(VK_F1);  // search
            return true;
        },
        [&](HWND page) {
            HWND list = GetDlgItem(page, 1101);
            // The step waits for a page other than the form, with the search ended and both
            // results listed. amy, aged 25, is outside the chosen range.
            if (page == form || !list || engine->IsSearchRunning() || Rows(list) < 2) return false;
            EXPECT_EQ(Rows(list), 2);
            EXPECT_EQ(Cell(list, 0, 2), u"ann");
            EXPECT_EQ(Cell(list, 1, 2), u"andy");
            DeviceKey(VK_TBACK);
            return true;
        },
        [&](HWND page) {
            // The step waits until backing out of the results has returned to the same form page.
            if (page != form) return false;
            DeviceKey(VK_TBACK);  // the form stayed open; now it closes
            return true;
        },
    });
    search.OpenEntry(10003, nullptr);
    EXPECT_TRUE(script.Finished()) << script.Done();
    // The request held the last name, the age range and online-only.
    auto requests = ClientSnacs(0x0015, 0x0002);
    ASSERT_FALSE(requests.empty());
    // The last request's payload is read. Its byte 14 must equal 0x5F, and little-endian TLVs
    // start at offset 16. The age TLV holds two 16-bit little-endian values: 30 0 39 0 gives 30
    // and 39.
    const oscar::Bytes& p = requests.back().snac->payload;
    ASSERT_GE(p.size(), 16u);
    EXPECT_EQ(p[14], 0x5F);
    std::vector<oscar::Tlv> tlvs = oscar::ParseTlvsLE(oscar::Bytes(p.begin() + 16, p.end()));
    std::vector<uint16_t> types;
    for (const oscar::Tlv& tlv : tlvs) types.push_back(tlv.type);
    EXPECT_EQ(types, (std::vector<uint16_t>{0x014A, 0x0168, 0x0230}));
    EXPECT_EQ(tlvs[1].value, (oscar::Bytes{30, 0, 39, 0}));
}

TEST(SearchResultRows, ColumnsHoldStatusNumberNamesGenderAndAge) {
    setenv("ZAVO_HOME", ZAVO_TEST_PROGRAM_DIR, 1);
    CUserInfo person;
    // 4000000001 is above 2^31, and the column shows it as an unsigned number.
    person.number = 4000000001u;
    person.nick = CString(u"n");
    person.firstName = CString(u"f");
    person.lastName = CString(u"l");
    person.email = CString(u"e@x");
    person.gender = 2;
    person.age = 0;
    std::vector<CString> row = CSearchResultPage::RowTexts(person);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(Text(row[1]), u"4000000001");
    EXPECT_EQ(Text(row[2]), u"n");
    EXPECT_EQ(Text(row[5]), u"e@x");
    EXPECT_EQ(Text(row[6]), u"Male");
    // An age of 0 gives an empty cell rather than "0".
    EXPECT_EQ(Text(row[7]), u"");  // no age given
    // The last age range, index 6, starts at 60 and has no fixed top; it ends at kOpenAgeLimit.
    EXPECT_EQ(CSearchDialog::kAgeRanges[6].minimum, 60);
    EXPECT_EQ(CSearchDialog::kAgeRanges[6].maximum, kOpenAgeLimit);
    unsetenv("ZAVO_HOME");
}

TEST_F(DetailsPages, MenuEntriesOpenTheDetailsAndSearchMenus) {
    CICQCLItem* alice = SignInWithAlice();
    ASSERT_NE(alice, nullptr);
    // Finds a menu entry by its localized text and returns its handler, or nullptr when no entry
    // has that text.
    auto handlerOf = [](const CMenuInfo& menu, int text) -> MenuHandler {
        for (const CMenuItemInfo& item : menu.items)
            if (item.text == CLocalizationManager::GetString(text)) return item.handler;
        return nullptr;
    };
    struct Case {
        const char* what;
        MenuHandler handler;
        CCLItem* item;
        int rows;
        bool editing;
    } cases[] = {
        {"own details", handlerOf(engine->GetMenu(), IDS_MENU_MY_DETAILS), nullptr, 9, true},
        {"a contact's details", handlerOf(alice->GetMenu(), IDS_CONTACT_DETAILS), alice, 9, false},
        {"search", handlerOf(engine->GetMenu(), IDS_MENU_SEARCH), nullptr, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.handler, nullptr);
        int rows = 0;
        bool editable = false;
        std::vector<Script::Step> steps = {
            [&](HWND menu) {
                rows = Rows(GetDlgItem(menu, 1001));
                DeviceKey(VK_DOWN);  // the second entry: general page, or by email
                DeviceKey(VK_F1);
                return true;
            },
            [&](HWND page) {
                if (GetDlgItem(page, 1001)) return false;  // still the menu
                // The editable check runs only for the details menus, whose second entry opens a
                // page with the 1104 edit.
                if (c.rows == 9) editable = !(GetWindowLongW(GetDlgItem(page, 1104), GWL_STYLE) & ES_READONLY);
                DeviceKey(VK_TBACK);
                return true;
            },
            [&](HWND menu) {
                if (!GetDlgItem(menu, 1001)) return false;
                DeviceKey(VK_TBACK);
                return true;
            }};
        Script script(steps);
        // The handler opens its menu modally and returns after the last step backs out of it.
        c.handler(engine.get(), c.item);
        EXPECT_TRUE(script.Finished()) << script.Done();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(editable, c.editing);
    }
    // Offline the main menu offers neither.
    engine->Logoff();
    // Logoff is asynchronous, so the test waits for session state 0 before reading the offline
    // menu.
    ASSERT_TRUE(WaitUntilTrue([&] { return engine->GetSessionState() == 0; }));
    EXPECT_EQ(handlerOf(engine->GetMenu(), IDS_MENU_MY_DETAILS), nullptr);
    EXPECT_EQ(handlerOf(engine->GetMenu(), IDS_MENU_SEARCH), nullptr);
}
