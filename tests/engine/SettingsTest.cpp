// The engine's stored preferences and its menus.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <set>

#include "tests/engine/EngineFixture.h"
#include "tests/support/TempFolder.h"
#include "core/CLocalizationManager.h"
#include "platform/ui/Device.h"

namespace {

// Copies the CString's characters up to its terminating zero, so comparisons with u"" literals see
// no trailing terminator.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

std::string Bytes(const CTLV* record) {
    return record ? std::string(reinterpret_cast<const char*>(record->GetData()), record->GetDataLength()) : "<none>";
}

// Reads the record of the given type as a packed collection of its own; if that record is absent,
// the result is an empty collection.
CTLVCol Nested(const CTLVCol& preferences, WORD type) {
    CTLVCol nested;
    const CTLV* block = preferences.GetTLV(type);
    if (block) nested.Unpack(block->GetData(), block->GetDataLength());
    return nested;
}

// Loads the English strings from a program folder made for the test (the
// language library is found beside the program).
void LoadEnglish(const TempFolder& home) {
    // The language library is copied into the test's home folder so that Init finds it there;
    // overwrite_existing keeps a second copy into the same folder from throwing.
    std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li" / "English";
    std::filesystem::path folder = std::filesystem::path(home.Path()) / "Li" / "English";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built / "libEnglish.so", folder / "libEnglish.so",
                               std::filesystem::copy_options::overwrite_existing);
    CLocalizationManager::Init(CString(u"English"));
}

// Keeps the protection key of these tests in a folder of their own.
class SettingsTest : public EngineTest {
protected:
    // XDG_CONFIG_HOME must point at this fixture's folder before MakeEngine runs, so the engine
    // creates and reads its key there and not in the user's real configuration.
    void SetUp() override {
        EngineTest::SetUp();
        // Any earlier value is kept so TearDown can put it back; when none was set, the variable
        // is removed again.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) previous = old;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        MakeEngine();
    }
    void TearDown() override {
        if (previous.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        EngineTest::TearDown();
    }
    // A temporary folder that serves as the configuration home for every test here.
    TempFolder config;
    std::string previous;
};

}  // namespace

TEST_F(SettingsTest, FreshPreferencesHoldTheDefaultsAndAProtectedPassword) {
    // A freshly built engine on which EditSettings was never called, so its preferences hold only
    // defaults.
    engine = std::make_unique<CSnacwire>(&events, programLoop->GetMessageQueue(), &context);
    CTLVCol preferences = engine->GetPreferences();
    CTLVCol connection = Nested(preferences, 0x0002);
    // Text records keep their terminating zero, so the expected strings pass an explicit length;
    // for example, "5190\0" with length 5 keeps the zero byte that a plain literal would drop.
    EXPECT_EQ(Bytes(connection.GetTLV(0x0001)), std::string("login.icq.com\0", 14));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0002)), std::string("5190\0", 5));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0003)), std::string("\0", 1));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0004)), std::string("0\0", 2));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0007)), std::string("\0", 1));
    CTLVCol account = Nested(preferences, 0x0003);
    EXPECT_EQ(Bytes(account.GetTLV(0x0001)), std::string("\0", 1));
    ASSERT_NE(account.GetTLV(0x0003), nullptr);
    // A stored password longer than one byte shows the record holds protected data rather than an
    // empty terminated text.
    EXPECT_GT(account.GetTLV(0x0003)->GetDataLength(), 1);  // protected, never the bare zero byte
}

TEST_F(SettingsTest, PasswordRoundTripsProtectedAndNeverInTheClear) {
    engine->EditSettings([&](CICQSettings& s) {
        s.password = CString(u"pässwörd");
        s.proxyType = kProxySocks5;
    });
    CTLVCol stored = engine->GetPreferences();
    // GetBuffer hands back a block the caller frees with std::free; the whole packed collection is
    // searched, not only the account block.
    BYTE* block = stored.GetBuffer(0);
    std::string bytes(reinterpret_cast<char*>(block), static_cast<size_t>(stored.GetDataLength()));
    std::free(block);
    // The UTF-8 prefix of the password must not appear anywhere in the packed bytes.
    EXPECT_EQ(bytes.find("p\xC3\xA4sswo"), std::string::npos);

    // A second engine reads the same bytes, so the password can only come back by unprotecting it
    // with the key in this fixture's folder.
    CSnacwire other(&events, programLoop->GetMessageQueue(), &context);
    other.SetPreferences(stored);
    EXPECT_EQ(Text(other.GetSettings().password), u"pässwörd");
    // The UIN and the port were never edited, so they show that the records around the password
    // survive the round trip.
    EXPECT_EQ(Text(other.GetSettings().uin), u"111111");
    EXPECT_EQ(other.GetSettings().proxyType, kProxySocks5);
    EXPECT_EQ(other.GetSettings().serverPort, static_cast<int>(server.LoginPort()));
}

TEST_F(SettingsTest, OldPlainPasswordsAndPartialCollectionsAreRead) {
    auto text = [](WORD type, const char* value, size_t size) {
        return CTLV(type, static_cast<WORD>(size), reinterpret_cast<const BYTE*>(value));
    };
    CTLVCol connection;
    // Five bytes hold "12ab" and its terminator; the port read back is 12, the digits before the
    // first letter.
    connection.push_back(text(0x0002, "12ab", 5));
    CTLVCol account;
    // A password stored without protection, as a plain terminated text, is still accepted.
    account.push_back(text(0x0003, "plain\0", 6));
    CTLVCol preferences;
    // Each sub-collection is packed into a buffer and wrapped as the record of that type in the
    // outer collection; the buffer is freed once the record is built from it.
    for (auto [type, records] : {std::pair<WORD, CTLVCol*>{0x0002, &connection}, {0x0003, &account}}) {
        BYTE* block = records->GetBuffer(0);
        preferences.push_back(CTLV(type, static_cast<WORD>(records->GetDataLength()), block));
        std::free(block);
    }
    engine->SetPreferences(preferences);
    EXPECT_EQ(engine->GetSettings().serverPort, 12);
    EXPECT_EQ(Text(engine->GetSettings().serverHost), u"127.0.0.1");  // absent: unchanged
    EXPECT_EQ(Text(engine->GetSettings().password), u"plain");
    EXPECT_EQ(Text(engine->GetSettings().uin), u"111111");
}

TEST_F(SettingsTest, StatusMenuChecksTheRequestedStatusOnlyWhileSignedOn) {
    auto checked = [](const CMenuInfo& menu) {
        std::vector<int> marks;
        int index = 0;
        for (const CMenuItemInfo& item : menu.items) {
            if (item.checked) marks.push_back(index);
            ++index;
        }
        return marks;
    };
    CMenuInfo offline = engine->GetStatusMenu();
    // While signed off, the menu has 17 entries and only the last, index 16, is checked.
    ASSERT_EQ(offline.items.size(), 17u);
    EXPECT_EQ(checked(offline), std::vector<int>{16});  // only "sign off"
    EXPECT_EQ(std::next(offline.items.begin(), 5)->separator, 1);

    SignIn(0x0100);  // away
    EXPECT_EQ(checked(engine->GetStatusMenu()), std::vector<int>{7});
    // Choosing an entry calls its handler with the engine.
    CMenuInfo menu = engine->GetStatusMenu();
    // The entry at index 10 is chosen; its handler receives the engine and a null second argument.
    auto dnd = std::next(menu.items.begin(), 10);
    dnd->handler(engine.get(), nullptr);
    // Waits until the server has received that SNAC twice.
    ASSERT_TRUE(WaitForSnacCount(0x0001, 0x001E, 2));
    // Polls for up to 200 × 5 ms = 1 s until the engine reports status 0x0200, then expects entry
    // 10 to be the one checked.
    for (int i = 0; i < 200 && engine->GetOwnStatus() != 0x0200; ++i) Sleep(5);
    EXPECT_EQ(checked(engine->GetStatusMenu()), std::vector<int>{10});
}

namespace {

bool StoresAPassword(CSnacwire& engine) {
    // The password record is written only when a usable key exists, so its presence tells whether
    // the engine accepted a key folder and file.
    return Nested(engine.GetPreferences(), 0x0003).GetTLV(0x0003) != nullptr;
}

}  // namespace

TEST_F(SettingsTest, NoKeyIsKeptWithoutAFolderOfTheUsersOwn) {
    // Neither variable names a folder: no shared fallback (another user
    // could plant a key there), so the password is not stored at all.
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    // HOME names a relative path here, which also counts as no folder of the user's own.
    bool stored = StoresAPassword(*engine);
    setenv("HOME", "relative/folder", 1);  // not a folder of its own either
    bool storedRelative = StoresAPassword(*engine);
    // Both variables are restored before the expectations are checked, so the rest of the test and
    // TearDown see the fixture's folder again.
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    EXPECT_FALSE(stored);
    EXPECT_FALSE(storedRelative);
    EXPECT_TRUE(StoresAPassword(*engine));
}

TEST_F(SettingsTest, AKeyFileOthersMayReadOrWriteIsRefused) {
    struct Case {
        mode_t mode;
        size_t size;
        bool usable;
    } cases[] = {
        {0600, 32, true}, {0400, 32, true}, {0640, 32, false}, {0604, 32, false},
        {0620, 32, false}, {0602, 32, false}, {0600, 16, false},
    };
    for (const Case& c : cases) {
        // The mode is printed in octal so a failing case reads the same way as the table.
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << std::dec << " " << c.size);
        std::string file = config.Path() + "/zavo/protection.key";
        // The previous case's key is removed first, so each case starts from a newly written file.
        std::remove(file.c_str());
        config.WriteFile("zavo/protection.key", std::string(c.size, 'k'));
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(StoresAPassword(*engine), c.usable);
        chmod(file.c_str(), 0600);
    }
    // A link in the key's place is not followed.
    std::string file = config.Path() + "/zavo/protection.key";
    std::remove(file.c_str());
    config.WriteFile("elsewhere.key", std::string(32, 'k'));
    chmod((config.Path() + "/elsewhere.key").c_str(), 0600);
    // The link points at a valid 32-byte file with mode 0600, so only the link itself can be the
    // reason the key is refused.
    ASSERT_EQ(symlink((config.Path() + "/elsewhere.key").c_str(), file.c_str()), 0);
    EXPECT_FALSE(StoresAPassword(*engine));
}

TEST_F(SettingsTest, AKeyFileOfAnotherUserIsRefused) {
    // Only a user who may give a file away can show this; CI runs as root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the key file to another user";
    std::string file = config.Path() + "/zavo/protection.key";
    // The engine first writes and uses its own key, which the planted file then replaces.
    ASSERT_TRUE(StoresAPassword(*engine));  // the user's own key is used
    std::remove(file.c_str());
    std::string planted(32, 'p');
    config.WriteFile("zavo/protection.key", planted);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);  // nobody's
    // Readable to root all the same: only the owner check refuses it.
    EXPECT_FALSE(StoresAPassword(*engine));
    // Left as it was, neither used nor replaced.
    struct stat status;
    // The file still belongs to user 65534 and keeps its planted content, so the engine neither
    // rewrote it nor took it over.
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(config.ReadFile("zavo/protection.key"), planted);
}

TEST_F(SettingsTest, APasswordProtectedWithAnotherKeyIsNoPasswordAndTheUserIsTold) {
    TempFolder home(TempFolder::Home::Set);
    LoadEnglish(home);
    CTLVCol stored = engine->GetPreferences();
    TempFolder otherUser;
    // A different configuration folder means a different key, so the password sealed under the
    // first key cannot be opened.
    setenv("XDG_CONFIG_HOME", otherUser.Path().c_str(), 1);
    // The old engine is destroyed before the new one is built from the changed environment.
    engine.reset();
    MakeEngine();
    engine->SetPreferences(stored);
    EXPECT_EQ(Text(engine->GetSettings().password), u"");  // never the sealed bytes read as text
    // The answer is queued before Login, so the box the engine shows is answered at once instead
    // of waiting.
    DeviceQueueMessageBoxAnswer(IDOK);
    engine->Login(0);
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnMenuChanged"; }));
    // The program loop's queued messages are processed before the shown boxes are counted.
    ASSERT_TRUE(WaitForDelivery(programLoop->GetMessageQueue(), 10000));
    std::vector<DeviceMessageBox> boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(CLocalizationManager::GetString(IDS_PASSWORD_UNREADABLE_TEXT)));
    // Guards against both sides being empty when the string is missing from the library.
    EXPECT_NE(boxes[0].text, u"");
    // The login server accepted no connection, so an unreadable password stops sign-on before it
    // connects.
    EXPECT_EQ(server.Accepted(), 0);
    // Restores the fixture's folder before TearDown and releases the strings loaded for this test.
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    CLocalizationManager::Release();
}

TEST(Localization, LanguagesAreListedOnceHoweverOftenInitRuns) {
    TempFolder home(TempFolder::Home::Set);
    // The Russian folder holds no library, yet it is still expected in the list of languages.
    std::filesystem::create_directories(std::filesystem::path(home.Path()) / "Li" / "Russian");
    LoadEnglish(home);
    // A second Init after the one in LoadEnglish must not list any language twice.
    CLocalizationManager::Init(CString(u"Russian"));
    std::list<CString> languages = CLocalizationManager::GetLanguages();
    ASSERT_FALSE(languages.empty());
    std::set<std::u16string> distinct;
    for (const CString& name : languages) distinct.insert(Text(name));
    EXPECT_EQ(distinct.size(), languages.size());
    EXPECT_EQ(distinct, (std::set<std::u16string>{u"English", u"Russian"}));
    CLocalizationManager::Release();
}

TEST_F(SettingsTest, TextsTooLongForARecordAreCutAtAWholeCharacter) {
    // Two host names of 70,000 characters: cut, each record and collection
    // keeps a true length, and what follows them is still read.
    std::u16string huge(70000, u'\u044F');  // two UTF-8 bytes each
    // Index 2046 gets a different two-byte character, whose UTF-8 bytes fill offsets 4092 and 4093
    // of the encoded text.
    huge[4094 / 2 - 1] = u'\xE9';
    engine->EditSettings([&](CICQSettings& s) {
        s.serverHost = CString(huge.c_str());
        s.proxyHost = CString(huge.c_str());
        s.proxyPort = 3128;
        s.proxyType = kProxyHttp;
    });
    CTLVCol stored = engine->GetPreferences();
    CSnacwire other(&events, programLoop->GetMessageQueue(), &context);
    other.SetPreferences(stored);
    CICQSettings read = other.GetSettings();
    std::u16string host = Text(read.serverHost);
    // The host comes back shortened to between 1000 and 4096 characters, and as an exact prefix of
    // the original, so no character was split.
    EXPECT_GT(host.size(), 1000u);
    EXPECT_LT(host.size(), 4096u);
    EXPECT_EQ(host, huge.substr(0, host.size()));
    // The proxy host, written after the server host, is cut in the same way, and the records after
    // it are still read correctly.
    EXPECT_EQ(Text(read.proxyHost), host);
    EXPECT_EQ(read.proxyPort, 3128);
    EXPECT_EQ(read.proxyType, kProxyHttp);
    EXPECT_EQ(Text(read.password), u"secret");
}
