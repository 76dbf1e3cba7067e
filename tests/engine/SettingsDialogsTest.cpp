// The account, options and connection dialogs driven as the user drives
// them: taps, typing, the soft keys and the back key, headless.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/CLocalizationManager.h"
#include "platform/ui/Device.h"
#include "snacwire/SettingsDialogs.h"
#include "tests/engine/DialogScript.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/EnglishLanguage.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

namespace {

// Copies the CString's wide text into a std::u16string so it can be compared with literals.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }
// The current language's text for string id, which these tests compare with what the dialogs show.
std::u16string S(int id) { return Text(CLocalizationManager::GetString(id)); }

// F1 acts as the OK soft key and F2 as the Back soft key in these scripts.
constexpr UINT kOkKey = VK_F1, kBackSoftKey = VK_F2;

}  // namespace

class SettingsDialogs : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeEngine();
    }
    // Loads the English texts, so S() returns real words and two captions cannot match just
    // because both are empty.
    EnglishLanguage english;
};

TEST_F(SettingsDialogs, AccountShowsTheAccountAndStoresTheEdits) {
    std::u16string caption, uinLabel, uinShown, passwordShown;
    // Each script step runs on one turn of the dialog. Input queued in a step is handled before
    // the next step runs.
    DialogScript script({
        [&](HWND d) {
            WCHAR title[64] = {};
            GetWindowTextW(d, title, 64);
            caption = title;
            uinLabel = ItemText(d, 1001);
            uinShown = ItemText(d, 1002);
            passwordShown = ItemText(d, 1004);
            TapControl(d, 1002);
            // The caret goes to offset 6, the end of "111111". Back erases the last digit, leaving
            // "11111". Typing "7x" adds 7 and refuses the letter, giving "111117".
            SendDlgItemMessageW(d, 1002, EM_SETSEL, 6, 6);
            DeviceKey(VK_TBACK);  // the back key erases in the field
            DeviceType(u"7x");    // digits only: the letter is refused
        },
        [&](HWND d) {
            Retype(d, 1004, u"s\u00e9same");
            DeviceKey(kOkKey);
        },
    });
    // Result 1 means the user accepted. The Back cases below return 2.
    EXPECT_EQ(EditEngineSettings(*engine, SettingsDialog::Account, nullptr), 1);
    // Both steps ran, so the OK press was reached and nothing closed the dialog early.
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_EQ(caption, S(IDS_ACCOUNT_TITLE));
    EXPECT_EQ(uinLabel, S(IDS_ACCOUNT_UIN));
    EXPECT_EQ(uinShown, u"111111");
    EXPECT_EQ(passwordShown, u"secret");
    CICQSettings now = engine->CopySettings();
    EXPECT_EQ(Text(now.uin), u"111117");
    EXPECT_EQ(Text(now.password), u"s\u00e9same");
    // The port was not on this dialog and must keep the value the engine had.
    EXPECT_EQ(now.serverPort, server.LoginPort());  // other members untouched
}

TEST_F(SettingsDialogs, BackChangesNothingInAnyDialog) {
    struct Case {
        SettingsDialog dialog;
        int field;  // an edit to type into first, or a box to tap
        UINT key;   // how the user leaves
    };
    // Each case changes a field first, so a stored value would differ from the one before. The
    // Options cases tap boxes, which flips them.
    const Case cases[] = {
        {SettingsDialog::Account, 1002, kBackSoftKey},
        {SettingsDialog::Options, 1008, kBackSoftKey},
        {SettingsDialog::Options, 1009, VK_TBACK},  // the back key closes the options
        {SettingsDialog::Connection, 1012, kBackSoftKey},
    };
    for (const Case& c : cases) {
        CICQSettings before = engine->CopySettings();
        DialogScript script({[&](HWND d) {
            TapControl(d, c.field);
            DeviceType(u"99");
            DeviceKey(c.key);
        }});
        // Leaving by Back, or by the back key in Options, returns 2 and stores nothing.
        EXPECT_EQ(EditEngineSettings(*engine, c.dialog, nullptr), 2) << int(c.dialog);
        CICQSettings after = engine->CopySettings();
        EXPECT_EQ(Text(after.uin), Text(before.uin));
        EXPECT_EQ(Text(after.serverHost), Text(before.serverHost));
        EXPECT_EQ(after.authorizationRequired, before.authorizationRequired);
        EXPECT_EQ(after.webAware, before.webAware);
    }
}

TEST_F(SettingsDialogs, OptionsFollowTheBoxesAndReachTheServerOnline) {
    oscar::Details stored;
    stored.nick = "alice";
    server.People().SetDetails(kUin, stored);
    SignIn();
    // Waiting for the alias from the server's details makes sure the server's copy of the settings
    // has arrived before the dialog opens.
    for (int i = 0; i < 2000 && Text(engine->GetUserAlias()) != u"alice"; ++i) Sleep(5);
    ASSERT_TRUE(Text(engine->GetUserAlias()) == u"alice");
    // The server's copy arrived with the sign-on: nobody needs to ask, not on the web.
    bool authorizationShown = true, webShown = true;
    DialogScript script({[&](HWND d) {
        authorizationShown = IsDlgButtonChecked(d, 1008) == BST_CHECKED;
        webShown = IsDlgButtonChecked(d, 1009) == BST_CHECKED;
        // Tapping flips both boxes from unchecked to checked.
        TapControl(d, 1008);
        TapControl(d, 1009);
        DeviceKey(kOkKey);
    }});
    EXPECT_EQ(EditEngineSettings(*engine, SettingsDialog::Options, nullptr), 1);
    EXPECT_FALSE(authorizationShown);
    EXPECT_FALSE(webShown);
    CICQSettings now = engine->CopySettings();
    EXPECT_EQ(now.authorizationRequired, 1);
    EXPECT_EQ(now.webAware, 1);
    // Waits for a family 0x15 frame whose little-endian 16-bit word at payload offset 14 equals
    // 0x0C3A. The size check makes sure offsets 14 and 15 exist.
    ASSERT_TRUE(server.WaitForFrame([](const oscar::RecordedFrame& f) {
        return f.snac && f.snac->family == 0x15 && f.snac->subtype == 2 && f.snac->payload.size() > 16 &&
               (f.snac->payload[14] | f.snac->payload[15] << 8) == 0x0C3A;
    }));
    ASSERT_TRUE(server.WaitUntilHandled());
    // After the change, the server's details are expected to hold authorization 0 and webAware 1.
    EXPECT_EQ(server.People().GetDetails(kUin).authorization, 0);
    EXPECT_EQ(server.People().GetDetails(kUin).webAware, 1);
}

TEST_F(SettingsDialogs, ConnectionRefusesBadPortsAndAProxyWithoutHostOrPort) {
    bool proxyHostEnabled = true, enabledAfterChoice = false;
    std::u16string proxyShown;
    // Four OK answers, one for each refusal box below, so no box blocks the script.
    for (int i = 0; i < 4; ++i) DeviceQueueMessageBoxAnswer(IDOK);
    DialogScript script({
        [&](HWND d) {
            proxyHostEnabled = IsWindowEnabled(GetDlgItem(d, 1017)) != FALSE;
            proxyShown = ItemText(d, 1095);
            // 70000 is above 65535 and is refused with a bad-port box, which keeps the dialog
            // open.
            Retype(d, 1014, u"70000");
            DeviceKey(kOkKey);  // refused: out of range
        },
        [&](HWND d) {
            Retype(d, 1014, u"0");
            DeviceKey(kOkKey);  // refused: no port 0
        },
        // Typing is queued input and goes where the focus is when it is
        // taken: one field per turn.
        [&](HWND d) { Retype(d, 1014, u"5191"); },
        [&](HWND d) {
            SetFocus(GetDlgItem(d, 1095));
            // Three presses down from None land on SOCKS5 in the proxy list. The next step checks
            // that the proxy host field became enabled.
            for (int i = 0; i < 3; ++i) DeviceKey(VK_DOWN);  // None -> SOCKS5
        },
        [&](HWND d) {
            enabledAfterChoice = IsWindowEnabled(GetDlgItem(d, 1017)) != FALSE;
            DeviceKey(kOkKey);  // refused: a proxy without host
        },
        [&](HWND d) { Retype(d, 1017, u"proxy.example"); },
        [&](HWND) { DeviceKey(kOkKey); },  // refused: a proxy without port
        [&](HWND d) { Retype(d, 1019, u"1080"); },
        [&](HWND d) { Retype(d, 1012, u"login.example"); },
        [&](HWND) { DeviceKey(kOkKey); },
    });
    EXPECT_EQ(EditEngineSettings(*engine, SettingsDialog::Connection, nullptr), 1);
    // Ten steps: the four refused OK presses did not close the dialog, and only the last one was
    // accepted.
    EXPECT_EQ(script.Done(), 10u);
    EXPECT_FALSE(proxyHostEnabled);
    EXPECT_EQ(proxyShown, u"None");
    EXPECT_TRUE(enabledAfterChoice);
    std::vector<DeviceMessageBox> boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(boxes[i].caption == S(IDS_CONNECTION_CHECK_CAPTION));
        // The first two boxes refuse ports (70000, then 0); the last two refuse the proxy (no
        // host, then no port).
        EXPECT_TRUE(boxes[i].text == S(i < 2 ? IDS_CONNECTION_BAD_PORT_TEXT : IDS_CONNECTION_BAD_PROXY_TEXT)) << i;
    }
    CICQSettings now = engine->CopySettings();
    EXPECT_EQ(Text(now.serverHost), u"login.example");
    EXPECT_EQ(now.serverPort, 5191);
    EXPECT_EQ(now.proxyType, kProxySocks5);
    EXPECT_EQ(Text(now.proxyHost), u"proxy.example");
    EXPECT_EQ(now.proxyPort, 1080);
}

TEST(SettingsPorts, OnlyOneToSixtyFiveThousandFiveHundredThirtyFive) {
    struct Case {
        const char16_t* text;
        int port;
    };
    // 0 means refused: out of range, empty, non-digits, a sign or too many digits. Leading zeros
    // still parse, so "00080" gives 80.
    const Case cases[] = {{u"5190", 5190}, {u"1", 1},     {u"65535", 65535}, {u"65536", 0}, {u"0", 0},
                          {u"", 0},        {u"12ab", 0},  {u"99999999999", 0}, {u"-5", 0}, {u"00080", 80}};
    // The message printed on failure is the index of the case.
    for (const Case& c : cases) EXPECT_EQ(ParsePort(CString(c.text)), c.port) << &c - cases;
}

TEST_F(SettingsDialogs, ConnectionPageLooksAsDrawn) {
    CICQSettings settings = engine->CopySettings();
    settings.serverHost = CString(u"login.example");
    settings.serverPort = 5190;
    settings.proxyType = kProxyHttp;
    settings.proxyHost = CString(u"proxy.example");
    settings.proxyPort = 3128;
    TempFolder folder;
    std::string shot = folder.Path() + "/connection.png";
    bool saved = false;
    DialogScript script({[&](HWND) {
        // The screen is saved inside the step, while the dialog is shown.
        saved = DeviceSaveScreen(shot.c_str(), FALSE) != FALSE;  // one composition of the screen
        DeviceKey(kBackSoftKey);
    }});
    // Runs the dialog on a local settings copy, without an engine, and leaves by Back, so the
    // result is 2.
    EXPECT_EQ(RunSettingsDialog(SettingsDialog::Connection, nullptr, settings), 2);
    ASSERT_TRUE(saved);
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(DeviceLoadPng(shot.c_str(), pixels, width, height));
    ExpectPixelsMatchGolden(pixels, width, height, "tests/engine/golden", "connection_dialog");
}

TEST_F(SettingsDialogs, PasswordTypedInTheAccountIsStoredOnlyProtected) {
    DialogScript script({[&](HWND d) {
        Retype(d, 1004, u"Geheim-42");
        DeviceKey(kOkKey);
    }});
    ASSERT_EQ(EditEngineSettings(*engine, SettingsDialog::Account, nullptr), 1);
    TempFolder folder;
    std::string path = folder.Path() + "/preferences.bin";
    CTLVCol preferences = engine->GetPreferences();
    // The buffer is owned by the caller and is released with std::free below.
    BYTE* block = preferences.GetBuffer(0);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(block), std::streamsize(preferences.GetDataLength()));
    }
    std::free(block);
    std::ifstream in(path, std::ios::binary);
    std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(onDisk.empty());
    // Neither the new password nor the old one ("secret") may appear as plain bytes in what is
    // saved.
    EXPECT_EQ(onDisk.find("Geheim-42"), std::string::npos);
    EXPECT_EQ(onDisk.find("secret"), std::string::npos);

    CSnacwire other(&events, programLoop->GetMessageQueue(), &context);
    CTLVCol read;
    read.Unpack(reinterpret_cast<const BYTE*>(onDisk.data()), int(onDisk.size()));
    // A fresh engine given the saved bytes must get the password back, so it is stored protected
    // but can still be restored.
    other.SetPreferences(read);
    EXPECT_EQ(Text(other.CopySettings().password), u"Geheim-42");
}

TEST_F(SettingsDialogs, WithoutTheirSoftKeysTheDialogsStillShowAndKeepTheSettings) {
    // The bar's failure leaves the ok button of the title bar: accepting
    // there must store what the fields show, never empty fields.
    struct Case {
        SettingsDialog dialog;
        std::vector<std::pair<int, std::u16string>> fields;
    };
    const Case cases[] = {
        {SettingsDialog::Account, {{1002, u"111111"}, {1004, u"secret"}}},
        {SettingsDialog::Connection, {{1012, u"127.0.0.1"}, {1014, std::u16string()}}},
    };
    for (const Case& c : cases) {
        CICQSettings before = engine->CopySettings();
        std::vector<std::u16string> shown;
        // Starts as a non-null marker, so the null check below proves SHFindMenuBar ran and found
        // no bar.
        HWND bar = reinterpret_cast<HWND>(1);
        DeviceFailNextMenuBar();
        DialogScript script({[&](HWND d) {
            bar = SHFindMenuBar(d);
            for (const auto& field : c.fields) shown.push_back(ItemText(d, field.first));
            // Taps the title bar's OK button, which is the only way to accept when there is no
            // soft-key bar.
            DeviceTap(226, 12);  // the ok button at the navigation bar's right end
        }});
        EXPECT_EQ(EditEngineSettings(*engine, c.dialog, nullptr), 1) << int(c.dialog);
        ASSERT_EQ(script.Done(), 1u);
        EXPECT_EQ(bar, nullptr) << "the soft-key bar was made after all";
        ASSERT_EQ(shown.size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            std::u16string expected = c.fields[i].second;
            // An empty expected port stands for the loopback server's login port, which is known
            // only at run time.
            if (expected.empty()) {  // the port the engine was pointed at
                std::string port = std::to_string(server.LoginPort());
                expected.assign(port.begin(), port.end());
            }
            EXPECT_EQ(shown[i], expected) << "field " << c.fields[i].first;
        }
        // Accepting must store exactly what the fields showed, which is what the engine already
        // held, so every setting stays unchanged.
        CICQSettings after = engine->CopySettings();
        EXPECT_EQ(Text(after.uin), Text(before.uin));
        EXPECT_EQ(Text(after.password), Text(before.password));
        EXPECT_EQ(Text(after.serverHost), Text(before.serverHost));
        EXPECT_EQ(after.serverPort, before.serverPort);
    }
}
