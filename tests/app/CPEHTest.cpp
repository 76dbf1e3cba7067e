// The event handler driven by the real engine against the loopback OSCAR
// server, and its rules checked one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CPEH.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "snacwire/CSnacwire.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tests/support/oscar/OscarWire.h"

namespace {

using apptest::WaitUntil;

using oscar::Bytes;
using oscar::Writer;

// Plays the chat window for the handler. Each member takes `lock` because the engine reports on
// its loop thread while the test reads the fields. The test sets `current` to choose which contact
// the chat appears to be showing.
class RecordingChat : public IChatWindow {
public:
    void AddIncoming(CCLItem* item, DWORD, const CString& text) override {
        std::lock_guard<std::mutex> guard(lock);
        incoming.push_back({item, std::u16string(static_cast<const WCHAR*>(text))});
    }
    CCLItem* GetCurrentContact() override {
        std::lock_guard<std::mutex> guard(lock);
        return current;
    }
    void Drop(CCLItem* item) override {
        std::lock_guard<std::mutex> guard(lock);
        dropped.push_back(item);
    }
    // Besides counting the call, this empties the recorded texts and clears `current`, so after a
    // lost session the chat shows nobody. The first test expects exactly one such call.
    void DropAll() override {
        std::lock_guard<std::mutex> guard(lock);
        ++droppedAll;
        incoming.clear();
        current = nullptr;
    }
    std::mutex lock;
    std::vector<std::pair<CCLItem*, std::u16string>> incoming;
    std::vector<CCLItem*> dropped;
    CCLItem* current = nullptr;
    int droppedAll = 0;
};

// Plays the program shell. Calls with no state of their own are logged as strings in `calls`, so
// the tests can count them. Unread items and sound paths are kept in vectors of their own.
class RecordingShell : public IProgramShell {
public:
    void ShowSignInError(int result) override { Add("error " + std::to_string(result)); }
    void StartUpdateCheckTimer() override { Add("timer"); }
    void MenuChanged() override { Add("menu"); }
    // Duplicates are ignored, so `unread` stays a set and can be compared with the list's own
    // marks.
    void AddUnread(CCLItem* item) override {
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(unread.begin(), unread.end(), item) == unread.end()) unread.push_back(item);
    }
    void RemoveUnread(CCLItem* item) override {
        std::lock_guard<std::mutex> guard(lock);
        unread.erase(std::remove(unread.begin(), unread.end(), item), unread.end());
    }
    void DropAllUnread() override {
        std::lock_guard<std::mutex> guard(lock);
        unread.clear();
    }
    void PlaySoundFile(const CString& path) override {
        std::lock_guard<std::mutex> guard(lock);
        sounds.push_back(std::u16string(static_cast<const WCHAR*>(path)));
    }
    // The one path into `calls`. For example, ShowSignInError(5) stores "error 5", and
    // Count("error 5") then finds it.
    void Add(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    size_t Count(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        return size_t(std::count(calls.begin(), calls.end(), call));
    }
    size_t SoundCount() {
        std::lock_guard<std::mutex> guard(lock);
        return sounds.size();
    }
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<CCLItem*> unread;
    std::vector<std::u16string> sounds;
};

// Window procedure of the bare parent window that hosts the contact list; it only does default
// handling.
LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

using QuietPeer = apptest::PeerEvents;

class ProgramAgainstServer : public ::testing::Test {
protected:
    // Account 111111 lists 222222 and 333333 in the default "General" group. 333333 has no
    // account, so it can never come online.
    void SetUp() override {
        DeviceReset();
        server.AddAccount("111111", "secret");
        server.AddAccount("222222", "other");
        server.SetServerList("111111", {apptest::ListOf({"222222", "333333"})});
        server.SetServerList("222222", {apptest::ListOf({"111111"})});
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Plain;
        windowClass.lpszClassName = u"PehParent";
        RegisterClassW(&windowClass);
        parent = CreateWindowExW(0, u"PehParent", u"Zavo", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                                 nullptr);
        RECT rect{0, 0, 240, 268};
        list.Create(WS_VISIBLE, rect, parent, GetModuleHandleW(u"ZavoApp.dll"), nullptr);
        list.SetFont(CString(u"Tahoma"), -12);
        // The options come from the temporary home folder the fixture set, not from the user's
        // own.
        settings.Read();
        programLoop = std::make_unique<CMessageLoop>();
        engine = std::make_unique<CSnacwire>(&handler, programLoop->GetMessageQueue(), &context);
        engine->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"111111");
            s.password = CString(u"secret");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        // The engine takes the handler in its constructor, so the handler can learn the engine
        // only afterwards.
        handler.SetProtocol(engine.get());
    }
    // The peer goes first, then the engine, which posts to `programLoop`'s queue and so must end
    // before that loop. The list's entries are dropped before their parent window is destroyed.
    void TearDown() override {
        peer.reset();
        peerLoop.reset();
        engine.reset();
        programLoop.reset();
        list.DropAll();
        if (IsWindow(parent)) DestroyWindow(parent);
        DeviceReset();
    }
    // The second engine signs in as 222222 and shares `context` with the program's engine.
    void SignInPeer() {
        peerLoop = std::make_unique<CMessageLoop>();
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &context);
        peer->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"222222");
            s.password = CString(u"other");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        peer->Login(0);
        // `login` starts at 1, so this waits for the peer engine's success report, not just for
        // any report.
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> guard(peerEvents.lock);
            return peerEvents.login == 0;
        }));
        ASSERT_TRUE(server.WaitUntilReady("222222"));
    }
    // The shown contact with this identifier, or null.
    CCLItem* Row(const char16_t* id) {
        // Header rows are skipped; an entry is cast to a contact only after its kind says it is
        // one.
        for (const auto& row : list.GetRows())
            if (row.kind == CContactListCtrl::RowKind::Contact &&
                static_cast<CCLItem*>(row.entry)->GetID() == CString(id))
                return static_cast<CCLItem*>(row.entry);
        return nullptr;
    }
    // State 2 alone is not enough: the 222222 row also has to show up, which means the server list
    // has been applied.
    bool SignedIn() {
        return WaitUntil([&] { return engine->GetSessionState() == 2 && Row(u"222222") != nullptr; });
    }

    TempFolder home{TempFolder::Home::Set};
    oscar::TestServer server;
    HWND parent = nullptr;
    CContactListCtrl list;
    CSettings settings;
    CHistory history;
    RecordingChat chat;
    RecordingShell shell;
    CPEH handler{list, settings, history, chat, shell};
    CAppContext context;
    std::unique_ptr<CMessageLoop> programLoop;
    std::unique_ptr<CSnacwire> engine;
    QuietPeer peerEvents;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
};

}  // namespace

TEST_F(ProgramAgainstServer, SignInMessageDropAndSignInAgain) {
    engine->Login(0);
    ASSERT_TRUE(SignedIn());
    ASSERT_TRUE(server.WaitUntilReady("111111"));
    // Never checked for updates: today's check is due.
    EXPECT_TRUE(WaitUntil([&] { return shell.Count("timer") == 1; }));
    DeviceRunUntilIdle();                   // the rows paint with the engine's icons

    SignInPeer();
    CCLItem* contact = Row(u"222222");
    // The engine writes presence under its list's guard; read it the same way.
    auto online = [&](CCLItem* item) {
        ContactListGuard guard(engine->GetContactList());
        return item->IsOnline() != 0;
    };
    ASSERT_TRUE(WaitUntil([&] { return online(contact); }));
    // The peer writes Unicode once it has seen us online with our capabilities.
    ASSERT_TRUE(WaitUntil([&] {
        // Only 111111 is in the peer's list, so any online item means the peer has seen the
        // program online.
        const CContactList& peerList = peer->GetContactList();
        ContactListGuard guard(peerList);
        for (CCLGroup* group : peerList)
            for (CCLItem* item : *group)
                if (item->IsOnline()) return true;
        return false;
    }));
    ASSERT_EQ(peer->SendMessageW(u"111111", u"Привет из теста"), 1);
    // The test waits on the sound and then expects the unread mark and the history record to be
    // there as well.
    ASSERT_TRUE(WaitUntil([&] { return shell.SoundCount() == 1; }));
    EXPECT_TRUE(list.IsUnread(contact));
    EXPECT_EQ(shell.unread, (std::vector<CCLItem*>{contact}));
    EXPECT_EQ(shell.sounds[0], std::u16string(home.PlatformPath()) + u"\\Sounds\\sndMsg.wav");
    std::vector<HistoryRecord> records;
    ASSERT_EQ(history.ReadRecords(CString(u"222222"), records), CHistory::kDone);
    ASSERT_EQ(records.size(), 1u);
    // Direction 0 is how the incoming message was stored.
    EXPECT_EQ(records[0].direction, 0);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(records[0].text)), u"Привет из теста");
    DeviceAdvanceTime(500);
    DeviceRunUntilIdle();  // the unread row blinks

    // The server drops the session: OnLogin(-1) without OnLogoff.
    server.DropWhen([](const oscar::RecordedFrame& frame) {
        return !frame.login && frame.uin == "111111" && frame.snac && frame.snac->family == 0x0004 &&
               frame.snac->subtype == 0x0006;
    });
    engine->SendMessageW(u"222222", u"this one is cut off");
    ASSERT_TRUE(WaitUntil([&] { return shell.Count("error -1") == 1; }));
    // The filter is removed so the next sign-in's messages get through.
    server.DropWhen(nullptr);
    // After the lost session, every unread mark, the shell's unread list and the chat's
    // conversations are gone, and so is the contact row.
    EXPECT_TRUE(list.GetUnread().empty());
    EXPECT_TRUE(shell.unread.empty());
    EXPECT_EQ(chat.droppedAll, 1);
    EXPECT_EQ(Row(u"222222"), nullptr);

    // The next sign-in frees every item of the last session and brings new
    // ones: nothing old is drawn or used.
    engine->Login(0);
    ASSERT_TRUE(SignedIn());
    DeviceRunUntilIdle();
    ASSERT_TRUE(server.WaitUntilReady("111111"));
    // This is a new item. `contact` belongs to the freed session and must not be used from here
    // on.
    CCLItem* again = Row(u"222222");
    ASSERT_TRUE(WaitUntil([&] { return online(again); }));
    ASSERT_EQ(peer->SendMessageW(u"111111", u"second"), 1);
    ASSERT_TRUE(WaitUntil([&] { return shell.SoundCount() == 2; }));
    EXPECT_TRUE(list.IsUnread(Row(u"222222")));
    DeviceAdvanceTime(500);
    DeviceRunUntilIdle();
    records.clear();
    ASSERT_EQ(history.ReadRecords(CString(u"222222"), records), CHistory::kDone);
    // The history file outlives the session: one record from each sign-in.
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(ProgramAgainstServer, AFailedSignInLeavesTheListAndStartsNoTimer) {
    server.ForceLoginError(5);
    // The answer is queued before Login so that it is there when the engine shows its own box.
    DeviceQueueMessageBoxAnswer(IDOK);  // the engine's own box with the server's reason
    engine->Login(0);
    // On failure, every recorded shell call is printed.
    ASSERT_TRUE(WaitUntil([&] { return shell.Count("error 5") == 1; })) << ::testing::PrintToString(shell.calls);
    EXPECT_EQ(shell.Count("timer"), 0u);
    // No contacts were added: at most one row remains.
    EXPECT_TRUE(list.GetRows().size() <= 1u);
}

TEST_F(ProgramAgainstServer, OptionsDecideSoundAndHistory) {
    settings.SetLastUpdateCheck(CTime());  // checked today: no timer
    engine->Login(0);
    ASSERT_TRUE(SignedIn());
    ASSERT_TRUE(server.WaitUntilReady("111111"));
    EXPECT_EQ(shell.Count("timer"), 0u);
    CCLItem* contact = Row(u"222222");
    // `sound`, `save` and `unlisted` set the three options. `current` says whether the chat shows
    // the contact. The last two fields are the running totals expected after the message.
    struct Case {
        bool sound, save, unlisted;
        bool current;
        size_t soundsAfter, recordsAfter;
    };
    // Each message adds to the counts of the ones before it.
    std::vector<Case> cases = {
        {true, true, true, true, 1, 1},     // the open chat's contact: no unread mark, sound and history still
        {false, true, false, false, 1, 2},  // sound off; a listed contact is saved with option 5 off
        {true, false, true, false, 2, 2},   // history off: nothing saved whatever option 5 says
    };
    // Case by case: the first case gives 1 sound and 1 record. The second turns sound off, so
    // sounds stay at 1, but the contact is listed, so records go to 2. The third turns history
    // off, so records stay at 2, and sound is back on, so sounds go to 2.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& test = cases[i];
        settings.SetPlaySound(test.sound);
        settings.SetSaveHistory(test.save);
        settings.SetSaveUnlistedHistory(test.unlisted);
        {
            std::lock_guard<std::mutex> guard(chat.lock);
            chat.current = test.current ? contact : nullptr;
        }
        // Clearing first makes the unread check below reflect only this message.
        list.ClearUnread(contact);
        // Called directly on the test thread, so the counts are final when it returns.
        handler.OnReceivMessage(contact, 1, CString(u"m"));  // as the program loop would
        EXPECT_EQ(shell.SoundCount(), test.soundsAfter) << i;
        std::vector<HistoryRecord> records;
        history.ReadRecords(CString(u"222222"), records);
        EXPECT_EQ(records.size(), test.recordsAfter) << i;
        // The mark is set exactly when the chat is not showing the contact.
        EXPECT_EQ(list.IsUnread(contact), !test.current) << i;
    }

    // A stranger's message (a temporary contact) is saved only with option 5.
    settings.SetSaveHistory(true);
    settings.SetSaveUnlistedHistory(false);
    // 987654 is not in 111111's server list, so the engine has to make a temporary contact for it.
    ASSERT_TRUE(server.SendMessage("111111", "987654", 1,
                                   Writer().Tlv(0x0002, Writer().U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(9)
                                                            .U16(0).U16(0).Text("hello").Get()).Get()));
    // Two marks: 222222 from the last case, where the chat showed nobody, and the stranger.
    ASSERT_TRUE(WaitUntil([&] { return list.GetUnread().size() == 2; }));
    std::vector<HistoryRecord> records;
    // With option 5 off, no history file was ever created for the stranger.
    EXPECT_EQ(history.ReadRecords(CString(u"987654"), records), CHistory::kCannotOpen);
}

// Removal: every reference goes, then the semaphore is released once.
TEST_F(ProgramAgainstServer, ContactDeleteReleasesOnceAfterDroppingEverything) {
    engine->Login(0);
    ASSERT_TRUE(SignedIn());
    CCLItem* contact = Row(u"222222");
    // The contact is marked in both places first, so that the removal has marks to clear.
    list.MarkUnread(contact);
    shell.AddUnread(contact);
    // Starts at 0 with a maximum of 1, so a single release makes exactly one wait succeed.
    HANDLE release = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    handler.OnContactDelete(contact, release);
    EXPECT_EQ(Row(u"222222"), nullptr);
    EXPECT_TRUE(list.GetUnread().empty());
    EXPECT_TRUE(shell.unread.empty());
    EXPECT_EQ(chat.dropped, (std::vector<CCLItem*>{contact}));
    EXPECT_EQ(WaitForSingleObject(release, 0), DWORD(WAIT_OBJECT_0));
    // A second release would have left a count here; the wait times out instead.
    EXPECT_EQ(WaitForSingleObject(release, 0), DWORD(WAIT_TIMEOUT));  // exactly once
    CloseHandle(release);
}
