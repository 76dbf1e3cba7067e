// The preferences menu and its pages: what each page shows, stores on OK
// and leaves alone on Cancel, the font sizes, and a language used from the
// next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CApplication.h"
#include "app/CPreferencesDlg.h"
#include "core/CLocalizationManager.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/TempFolder.h"

namespace {

using Step = std::function<void(HWND)>;

// One step for each idle moment of whichever modal window is up.
struct Script {
    // Steps run in order, one at each modal idle.
    std::vector<Step> steps;
    // Index of the next step to run. Tests read it afterwards to check how many steps ran.
    size_t next = 0;
};
// `RunStep` ignores its context argument and reads the script from here.
Script* g_script = nullptr;

// Idle calls that come after the last step has run do nothing.
void RunStep(HWND modal, void*) {
    if (g_script && g_script->next < g_script->steps.size()) g_script->steps[g_script->next++](modal);
}

std::u16string U(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// Points are round(|height| * 72 / dpi), rounding half up, and the sign of the height is ignored.
// For example, -17 at 96 dpi gives 12.75, which becomes 13. Heights are -round(points * dpi / 72),
// so 10 points at 192 dpi gives -26.67, which becomes -27. Going back from that, -26 at 192 dpi
// gives 10 points, so the two conversions are not exact inverses.
TEST(PreferencesFontSize, PointsAndHeightsRoundHalfUp) {
    struct Case {
        int height, dpi, points;
    };
    const Case cases[] = {{-13, 96, 10}, {-16, 96, 12}, {-17, 96, 13}, {-11, 96, 8}, {-26, 192, 10}, {13, 96, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(CPreferencesDlg::PointsFromHeight(c.height, c.dpi), c.points);
    }
    const Case back[] = {{-13, 96, 10}, {-16, 96, 12}, {-11, 96, 8}, {-43, 96, 32}, {-27, 192, 10}};
    for (const Case& c : back) {
        SCOPED_TRACE(std::to_string(c.points) + " points at " + std::to_string(c.dpi));
        EXPECT_EQ(CPreferencesDlg::HeightFromPoints(c.points, c.dpi), c.height);
    }
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceReset();
        // Each test's temporary home gets a link to the program folder's `Li` directory before the
        // application starts.
        std::filesystem::create_directory_symlink(std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li",
                                                  std::filesystem::path(home.Path()) / "Li");
        Start();
    }
    // The hook and the global script are cleared before shutdown, so no step can run against
    // windows that are closing.
    void TearDown() override {
        DeviceSetModalIdleHook(nullptr, nullptr);
        g_script = nullptr;
        Stop();
        DeviceReset();
    }
    void Start() {
        application = std::make_unique<CApplication>();
        ASSERT_TRUE(application->InitInstance(SW_SHOW));
    }
    // Does nothing if no application was made. Otherwise it posts a close message and lets `Run`
    // process it before destroying the application.
    void Stop() {
        if (!application) return;
        if (application->GetMainWindow()) {
            PostMessageW(application->GetMainWindow(), WM_CLOSE, 0, 0);
            application->Run();
        }
        application.reset();
    }
    // Shows a page, acting on it with `act`, then pressing `key`.
    INT_PTR Page(unsigned page, const Step& act, UINT command) {
        // The command is posted, not sent, so the dialog handles it after the step has returned to
        // the idle hook. The page then closes with that command's result.
        script = Script{{[act, command](HWND dialog) {
            act(dialog);
            PostMessageW(dialog, WM_COMMAND, command, 0);
        }}};
        g_script = &script;
        DeviceSetModalIdleHook(RunStep, nullptr);
        // `ShowPage` is modal and returns only once the posted command has closed the page.
        INT_PTR result = CPreferencesDlg::ShowPage(*application, page, application->GetMainWindow());
        DeviceSetModalIdleHook(nullptr, nullptr);
        EXPECT_EQ(script.next, 1u);
        return result;
    }
    // Raw bytes, so a test can show that Cancel does not rewrite the file at all.
    std::string SettingsFile() { return home.ReadFile("zavo_pda.zavo"); }

    // Declared before `application`, so the home is set before the application starts.
    TempFolder home{TempFolder::Home::Set};
    std::unique_ptr<CApplication> application;
    Script script;
};

auto Click(int control) {
    return [control](HWND dialog) { SendDlgItemMessageW(dialog, control, BM_CLICK, 0, 0); };
}

TEST_F(PreferencesTest, PagesStoreOnOkOnly) {
    CSettings& settings = application->Settings();
    ASSERT_TRUE(settings.GetPlaySound());
    // Cancel: nothing changes, not even the file.
    std::string before = SettingsFile();
    // Command 40005 returns IDCANCEL. The toggle of control 1002 is dropped, and the file stays
    // byte for byte the same.
    EXPECT_EQ(Page(CPreferencesDlg::kSound, Click(1002), 40005), IDCANCEL);
    EXPECT_TRUE(settings.GetPlaySound());
    EXPECT_EQ(SettingsFile(), before);
    // OK (the soft key or the Done button) stores.
    EXPECT_EQ(Page(CPreferencesDlg::kSound, Click(1002), 40001), IDOK);
    EXPECT_FALSE(settings.GetPlaySound());
    bool unlisted = settings.GetSaveUnlistedHistory();
    // On the history page, control 1002 toggles the unlisted option, while saving history stays
    // on.
    EXPECT_EQ(Page(CPreferencesDlg::kHistory, Click(1002), IDOK), IDOK);
    EXPECT_TRUE(settings.GetSaveHistory());
    EXPECT_EQ(settings.GetSaveUnlistedHistory(), !unlisted);
    EXPECT_EQ(Page(CPreferencesDlg::kSmilies, Click(1002), 40001), IDOK);
    EXPECT_EQ(settings.GetSmileyMode(), CSettings::SmileyMode::TextOnly);
    // A fresh reader of the file sees the same.
    CSettings reread(CString(home.PlatformPath().c_str()) + CString(u"\\"));
    ASSERT_EQ(reread.Read(), CSettings::kDone);
    EXPECT_FALSE(reread.GetPlaySound());
    EXPECT_EQ(reread.GetSmileyMode(), CSettings::SmileyMode::TextOnly);
}

TEST_F(PreferencesTest, DoubleEnterFollowsEnterSends) {
    CSettings& settings = application->Settings();
    ASSERT_EQ(settings.GetSendKey(), CSettings::SendKey::NewLine);
    bool enabledBefore = true, enabledAfter = false;
    Page(CPreferencesDlg::kSendKeys,
         [&](HWND dialog) {
             // Control 1010 starts disabled because the stored key is NewLine.
             enabledBefore = IsWindowEnabled(GetDlgItem(dialog, 1010));
             SendDlgItemMessageW(dialog, 1010, BM_SETCHECK, BST_CHECKED, 0);  // ignored while disabled
             SendDlgItemMessageW(dialog, 1009, BM_CLICK, 0, 0);
             // Clicking control 1009 turns Enter-sends on, which enables control 1010.
             enabledAfter = IsWindowEnabled(GetDlgItem(dialog, 1010));
             // It is unchecked again, so this OK stores plain Enter.
             SendDlgItemMessageW(dialog, 1010, BM_SETCHECK, BST_UNCHECKED, 0);
         },
         40001);
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(settings.GetSendKey(), CSettings::SendKey::Enter);
    // Control 1010 is now enabled, since Enter was stored, so clicking it gives DoubleEnter.
    Page(CPreferencesDlg::kSendKeys, Click(1010), 40001);
    EXPECT_EQ(settings.GetSendKey(), CSettings::SendKey::DoubleEnter);
    // Enter-sends off: double Enter is ignored whatever its box says.
    Page(CPreferencesDlg::kSendKeys, Click(1009), 40001);
    EXPECT_EQ(settings.GetSendKey(), CSettings::SendKey::NewLine);
}

TEST_F(PreferencesTest, FontPageKeepsAnUnlistedSizeAndAppliesANewOne) {
    CSettings& settings = application->Settings();
    int dpi = DeviceDpi();
    // The list font is set to a height that none of the size entries matches.
    int unlisted = CPreferencesDlg::HeightFromPoints(13, dpi);  // 13 points: not among the sizes offered
    ASSERT_EQ(settings.SetContactListFont({unlisted, CString(u"Tahoma")}), CSettings::kDone);
    application->ContactList().SetFont(CString(u"Tahoma"), unlisted);
    EXPECT_EQ(Page(CPreferencesDlg::kListFont, [](HWND) {}, 40001), IDOK);
    EXPECT_EQ(settings.GetContactListFont().height, unlisted);  // never 0

    int rowBefore = application->ContactList().GetRowHeight();
    std::u16string preview;
    Page(CPreferencesDlg::kListFont,
         [&](HWND dialog) {
             HWND sizes = GetDlgItem(dialog, 1006);
             // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand. This lets
             // the page update its preview as if the user had picked the size.
             LRESULT index = SendMessageW(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"24"));
             ASSERT_GE(index, 0);
             SendMessageW(sizes, CB_SETCURSEL, WPARAM(index), 0);
             SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1006, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sizes));
             WCHAR text[32] = {};
             GetDlgItemTextW(dialog, 1008, text, 32);
             preview = text;
         },
         40001);
    EXPECT_EQ(preview, u"AaBbCcXxYyZz");
    EXPECT_EQ(settings.GetContactListFont().height, CPreferencesDlg::HeightFromPoints(24, dpi));
    EXPECT_EQ(U(settings.GetContactListFont().face), u"Tahoma");
    // The new size reaches the contact list at once, and its rows grow taller.
    EXPECT_GT(application->ContactList().GetRowHeight(), rowBefore);
    // Cancel leaves file and list alone.
    std::string before = SettingsFile();
    int rowNow = application->ContactList().GetRowHeight();
    Page(CPreferencesDlg::kListFont,
         [](HWND dialog) { SendDlgItemMessageW(dialog, 1006, CB_SETCURSEL, 0, 0); }, 40005);
    EXPECT_EQ(SettingsFile(), before);
    EXPECT_EQ(application->ContactList().GetRowHeight(), rowNow);
}

TEST_F(PreferencesTest, ANewLanguageIsUsedFromTheNextStart) {
    std::u16string english = U(CLocalizationManager::GetString(10103));
    ASSERT_FALSE(english.empty());
    Page(CPreferencesDlg::kLanguage,
         [](HWND dialog) {
             HWND box = GetDlgItem(dialog, 1013);
             LRESULT index = SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Russian"));
             ASSERT_GE(index, 0);
             SendMessageW(box, CB_SETCURSEL, WPARAM(index), 0);
         },
         40001);
    EXPECT_EQ(U(application->Settings().GetLanguage()), u"Russian");
    // The choice is stored, but strings stay in the language loaded at start.
    EXPECT_EQ(U(CLocalizationManager::GetString(10103)), english);  // this run keeps its language
    Stop();
    Start();
    std::u16string russian = U(CLocalizationManager::GetString(10103));
    EXPECT_FALSE(russian.empty());
    EXPECT_NE(russian, english);
    // Gets the popup under the main menu key, whose kExit item shows string 10103 in the new
    // language.
    HMENU popup = reinterpret_cast<HMENU>(
        SendMessageW(application->GetMenuBar(), SHCMBM_GETSUBMENU, 0, CApplication::kMainMenuKey));
    WCHAR text[64] = {};
    GetMenuStringW(popup, CApplication::kExit, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), russian);
}

TEST_F(PreferencesTest, TheMainMenuOpensTheListAndItsSoundEntryOpensTheSoundPage) {
    HWND soundPage = nullptr;
    // Three modal windows take turns. The preferences list moves down four entries and opens one,
    // the sound page toggles control 1002 and closes with OK, and the list is then closed with the
    // back key.
    script = Script{{[](HWND) {
                         for (int i = 0; i < 4; ++i) DeviceKey(VK_DOWN);
                         DeviceKey(VK_RETURN);
                     },
                     [&](HWND page) {
                         soundPage = page;
                         SendDlgItemMessageW(page, 1002, BM_CLICK, 0, 0);
                         DeviceKey(VK_F1);  // OK
                     },
                     [](HWND) { DeviceKey(VK_TBACK); }}};
    g_script = &script;
    DeviceSetModalIdleHook(RunStep, nullptr);
    SendMessageW(application->GetMainWindow(), WM_COMMAND, CApplication::kPreferences, 0);
    DeviceSetModalIdleHook(nullptr, nullptr);
    // All three steps ran, and the sound page no longer exists once the command returns.
    EXPECT_EQ(script.next, 3u);
    ASSERT_NE(soundPage, nullptr);
    EXPECT_FALSE(IsWindow(soundPage));
    EXPECT_FALSE(application->Settings().GetPlaySound());
}

}  // namespace

namespace {

// Every check box and radio button of `page`: a caption too wide for one
// line beside the box wraps (BS_MULTILINE), and the wrapped lines fit the
// control's height, so no word is cut.
void ExpectCaptionsFit(HWND page) {
    int checked = 0;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR className[16] = {};
        GetClassNameW(child, className, 16);
        std::u16string name(className);
        // Class names compare without regard to case, so the name is upper-cased, ASCII letters
        // only.
        for (char16_t& c : name) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        DWORD style = DWORD(GetWindowLongW(child, GWL_STYLE));
        // The low four bits of a button's style hold its type.
        DWORD kind = style & 0xF;
        if (name != u"BUTTON" || (kind != BS_AUTOCHECKBOX && kind != BS_AUTORADIOBUTTON)) continue;
        ++checked;
        WCHAR text[256] = {};
        GetWindowTextW(child, text, 256);
        SCOPED_TRACE("control " + std::to_string(GetDlgCtrlID(child)));
        RECT client;
        GetClientRect(child, &client);
        // The width left for the caption is the client width minus 17 pixels at 96 dpi, scaled to
        // the device. At 192 dpi that is 34 pixels.
        int label = client.right - (13 + 4) * DeviceDpi() / 96;  // right of the box and its gap
        HDC dc = GetDC(child);
        // Measures with the control's own font, so the sizes match what the control draws.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)));
        // The first rectangle is wide enough that the caption never wraps. The second is limited
        // to the caption's width.
        RECT line{0, 0, 10000, 1000}, wrapped{0, 0, label, 1000};
        DrawTextW(dc, text, -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        DrawTextW(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        // Only a caption too wide for one line needs BS_MULTILINE.
        if (line.right > label) {
            EXPECT_NE(style & BS_MULTILINE, 0u);
        }
        EXPECT_LE(wrapped.bottom, client.bottom);
        // DT_WORDBREAK does not split a word, so a word wider than the caption area would push the
        // rectangle past `label`.
        EXPECT_LE(wrapped.right, label);
    }
    // Every page checked has at least one such control, so an empty walk cannot pass.
    EXPECT_GT(checked, 0);
}

}  // namespace

TEST_F(PreferencesTest, CheckBoxCaptionsFitInEveryLanguage) {
    for (const char16_t* language : {u"English", u"Russian"}) {
        SCOPED_TRACE(language[0] == u'E' ? "English" : "Russian");
        // A language is only used from the next start, so the application restarts before each
        // language's pages are checked. Each page is then cancelled.
        ASSERT_EQ(application->Settings().SetLanguage(CString(language)), CSettings::kDone);
        Stop();
        Start();
        for (unsigned page : {CPreferencesDlg::kSmilies, CPreferencesDlg::kHistory, CPreferencesDlg::kSound,
                              CPreferencesDlg::kSendKeys})
            Page(page, ExpectCaptionsFit, 40005);
    }
}
