// The program's application state, headless, against the loopback OSCAR
// server with a second engine as the other party: start-up, the soft-key
// bar and menus, signing in from the status popup, an incoming message,
// leaving and starting again.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CApplication.h"
#include "app/CConversationWindows.h"
#include "app/MenuBuilder.h"
#include "core/CLocalizationManager.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "snacwire/ICQContactList.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tests/support/oscar/OscarWire.h"

namespace {

using apptest::WaitUntil;

using oscar::Writer;

using apptest::PeerEvents;

// Stands in for the chat window: records what the main window asks of it.
class RecordingWindows : public IConversationWindows, public IChatWindow {
public:
    IChatWindow& Chat() override { return *this; }
    void OpenChat(CCLItem* item, const CString& ownName) override {
        opened.push_back(item);
        ownNames.push_back(std::u16string(static_cast<const WCHAR*>(ownName)));
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(conversations.begin(), conversations.end(), item) == conversations.end())
            conversations.push_back(item);
    }
    std::vector<CCLItem*> GetConversations() override {
        std::lock_guard<std::mutex> guard(lock);
        return conversations;
    }
    void OpenHistory(CCLItem* item) override { histories.push_back(item); }
    void SetChatFont(const CString&, int height) override { fontHeight = height; }
    void AddIncoming(CCLItem*, DWORD, const CString&) override {}
    CCLItem* GetCurrentContact() override { return nullptr; }
    void Drop(CCLItem* item) override {
        std::lock_guard<std::mutex> guard(lock);
        conversations.erase(std::remove(conversations.begin(), conversations.end(), item), conversations.end());
    }
    void DropAll() override {
        std::lock_guard<std::mutex> guard(lock);
        conversations.clear();
    }
    std::mutex lock;
    std::vector<CCLItem*> conversations;
    std::vector<CCLItem*> opened;
    std::vector<std::u16string> ownNames;
    std::vector<CCLItem*> histories;
    int fontHeight = 0;
};

RecordingWindows* g_windows = nullptr;

std::u16string U(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

std::unique_ptr<IConversationWindows> MakeRecordingWindows(CApplication&) {
    auto windows = std::make_unique<RecordingWindows>();
    g_windows = windows.get();
    return windows;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceReset();
        namespace fs = std::filesystem;
        fs::create_directory_symlink(fs::path(ZAVO_TEST_PROGRAM_DIR) / "Li", fs::path(home.Path()) / "Li");
        fs::create_directory_symlink(fs::path(ZAVO_TEST_PROGRAM_DIR) / "Sounds", fs::path(home.Path()) / "Sounds");
        server.AddAccount("111111", "secret");
        server.AddAccount("222222", "other");
        server.SetServerList("111111", {apptest::ListOf({"222222", "333333"}, "Friends")});
        server.SetServerList("222222", {apptest::ListOf({"111111"}, "Friends")});
    }
    void TearDown() override {
        peer.reset();
        peerLoop.reset();
        g_windows = nullptr;
        DeviceReset();
    }
    std::unique_ptr<CApplication> Start() {
        auto application = std::make_unique<CApplication>(MakeRecordingWindows);
        EXPECT_TRUE(application->InitInstance(SW_SHOW));
        return application;
    }
    void UseServer(CApplication& application) {
        application.Protocol().EditSettings([&](CICQSettings& account) {
            account.uin = CString(u"111111");
            account.password = CString(u"secret");
            account.serverHost = CString(u"127.0.0.1");
            account.serverPort = server.LoginPort();
        });
    }
    void SignInPeer() {
        peerLoop = std::make_unique<CMessageLoop>();
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &peerContext);
        peer->EditSettings([&](CICQSettings& settings) { settings.uin = CString(u"222222"); });
        peer->EditSettings([&](CICQSettings& settings) { settings.password = CString(u"other"); });
        peer->EditSettings([&](CICQSettings& settings) { settings.serverHost = CString(u"127.0.0.1"); });
        peer->EditSettings([&](CICQSettings& settings) { settings.serverPort = server.LoginPort(); });
        peer->Login(0);
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> guard(peerEvents.lock);
            return peerEvents.login == 0;
        }));
        ASSERT_TRUE(server.WaitUntilReady("222222"));
    }
    static CCLItem* Row(CApplication& application, const char16_t* id) {
        for (const auto& row : application.ContactList().GetRows())
            if (row.kind == CContactListCtrl::RowKind::Contact &&
                static_cast<CCLItem*>(row.entry)->GetID() == CString(id))
                return static_cast<CCLItem*>(row.entry);
        return nullptr;
    }
    static int RowIndex(CApplication& application, CItemInterface* entry) {
        auto rows = application.ContactList().GetRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].entry == entry) return int(i);
        return -1;
    }
    static HMENU KeyMenu(CApplication& application, UINT key) {
        return reinterpret_cast<HMENU>(SendMessageW(application.GetMenuBar(), SHCMBM_GETSUBMENU, 0, key));
    }
    // Taps the toolbar's button with `command`.
    static bool TapToolbarButton(CApplication& application, UINT command) {
        HWND toolbar = application.Toolbar().GetWindow();
        LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, command, 0);
        RECT button{};
        if (index < 0 || !SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
            return false;
        POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        ClientToScreen(toolbar, &centre);
        DeviceTap(centre.x, centre.y);
        return true;
    }
    // Signs in from the status popup: tap the status button, choose the
    // popup's first status.
    void SignInFromStatusPopup(CApplication& application) {
        // The popup opens on the tap and takes the keys queued after it.
        ASSERT_TRUE(TapToolbarButton(application, CStatusToolbar::kStatusCommand));
        DeviceKey(VK_DOWN);
        DeviceKey(VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] {
            return application.Protocol().GetSessionState() == 2 && Row(application, u"222222") != nullptr;
        }));
    }
    int RunToEnd(CApplication& application) {
        PostMessageW(application.GetMainWindow(), WM_CLOSE, 0, 0);
        return application.Run();
    }

    TempFolder home{TempFolder::Home::Set};
    oscar::TestServer server;
    PeerEvents peerEvents;
    CAppContext peerContext;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
};

TEST_F(ApplicationTest, StartsWithTheMainKeyOnlyAndLocalizedTexts) {
    auto application = Start();
    HWND main = application->GetMainWindow();
    ASSERT_TRUE(IsWindow(main));
    WCHAR title[32] = {};
    GetWindowTextW(main, title, 32);
    EXPECT_EQ(std::u16string(title), u"Zavo");
    // Nothing selected: only the main-menu key.
    EXPECT_NE(KeyMenu(*application, CApplication::kMainMenuKey), nullptr);
    EXPECT_EQ(KeyMenu(*application, CApplication::kEntryMenuKey), nullptr);
    HMENU popup = KeyMenu(*application, CApplication::kMainMenuKey);
    WCHAR text[64] = {};
    GetMenuStringW(popup, CApplication::kExit, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), U(CLocalizationManager::GetString(10103)));
    EXPECT_GT(CString(text).GetLength(), 0);
    // The protocol's menu sits first, captioned "ICQ".
    GetMenuStringW(popup, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"ICQ");
    EXPECT_NE(GetMenuState(popup, CApplication::kShowGroups, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // The status button is there, the unread button is not.
    EXPECT_EQ(application->Toolbar().GetButtonCommands(), std::vector<UINT>{CStatusToolbar::kStatusCommand});
    // A handler-less number of the protocol's range does nothing.
    EXPECT_TRUE(application->OnCommand(10999));
    EXPECT_EQ(RunToEnd(*application), 0);
}

TEST_F(ApplicationTest, ASecondStartFromTheSameFolderGivesWay) {
    auto first = Start();
    CApplication second;
    EXPECT_FALSE(second.InitInstance(SW_SHOW));
    EXPECT_EQ(second.GetMainWindow(), nullptr);
    EXPECT_TRUE(IsWindow(first->GetMainWindow()));
    EXPECT_EQ(RunToEnd(*first), 0);
}

TEST_F(ApplicationTest, SignsInReceivesAndRemembersEverythingAtTheNextStart) {
    {
        auto application = Start();
        UseServer(*application);
        SignInFromStatusPopup(*application);
        // Section headers carry the language's texts.
        auto rows = application->ContactList().GetRows();
        ASSERT_FALSE(rows.empty());

        // Selecting a contact gives the bar its second key: the contact's menu.
        CCLItem* contact = Row(*application, u"222222");
        application->ContactList().Select(RowIndex(*application, contact));
        ASSERT_TRUE(WaitUntil([&] { return KeyMenu(*application, CApplication::kEntryMenuKey) != nullptr; }));
        HMENU entryMenu = KeyMenu(*application, CApplication::kEntryMenuKey);
        EXPECT_NE(GetMenuState(entryMenu, kCommandOpenChat, MF_BYCOMMAND), 0xFFFFFFFFu);
        // The engine reads a menu only for an entry it still lists: one a
        // new sign-in has replaced gets none.
        EXPECT_FALSE(application->Protocol().GetEntryMenu(contact).items.empty());
        CICQCLItem replaced(&application->Protocol(), CString(u"222222"), 0, CTLVCol(), 1);
        EXPECT_TRUE(application->Protocol().GetEntryMenu(&replaced).items.empty());
        EXPECT_TRUE(application->Protocol().GetEntryMenu(nullptr).items.empty());

        // Tap-and-hold on the contact opens its menu at the stylus; its
        // Chat entry opens the chat. The History command opens the viewer.
        {
            int rowHeight = application->ContactList().GetRowHeight();
            POINT at{40, RowIndex(*application, contact) * rowHeight + rowHeight / 2};
            ClientToScreen(application->ContactList().GetWindow(), &at);
            DeviceTapAndHold(at.x, at.y);
            DeviceKey(VK_DOWN);
            DeviceKey(VK_RETURN);
            ASSERT_TRUE(WaitUntil([&] { return g_windows->opened.size() == 1; }));
            EXPECT_EQ(g_windows->opened[0], contact);
            EXPECT_EQ(g_windows->ownNames[0], U(application->Protocol().GetUserAlias()));
            SendMessageW(application->GetMainWindow(), WM_COMMAND, CApplication::kOpenHistory, 0);
            ASSERT_EQ(g_windows->histories.size(), 1u);
            EXPECT_EQ(g_windows->histories[0], contact);
            g_windows->opened.clear();
            g_windows->DropAll();
        }

        SignInPeer();
        ASSERT_EQ(peer->SendMessageW(u"111111", u"Привет :-)"), 1);
        ASSERT_TRUE(WaitUntil([&] {
            CCLItem* sender = Row(*application, u"222222");
            auto buttons = application->Toolbar().GetButtonCommands();
            return sender && application->ContactList().IsUnread(sender) &&
                   std::find(buttons.begin(), buttons.end(), CStatusToolbar::kUnreadCommand) != buttons.end();
        }));
        // The mark comes first; the sound and the history record follow in
        // the same report on the program loop.
        ASSERT_TRUE(WaitForDelivery(application->ProgramLoop().GetMessageQueue(), 5000));
        auto sounds = DevicePlayedSounds();
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_NE(sounds[0].name.find(u"Sounds\\sndMsg.wav"), std::u16string::npos);
        EXPECT_EQ(sounds[0].flags, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
        EXPECT_TRUE(sounds[0].loaded);
        std::vector<HistoryRecord> records;
        ASSERT_EQ(application->History().ReadRecords(CString(u"222222"), records), CHistory::kDone);
        ASSERT_EQ(records.size(), 1u);

        // The unread button opens that chat and goes away.
        ASSERT_TRUE(TapToolbarButton(*application, CStatusToolbar::kUnreadCommand));
        ASSERT_TRUE(WaitUntil([&] { return g_windows->opened.size() == 1; }));
        EXPECT_EQ(g_windows->opened[0], Row(*application, u"222222"));
        EXPECT_TRUE(WaitUntil([&] {
            return application->Toolbar().GetButtonCommands() == std::vector<UINT>{CStatusToolbar::kStatusCommand};
        }));
        // The chat showing the contact clears its mark.
        SendMessageW(application->GetMainWindow(), CApplication::kClearUnread,
                     reinterpret_cast<WPARAM>(Row(*application, u"222222")), 0);
        EXPECT_FALSE(application->ContactList().IsUnread(Row(*application, u"222222")));
        // The open conversation is listed in the main menu.
        SendMessageW(application->GetMainWindow(), CApplication::kRebuildMenuBar, 0, 0);
        HMENU popup = KeyMenu(*application, CApplication::kMainMenuKey);
        WCHAR text[64] = {};
        GetMenuStringW(popup, zavo::kConversationsBase, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), U(Row(*application, u"222222")->GetName()));

        // Hide groups: stored at once, the check mark follows.
        SendMessageW(application->GetMainWindow(), WM_COMMAND, CApplication::kShowGroups, 0);
        EXPECT_FALSE(application->Settings().GetShowGroups());
        EXPECT_EQ(GetMenuState(KeyMenu(*application, CApplication::kMainMenuKey), CApplication::kShowGroups,
                               MF_BYCOMMAND) & MF_CHECKED,
                  0u);
        // Leaving by closing the window (as the desktop's close button does).
        EXPECT_EQ(RunToEnd(*application), 0);
    }
    // The next start finds the account and the options where they were left.
    auto again = Start();
    EXPECT_EQ(again->Protocol().GetSettings().uin, CString(u"111111"));
    EXPECT_EQ(again->Protocol().GetSettings().serverPort, int(server.LoginPort()));
    EXPECT_FALSE(again->Settings().GetShowGroups());
    SignInFromStatusPopup(*again);
    // Without groups the list has its section headers, in the language's words.
    std::u16string online = U(CLocalizationManager::GetString(10601));
    ASSERT_FALSE(online.empty());
    bool headerShown = false;
    for (const auto& row : again->ContactList().GetRows()) {
        if (row.kind != CContactListCtrl::RowKind::Header) continue;
        auto* header = static_cast<CCLStatusItem*>(row.entry);
        if (header->GetKind() == CCLStatusItem::Kind::Online)
            headerShown = U(header->GetCaption()).rfind(online, 0) == 0;
    }
    EXPECT_TRUE(headerShown);
    EXPECT_EQ(RunToEnd(*again), 0);
}

// The user's acts for each modal window as it comes up (a popup menu, the
// preferences menu, a page), one step each time one has nothing left to do.
std::vector<std::function<void(HWND)>>* g_steps = nullptr;
size_t g_step = 0;
void NextStep(HWND modal, void*) {
    if (g_steps && g_step < g_steps->size()) (*g_steps)[g_step++](modal);
}

TEST_F(ApplicationTest, APreferenceChangedByHandIsAppliedAndTheStatusPopupSignsOff) {
    auto application = Start();
    UseServer(*application);
    SignInFromStatusPopup(*application);
    ASSERT_TRUE(application->Settings().GetPlaySound());

    // Menu (the left soft key), its third entry from the end: Preferences.
    // There the fourth entry, the sound page; a tap on its box, OK, and the
    // back key out of the preferences.
    std::vector<std::function<void(HWND)>> steps = {
        [](HWND) {
            for (int i = 0; i < 4; ++i) DeviceKey(VK_DOWN);
            DeviceKey(VK_RETURN);
        },
        [](HWND page) {
            RECT box{};
            ASSERT_TRUE(GetWindowRect(GetDlgItem(page, 1002), &box));
            DeviceTap((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            DeviceKey(VK_F1);
        },
        [](HWND) { DeviceKey(VK_TBACK); },
    };
    g_steps = &steps;
    g_step = 0;
    DeviceSetModalIdleHook(NextStep, nullptr);
    DeviceKey(VK_F1);
    for (int i = 0; i < 3; ++i) DeviceKey(VK_UP);
    DeviceKey(VK_RETURN);
    bool done = WaitUntil([&] { return g_step == steps.size(); });
    DeviceRunUntilIdle();
    DeviceSetModalIdleHook(nullptr, nullptr);
    g_steps = nullptr;
    ASSERT_TRUE(done);
    EXPECT_FALSE(application->Settings().GetPlaySound());

    // Applied at once: a message arrives, marked unread, without a sound.
    SignInPeer();
    ASSERT_EQ(peer->SendMessageW(u"111111", u"quiet please"), 1);
    ASSERT_TRUE(WaitUntil([&] {
        CCLItem* sender = Row(*application, u"222222");
        return sender && application->ContactList().IsUnread(sender);
    }));
    // The report that marked it has ended: a sound would have been played.
    ASSERT_TRUE(WaitForDelivery(application->ProgramLoop().GetMessageQueue(), 5000));
    EXPECT_TRUE(DevicePlayedSounds().empty());
    std::vector<HistoryRecord> records;
    ASSERT_EQ(application->History().ReadRecords(CString(u"222222"), records), CHistory::kDone);
    EXPECT_EQ(records.size(), 1u);

    // The status popup's last entry signs off: the session ends at the
    // server and the program drops the list.
    ASSERT_TRUE(TapToolbarButton(*application, CStatusToolbar::kStatusCommand));
    DeviceKey(VK_UP);
    DeviceKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] {
        // The unread mark goes with the session's contacts.
        return application->Protocol().GetSessionState() == 0 && Row(*application, u"222222") == nullptr &&
               server.Session("111111") == nullptr &&
               application->Toolbar().GetButtonCommands() == std::vector<UINT>{CStatusToolbar::kStatusCommand};
    }));

    EXPECT_EQ(RunToEnd(*application), 0);
    CSettings written(CString(home.PlatformPath().c_str()) + CString(u"\\"));
    ASSERT_EQ(written.Read(), CSettings::kDone);
    EXPECT_FALSE(written.GetPlaySound());
}

TEST_F(ApplicationTest, TheProgramsChatWindowTakesWhatArrives) {
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(ZAVO_TEST_PROGRAM_DIR) / "Smilies", fs::path(home.Path()) / "Smilies");
    auto application = std::make_unique<CApplication>(&CConversationWindows::Make);
    ASSERT_TRUE(application->InitInstance(SW_SHOW));
    auto& windows = static_cast<CConversationWindows&>(application->Windows());
    // The smiley table follows the stored option (animated by default).
    int pictures = 0;
    windows.Smilies().Parse(CString(u"a :-) b"), &pictures);
    EXPECT_EQ(pictures, 1);
    UseServer(*application);
    SignInFromStatusPopup(*application);
    SignInPeer();
    ASSERT_EQ(peer->SendMessageW(u"111111", u"Привет :-)"), 1);
    CCLItem* sender = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        sender = Row(*application, u"222222");
        return sender && !windows.ChatWindow().GetMessageTexts(sender).empty();
    }));
    // The conversation waits, unread, in the switcher and the main menu.
    auto texts = windows.ChatWindow().GetMessageTexts(sender);
    EXPECT_NE(U(texts.back()).find(u"Привет :-)"), std::u16string::npos);
    EXPECT_EQ(windows.GetConversations(), std::vector<CCLItem*>{sender});
    EXPECT_TRUE(application->ContactList().IsUnread(sender));
    // Turning smilies off in the preferences rebuilds the table.
    windows.SetSmileyMode(CSettings::SmileyMode::TextOnly);
    pictures = 0;
    windows.Smilies().Parse(CString(u"a :-) b"), &pictures);
    EXPECT_EQ(pictures, 0);
    // Signing off drops every conversation.
    application->Protocol().Logoff();
    EXPECT_TRUE(WaitUntil([&] { return windows.GetConversations().empty(); }));
    EXPECT_EQ(RunToEnd(*application), 0);
}

TEST_F(ApplicationTest, ExitAsksFirstAndNoKeepsEverything) {
    auto application = Start();
    HWND main = application->GetMainWindow();
    std::u16string question = U(CLocalizationManager::GetString(10901));  // released at the end
    ASSERT_FALSE(question.empty());
    DeviceQueueMessageBoxAnswer(IDNO);
    SendMessageW(main, WM_COMMAND, CApplication::kExit, 0);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(IsWindow(application->Toolbar().GetWindow()));
    DeviceQueueMessageBoxAnswer(IDYES);
    PostMessageW(main, WM_COMMAND, CApplication::kExit, 0);
    EXPECT_EQ(application->Run(), 0);
    EXPECT_FALSE(IsWindow(main));
    auto boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, question);
    EXPECT_EQ(boxes[1].text, question);
    // The settings file was written at the end.
    CSettings written(CString(home.PlatformPath().c_str()) + CString(u"\\"));
    EXPECT_EQ(written.Read(), CSettings::kDone);
}

TEST_F(ApplicationTest, ATerminationSignalClosesTheWindowAndSaves) {
    HWND main = nullptr;
    {
        auto application = Start();
        main = application->GetMainWindow();
        // The account is kept in memory until the program ends.
        UseServer(*application);
        // As `kill` would: the headless device turns it into the window's
        // close, and the run ends as after any close.
        ASSERT_EQ(raise(SIGTERM), 0);
        EXPECT_EQ(application->Run(), 0);
        EXPECT_FALSE(IsWindow(main));
    }
    auto again = Start();
    EXPECT_EQ(again->Protocol().GetSettings().uin, CString(u"111111"));
    EXPECT_EQ(again->Protocol().GetSettings().serverPort, int(server.LoginPort()));
    EXPECT_EQ(RunToEnd(*again), 0);
}

TEST_F(ApplicationTest, AboutBoxEndsWithItsBackKey) {
    auto application = Start();
    static HWND s_seen = nullptr;
    s_seen = nullptr;
    DeviceSetModalIdleHook(
        [](HWND modal, void*) {
            if (s_seen) return;
            s_seen = modal;
            DeviceKey(VK_F1);
        },
        nullptr);
    SendMessageW(application->GetMainWindow(), WM_COMMAND, CApplication::kAbout, 0);
    DeviceSetModalIdleHook(nullptr, nullptr);
    ASSERT_NE(s_seen, nullptr);
    EXPECT_FALSE(IsWindow(s_seen));
    EXPECT_EQ(RunToEnd(*application), 0);
}

TEST_F(ApplicationTest, AFailedSignInShowsTheBoxFromTheWindowThread) {
    auto application = Start();
    UseServer(*application);
    application->Protocol().EditSettings([&](CICQSettings& settings) { settings.password = CString(u"wrong"); });
    DeviceQueueMessageBoxAnswer(IDOK);
    application->Protocol().Login(0);
    // The engine names the cause in its own box; ours follows, owned by the
    // main window and shown by the window thread.
    DeviceQueueMessageBoxAnswer(IDOK);
    auto ours = [] {
        for (const DeviceMessageBox& box : DeviceShownMessageBoxes())
            if (box.text == U(CLocalizationManager::GetString(10801))) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(ours));
    for (const DeviceMessageBox& box : DeviceShownMessageBoxes()) {
        if (box.text != U(CLocalizationManager::GetString(10801))) continue;
        EXPECT_EQ(box.caption, U(CLocalizationManager::GetString(10802)));
        EXPECT_EQ(box.type & MB_ICONSTOP, MB_ICONSTOP);
        EXPECT_EQ(box.owner, application->GetMainWindow());
    }
    EXPECT_EQ(RunToEnd(*application), 0);
}

}  // namespace
