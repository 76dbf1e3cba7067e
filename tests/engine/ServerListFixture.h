// An account with a structured server-stored list on the loopback server,
// signed in once or twice (two sessions of one account), and helpers to
// read lists on both sides.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CLocalizationManager.h"
#include "platform/ui/Device.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TempFolder.h"

// The English language library loaded from a program folder of the test's
// own, so that the texts the engine shows can be compared with real words
// (without a library every text is empty and any two compare equal).
class EnglishTexts {
public:
    EnglishTexts() {
        std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li" / "English";
        std::filesystem::path folder = std::filesystem::path(m_home.Path()) / "Li" / "English";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(built / "libEnglish.so", folder / "libEnglish.so");
        CLocalizationManager::Init(CString(u"English"));
    }
    ~EnglishTexts() { CLocalizationManager::Release(); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    TempFolder m_home{TempFolder::Home::Set};
};

// Language string `id` as the user reads it; never empty for the texts the
// tests compare.
inline std::u16string English(int id) {
    std::u16string text(static_cast<const WCHAR*>(CLocalizationManager::GetString(id)));
    EXPECT_FALSE(text.empty()) << "language string " << id;
    return text;
}

inline std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

inline oscar::SsiItem Group(const std::string& name, uint16_t groupId, std::vector<uint16_t> members) {
    oscar::Writer ids;
    for (uint16_t id : members) ids.U16(id);
    return {name, groupId, 0, 1, oscar::Writer().Tlv(0x00C8, ids.Get()).Get()};
}

inline oscar::SsiItem Contact(const std::string& name, uint16_t groupId, uint16_t itemId, const std::string& nick,
                              bool awaiting = false) {
    oscar::Writer tlvs;
    if (!nick.empty()) tlvs.Tlv(0x0131, nick);
    if (awaiting) tlvs.Tlv(0x0066, oscar::Bytes());
    return {name, groupId, itemId, 0, tlvs.Get()};
}

inline oscar::SsiItem Privacy(const std::string& name, uint16_t itemId, uint16_t type) {
    return {name, 0, itemId, type, {}};
}

// The ids of TLV 0x00C8, in order.
inline std::vector<uint16_t> Members(const CTLVCol& tlvs) {
    std::vector<uint16_t> ids;
    if (const CTLV* members = tlvs.GetTLV(0x00C8))
        for (WORD i = 0; i + 1 < members->GetDataLength(); i += 2)
            ids.push_back(uint16_t(members->GetData()[i] << 8 | members->GetData()[i + 1]));
    return ids;
}

inline std::function<bool(const Event&)> Named(const std::string& name) {
    return [name](const Event& e) { return e.name == name; };
}

inline CICQCLGroup* GroupNamed(const CSnacwire& engine, const std::u16string& name) {
    ContactListGuard guard(engine.GetContactList());
    for (CCLGroup* group : engine.GetContactList())
        if (Text(group->GetName()) == name) return static_cast<CICQCLGroup*>(group);
    return nullptr;
}

// A channel-1 message TLV with a plain text.
inline oscar::Bytes ChannelOneText(const std::string& text) {
    oscar::Writer fragment;
    fragment.U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(uint16_t(4 + text.size())).U16(0).U16(0).Text(text);
    return oscar::Writer().Tlv(0x0002, fragment.Get()).Get();
}

class ServerListTest : public EngineTest {
protected:
    // Friends (1): Bob 222222 (0x0001), 333333 (0x0102); Work (2): empty;
    // Watch (5): 999999, whose presence notices mark points in the stream.
    static std::vector<oscar::SsiItem> BaseList() {
        return {Group("Friends", 1, {0x0001, 0x0102}), Contact("222222", 1, 0x0001, "Bob"),
                Contact("333333", 1, 0x0102, ""), Group("Work", 2, {}), Group("Watch", 5, {0x0099}),
                Contact("999999", 5, 0x0099, "")};
    }

    void SetUp() override {
        EngineTest::SetUp();
        english = std::make_unique<EnglishTexts>();
        server.SetServerItems(kUin, BaseList());
        secondLoop = std::make_unique<CMessageLoop>();
    }
    void TearDown() override {
        firstSession.reset();
        second.reset();
        secondLoop.reset();
        EngineTest::TearDown();
        english.reset();
    }

    // A second session of the same account.
    void SignInSecond() {
        firstSession = server.Session(kUin);
        second = std::make_unique<CSnacwire>(&secondEvents, secondLoop->GetMessageQueue(), &context);
        second->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"111111");
            s.password = CString(u"secret");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        second->Login(0);
        ASSERT_TRUE(secondEvents.WaitForLogin(0));
        for (int i = 0; i < 1000 && second->GetSessionState() != 2; ++i) Sleep(5);
        ASSERT_EQ(second->GetSessionState(), 2);
    }

    // Returns once the engine has handled everything the server sent before
    // and the program has seen every event it posted before: a presence
    // notice of the watch contact goes through both loops behind them.
    void WaitUntilIdle(EventRecorder* recorder = nullptr) {
        EventRecorder& program = recorder ? *recorder : events;
        static std::atomic<uint32_t> mark{1};
        uint32_t status = mark++ & 0xFFFF;
        oscar::Writer presence;
        presence.U8(6).Text("999999").U16(0).U16(1).Tlv32(0x0006, status);
        ASSERT_TRUE(server.WaitUntilHandled());
        auto session = firstSession ? firstSession : server.Session(kUin);
        ASSERT_NE(session, nullptr);
        CICQCLItem* watch = engine->GetCLItem(CString(u"999999"));
        ASSERT_NE(watch, nullptr);
        auto seen = [watch](const Event& e) {
            return e.item == watch && (e.name == "OnContactLogin" || e.name == "OnContactUpdate");
        };
        size_t before = program.Count(seen);
        session->SendSnac(0x0003, 0x000B, 0, 0, presence.Get());
        ASSERT_TRUE(program.WaitForCount(seen, before + 1));
    }

    bool WaitForEditBalance(int balance) {
        for (int i = 0; i < 2000; ++i) {
            if (server.EditBalance(kUin) == balance) return true;
            Sleep(5);
        }
        return false;
    }
    static bool WaitForBoxes(size_t count) {
        for (int i = 0; i < 2000 && DeviceShownMessageBoxes().size() < count; ++i) Sleep(5);
        return DeviceShownMessageBoxes().size() >= count;
    }
    bool ServerHas(const std::string& uin, const std::string& name, uint16_t type) {
        auto items = server.ServerItems(uin);
        return std::any_of(items.begin(), items.end(),
                           [&](const oscar::SsiItem& i) { return i.name == name && i.type == type; });
    }

    std::unique_ptr<EnglishTexts> english;
    std::shared_ptr<oscar::Connection> firstSession;  // the first engine's, once there are two
    EventRecorder secondEvents;
    std::unique_ptr<CMessageLoop> secondLoop;
    std::unique_ptr<CSnacwire> second;
};
