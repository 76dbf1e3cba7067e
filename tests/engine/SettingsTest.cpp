// The engine's stored preferences and its menus.
#include <cstdlib>

#include "tests/engine/EngineFixture.h"
#include "tests/support/TempFolder.h"

namespace {

std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

std::string Bytes(const CTLV* record) {
    return record ? std::string(reinterpret_cast<const char*>(record->GetData()), record->GetDataLength()) : "<none>";
}

CTLVCol Nested(const CTLVCol& preferences, WORD type) {
    CTLVCol nested;
    const CTLV* block = preferences.GetTLV(type);
    if (block) nested.Unpack(block->GetData(), block->GetDataLength());
    return nested;
}

// Keeps the protection key of these tests in a folder of their own.
class SettingsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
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
    TempFolder config;
    std::string previous;
};

}  // namespace

TEST_F(SettingsTest, FreshPreferencesHoldTheDefaultsAndAProtectedPassword) {
    engine = std::make_unique<CSnacwire>(&events, programLoop->GetMessageQueue(), &context);
    CTLVCol preferences = engine->GetPreferences();
    CTLVCol connection = Nested(preferences, 0x0002);
    EXPECT_EQ(Bytes(connection.GetTLV(0x0001)), std::string("login.icq.com\0", 14));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0002)), std::string("5190\0", 5));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0003)), std::string("\0", 1));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0004)), std::string("0\0", 2));
    EXPECT_EQ(Bytes(connection.GetTLV(0x0007)), std::string("\0", 1));
    CTLVCol account = Nested(preferences, 0x0003);
    EXPECT_EQ(Bytes(account.GetTLV(0x0001)), std::string("\0", 1));
    ASSERT_NE(account.GetTLV(0x0003), nullptr);
    EXPECT_GT(account.GetTLV(0x0003)->GetDataLength(), 1);  // protected, never the bare zero byte
}

TEST_F(SettingsTest, PasswordRoundTripsProtectedAndNeverInTheClear) {
    engine->Settings().password = CString(u"pässwörd");
    engine->Settings().proxyType = kProxySocks5;
    CTLVCol stored = engine->GetPreferences();
    BYTE* block = stored.GetBuffer(0);
    std::string bytes(reinterpret_cast<char*>(block), static_cast<size_t>(stored.GetDataLength()));
    std::free(block);
    EXPECT_EQ(bytes.find("p\xC3\xA4sswo"), std::string::npos);

    CSnacwire other(&events, programLoop->GetMessageQueue(), &context);
    other.SetPreferences(stored);
    EXPECT_EQ(Text(other.Settings().password), u"pässwörd");
    EXPECT_EQ(Text(other.Settings().uin), u"111111");
    EXPECT_EQ(other.Settings().proxyType, kProxySocks5);
    EXPECT_EQ(other.Settings().serverPort, static_cast<int>(server.LoginPort()));
}

TEST_F(SettingsTest, OldPlainPasswordsAndPartialCollectionsAreRead) {
    auto text = [](WORD type, const char* value, size_t size) {
        return CTLV(type, static_cast<WORD>(size), reinterpret_cast<const BYTE*>(value));
    };
    CTLVCol connection;
    connection.push_back(text(0x0002, "12ab", 5));
    CTLVCol account;
    account.push_back(text(0x0003, "plain\0", 6));
    CTLVCol preferences;
    for (auto [type, records] : {std::pair<WORD, CTLVCol*>{0x0002, &connection}, {0x0003, &account}}) {
        BYTE* block = records->GetBuffer(0);
        preferences.push_back(CTLV(type, static_cast<WORD>(records->GetDataLength()), block));
        std::free(block);
    }
    engine->SetPreferences(preferences);
    EXPECT_EQ(engine->Settings().serverPort, 12);
    EXPECT_EQ(Text(engine->Settings().serverHost), u"127.0.0.1");  // absent: unchanged
    EXPECT_EQ(Text(engine->Settings().password), u"plain");
    EXPECT_EQ(Text(engine->Settings().uin), u"111111");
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
    ASSERT_EQ(offline.items.size(), 17u);
    EXPECT_EQ(checked(offline), std::vector<int>{16});  // only "sign off"
    EXPECT_EQ(std::next(offline.items.begin(), 5)->separator, 1);

    SignIn(0x0100);  // away
    EXPECT_EQ(checked(engine->GetStatusMenu()), std::vector<int>{7});
    // Choosing an entry calls its handler with the engine.
    CMenuInfo menu = engine->GetStatusMenu();
    auto dnd = std::next(menu.items.begin(), 10);
    dnd->handler(engine.get(), nullptr);
    ASSERT_TRUE(WaitForSnacCount(0x0001, 0x001E, 2));
    for (int i = 0; i < 200 && engine->GetOwnStatus() != 0x0200; ++i) Sleep(5);
    EXPECT_EQ(checked(engine->GetStatusMenu()), std::vector<int>{10});
}
