// The protocol settings as the user changes them: the privacy options sent
// to the server (also when changed offline), the main menu in each session
// state and the picture of the user's own state.
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/CLocalizationManager.h"
#include "imbridge/CDrawInfo.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/EnglishLanguage.h"
#include "tests/support/Wait.h"

using oscar::RecordedFrame;

namespace {

// Converts a CString to std::u16string through its WCHAR pointer, for comparison against u""
// literals.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

using testsupport::WaitUntil;

// The one-byte TLVs of a 0x0C3A save, in order, read from its meta body.
std::vector<std::pair<uint16_t, uint8_t>> OptionTlvs(const oscar::Bytes& payload) {
    // The TLVs inside the meta body are little-endian, unlike the outer TLV 1. A TLV that runs
    // past the payload ends the scan, and TLVs of any other length are stepped over rather than
    // kept.
    std::vector<std::pair<uint16_t, uint8_t>> found;
    // TLV 1 (4 bytes header) then the meta block: length, uin, type, sequence, subtype.
    size_t at = 4 + 2 + 4 + 2 + 2 + 2;
    // Starting at offset 16 (4 + 2 + 4 + 2 + 2 + 2), TLVs are read for as long as a full 4-byte
    // TLV header still fits.
    while (at + 4 <= payload.size()) {
        uint16_t type = uint16_t(payload[at] | payload[at + 1] << 8);
        uint16_t length = uint16_t(payload[at + 2] | payload[at + 3] << 8);
        if (at + 4 + length > payload.size()) break;
        if (length == 1) found.push_back({type, payload[at + 4]});
        at += 4u + length;
    }
    return found;
}

bool IsOptionsSave(const RecordedFrame& f) {
    // At least 16 payload bytes must be present so that bytes 14 and 15, the little-endian meta
    // subtype, can be read. A save counts only when its first one-byte TLV is 0x02F8.
    if (!f.snac || f.snac->family != 0x15 || f.snac->subtype != 2 || f.snac->payload.size() < 16) return false;
    const auto& p = f.snac->payload;
    return (p[14] | p[15] << 8) == 0x0C3A && !OptionTlvs(p).empty() && OptionTlvs(p)[0].first == 0x02F8;
}

}  // namespace

class ProtocolSettings : public EngineTest {
protected:
    // Scans every frame the server has recorded so far, so the count includes saves sent before
    // this call.
    std::vector<RecordedFrame> OptionSaves() {
        std::vector<RecordedFrame> saves;
        for (const RecordedFrame& f : server.Frames())
            if (IsOptionsSave(f)) saves.push_back(f);
        return saves;
    }
    // Edits a copy of the settings and stores only the Options part, the way a settings page hands
    // back its changes.
    void StoreOptions(int authorizationRequired, int webAware) {
        CICQSettings edited = engine->CopySettings();
        edited.authorizationRequired = authorizationRequired;
        edited.webAware = webAware;
        engine->StoreSettings(CSnacwire::SettingsPart::Options, edited);
    }
};

TEST_F(ProtocolSettings, OptionsChangedOnlineGoToTheServerInOrder) {
    SignIn();
    StoreOptions(1, 0);
    // Waiting for the frame and then until the server has handled it makes sure the server's
    // details below are already updated.
    ASSERT_TRUE(server.WaitForFrame(IsOptionsSave));
    ASSERT_TRUE(server.WaitUntilHandled());
    auto saves = OptionSaves();
    ASSERT_EQ(saves.size(), 1u);
    auto tlvs = OptionTlvs(saves[0].snac->payload);
    ASSERT_EQ(tlvs.size(), 2u);
    EXPECT_EQ(tlvs[0], (std::pair<uint16_t, uint8_t>{0x02F8, 0}));  // 0: others must ask
    // webAware 0 reaches the server as TLV 0x030C with the value 0.
    EXPECT_EQ(tlvs[1], (std::pair<uint16_t, uint8_t>{0x030C, 0}));
    EXPECT_EQ(server.People().GetDetails(kUin).authorization, 0);
    EXPECT_EQ(server.People().GetDetails(kUin).webAware, 0);
    // After the server has handled the save, no options are still waiting to be sent.
    EXPECT_FALSE(engine->OptionsWaiting());
}

TEST_F(ProtocolSettings, OptionsChangedOfflineAreSentAtSignOnAndNotUndone) {
    oscar::Details stored;
    stored.nick = "alice";
    // The server's copy starts out opposite to what the user then chooses, so a client that copied
    // the server's details back over the settings would show up below.
    stored.authorization = 1;  // the server's copy: nobody needs to ask
    stored.webAware = 0;
    server.People().SetDetails(kUin, stored);
    MakeEngine();
    StoreOptions(1, 1);
    // Stored while offline, the change is kept as waiting, to be sent once a session is up.
    EXPECT_TRUE(engine->OptionsWaiting());
    EXPECT_TRUE(OptionSaves().empty());  // no session: nothing went anywhere
    SignIn();
    ASSERT_TRUE(server.WaitForFrame(IsOptionsSave));
    // The own details (read before the save reached the server) arrive and
    // must leave the user's choice standing.
    ASSERT_TRUE(WaitUntil([&] { return Text(engine->GetUserAlias()) == u"alice" && !engine->OptionsWaiting(); }));
    ASSERT_TRUE(server.WaitUntilHandled());
    CICQSettings now = engine->CopySettings();
    EXPECT_EQ(now.authorizationRequired, 1);
    EXPECT_EQ(now.webAware, 1);
    // A stored 1 for authorizationRequired is saved on the server as authorization 0, the same
    // inversion as in the online test.
    EXPECT_EQ(server.People().GetDetails(kUin).authorization, 0);
    EXPECT_EQ(server.People().GetDetails(kUin).webAware, 1);
    // Exactly one save: signing on sends the waiting options once, and the incoming details do not
    // trigger a second save.
    EXPECT_EQ(OptionSaves().size(), 1u);
}

TEST_F(ProtocolSettings, AccountAndConnectionCopiesChangeOnlyTheirMembers) {
    MakeEngine();
    CICQSettings before = engine->CopySettings();
    CICQSettings edited = before;
    edited.uin = CString(u"424242");
    edited.password = CString(u"new");
    edited.serverHost = CString(u"elsewhere.example");
    edited.authorizationRequired = 1;
    // The Account part takes only uin and password from the copy. The host and
    // authorizationRequired edited along with them must stay as they were.
    engine->StoreSettings(CSnacwire::SettingsPart::Account, edited);
    CICQSettings after = engine->CopySettings();
    EXPECT_EQ(Text(after.uin), u"424242");
    EXPECT_EQ(Text(after.password), u"new");
    EXPECT_EQ(Text(after.serverHost), Text(before.serverHost));
    EXPECT_EQ(after.authorizationRequired, before.authorizationRequired);
    // The same edited copy, stored as the Connection part, now carries the host across.
    engine->StoreSettings(CSnacwire::SettingsPart::Connection, edited);
    EXPECT_EQ(Text(engine->CopySettings().serverHost), u"elsewhere.example");
}

TEST_F(ProtocolSettings, AChangedServerTakesEffectAtTheNextSignIn) {
    SignIn();
    oscar::TestServer other;
    other.AddAccount(kUin, kPassword);
    CICQSettings edited = engine->CopySettings();
    edited.serverPort = other.LoginPort();
    engine->StoreSettings(CSnacwire::SettingsPart::Connection, edited);
    // The running session keeps its server.
    EXPECT_EQ(engine->GetSessionState(), 2);
    EXPECT_EQ(other.Accepted(), 0);
    engine->Logoff();
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnLogoff"; }));
    events.Clear();
    // Only the next Login reads the stored port, so this is when the other server sees the account
    // become ready.
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(0));
    EXPECT_TRUE(other.WaitUntilReady(kUin));
}

// ---------------------------------------------------------------- main menu

namespace {

// Looks up the localized string for an id. The MainMenu fixture installs the English strings so
// these lookups return text.
std::u16string S(int id) { return Text(CLocalizationManager::GetString(id)); }

std::vector<std::u16string> Captions(const CMenuInfo& menu) {
    std::vector<std::u16string> captions;
    // Separators become "-" so that they keep their place in the compared caption list.
    for (const CMenuItemInfo& item : menu.items) captions.push_back(item.separator ? u"-" : Text(item.text));
    return captions;
}

}  // namespace

class MainMenu : public ProtocolSettings {
protected:
    EnglishLanguage english;
};

TEST_F(MainMenu, EntriesFollowTheSessionState) {
    // Offline and while connecting, only these four entries are shown. When online, the five
    // entries 20301 to 20305 are added in the middle.
    std::vector<std::u16string> always{S(20100), S(20200), S(20306), S(20307)};
    std::vector<std::u16string> online{S(20100), S(20200), S(20301), S(20302), S(20303),
                                       S(20304), S(20305), S(20306), S(20307)};
    // Guards against missing strings: if the lookups returned empty text, lists made of them could
    // match by accident.
    ASSERT_FALSE(S(20301).empty());
    MakeEngine();
    EXPECT_EQ(Captions(engine->GetMenu()), always);  // offline

    // Holding back the login frame keeps the session in state 1 long enough to read the menu.
    server.StallWhen([](const RecordedFrame& f) { return f.login; });
    engine->Login(0x0100);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetSessionState() == 1; }));
    CMenuInfo connecting = engine->GetMenu();
    EXPECT_EQ(Captions(connecting), always);
    // While connecting the requested status is the checked one.
    const CMenuInfo* status = connecting.items.front().submenu;
    ASSERT_NE(status, nullptr);
    int checked = 0;
    for (const CMenuItemInfo& item : status->items) {
        if (item.separator || !item.checked) continue;
        ++checked;
        EXPECT_TRUE(Text(item.text) == S(20108));
    }
    EXPECT_EQ(checked, 1);
    engine->Logoff();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetSessionState() == 0; }));
    // Clearing the stall lets the later SignIn go through.
    server.StallWhen(nullptr);

    SignIn();
    EXPECT_EQ(Captions(engine->GetMenu()), online);
}

TEST_F(MainMenu, VisibilityEntriesAreCheckedByValueAndSetIt) {
    MakeEngine();
    struct Case {
        int caption;
        BYTE value;
    };
    // Each case pairs a caption with the visibility value its handler must set. The order ensures
    // that no entry is already checked when its turn comes, because the previous case checked a
    // different one.
    const Case cases[] = {{20201, 1}, {20202, 3}, {20203, 4}, {20204, 5}, {20205, 2}};
    for (const Case& c : cases) {
        CMenuInfo menu = engine->GetMenu();
        // The visibility choices are the submenu of the second top-level entry.
        const CMenuInfo* visibility = std::next(menu.items.begin())->submenu;
        ASSERT_NE(visibility, nullptr);
        const CMenuItemInfo* entry = nullptr;
        for (const CMenuItemInfo& item : visibility->items)
            if (Text(item.text) == S(c.caption)) entry = &item;
        ASSERT_NE(entry, nullptr) << c.caption;
        EXPECT_EQ(entry->checked, 0);
        // The handler receives the engine as its first argument, the way the menu itself would
        // call it.
        entry->handler(engine.get(), nullptr);
        EXPECT_EQ(engine->GetVisibility(), c.value);
        int checked = 0;
        CMenuInfo after = engine->GetMenu();
        for (const CMenuItemInfo& item : std::next(after.items.begin())->submenu->items) {
            if (item.checked) {
                ++checked;
                EXPECT_TRUE(Text(item.text) == S(c.caption));
            }
        }
        // Exactly one entry is checked afterwards: the one just chosen, matched by caption against
        // the new visibility.
        EXPECT_EQ(checked, 1);
    }
}

// ---------------------------------------------------------------- own state picture

namespace {

// The 16x16 picture DrawStatus paints, and the one the icons make drawn by hand.
std::vector<COLORREF> Paint(const std::function<void(HDC)>& draw) {
    // Draws into a 16x16 memory bitmap, made compatible with the screen so that the pixel format
    // matches.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    // The white background makes the unpainted parts of the icons read the same in both pictures
    // being compared.
    FillRect(dc, &all, white);
    DeleteObject(white);
    draw(dc);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(GetPixel(dc, x, y));
    // The original bitmap is selected back before the new one is deleted, and the DCs are then
    // released in the reverse order of creation.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<COLORREF> Icons(std::initializer_list<int> ids) {
    return Paint([&](HDC dc) {
        for (int id : ids) {
            // The icons are loaded from the Snacwire.dll module already loaded in the process.
            // When the handle is null, the ASSERT returns only from this lambda.
            HICON icon = LoadIconW(GetModuleHandleW(u"Snacwire.dll"), MAKEINTRESOURCEW(id));
            ASSERT_NE(icon, nullptr) << id;
            // Icons drawn one after another at the same place stack up, so {122, 112} shows 112
            // over 122.
            DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
            DestroyIcon(icon);
        }
    });
}

}  // namespace

TEST_F(ProtocolSettings, OwnStatePictureShowsEachSessionState) {
    MakeEngine();
    auto drawn = [&] {
        return Paint([&](HDC dc) {
            CDrawInfo info;
            info.hDC = dc;
            info.rcItem = RECT{0, 0, 16, 16};
            info.bSelected = 0;
            info.bDrawIcon = 1;
            info.fontHeight = 12;
            engine->DrawStatus(info);
        });
    };
    // Offline, DrawStatus must paint exactly icon 121.
    EXPECT_EQ(drawn(), Icons({121}));
    // Checks that the two icons really differ, so that the comparisons in the different states can
    // tell them apart.
    EXPECT_NE(Icons({121}), Icons({132}));

    server.StallWhen([](const RecordedFrame& f) { return f.login; });
    engine->Login(0x0100);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetSessionState() == 1; }));
    EXPECT_EQ(drawn(), Icons({132}));  // connecting: the connecting icon alone
    engine->Logoff();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetSessionState() == 0; }));
    server.StallWhen(nullptr);

    // SignIn(0) signs in with status 0, shown as icon 122 alone.
    SignIn(0);
    EXPECT_EQ(drawn(), Icons({122}));
    engine->Login(0x0100);
    // A second Login while already online only changes the status. The picture must then add icon
    // 112 on top of 122.
    ASSERT_TRUE(WaitUntil([&] { return engine->GetOwnStatus() == 0x0100; }));
    EXPECT_EQ(drawn(), Icons({122, 112}));
    EXPECT_NE(Icons({122, 112}), Icons({122}));
}
