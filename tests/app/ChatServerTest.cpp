// The chat window with the real engine against the loopback OSCAR server,
// a second engine as the other party: what the user types reaches it, what
// it writes shows, marks unread and is kept.
#include <gtest/gtest.h>

#include <memory>

#include "app/CChatWindow.h"
#include "app/CPEH.h"
#include "controls/CGIFItem.h"
#include "snacwire/CSnacwire.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ChatTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tests/support/oscar/OscarWire.h"

using namespace chattest;

namespace {

using apptest::WaitUntil;

using oscar::Bytes;
using oscar::Writer;

using Peer = apptest::PeerEvents;

// A bare window procedure: the main window only has to exist as the parent handed to the contact
// list and to the chat's Open, so every message goes to the default procedure.
LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Two accounts on the loopback server, each listing the other. The program side (engine, handler,
// list and chat) signs in as 111111. A second engine signs in as 222222 and reports through
// peerEvents, so that what reaches the other party can be checked.
class ChatAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceReset();
        server.AddAccount("111111", "secret");
        server.AddAccount("222222", "other");
        // Each account's server list holds the other, so after sign-in each side has a contact to
        // see online; Row(u"222222") and the peer's scan in SignInBoth depend on this.
        server.SetServerList("111111", {apptest::ListOf({"222222"})});
        server.SetServerList("222222", {apptest::ListOf({"111111"})});
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Plain;
        windowClass.lpszClassName = u"ChatServerMain";
        RegisterClassW(&windowClass);
        main = CreateWindowExW(0, u"ChatServerMain", u"Zavo", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                               nullptr);
        RECT rect{0, 0, 240, 268};
        // Rows appear here once the engine's contacts reach the handler; SignInBoth and Row read
        // it.
        list.Create(WS_VISIBLE, rect, main, GetModuleHandleW(u"ZavoApp.dll"), nullptr);
        settings.Read();
        smilies.Build(CSettings::SmileyMode::Animated, ProgramFolder());
        programLoop = std::make_unique<CMessageLoop>();
        // The context is shared with the peer engine made below; each engine is given the queue of
        // its own loop.
        engine = std::make_unique<CSnacwire>(&handler, programLoop->GetMessageQueue(), &context);
        // Sign-in settings are set one field at a time; the port is the test server's login port,
        // so both engines reach the loopback server at 127.0.0.1.
        engine->EditSettings([&](CICQSettings& settings) { settings.uin = CString(u"111111"); });
        engine->EditSettings([&](CICQSettings& settings) { settings.password = CString(u"secret"); });
        engine->EditSettings([&](CICQSettings& settings) { settings.serverHost = CString(u"127.0.0.1"); });
        engine->EditSettings([&](CICQSettings& settings) { settings.serverPort = server.LoginPort(); });
        handler.SetProtocol(engine.get());
        chat = std::make_unique<CChatWindow>(GetModuleHandleW(u"ZavoApp.dll"), settings, history, smilies, *engine,
                                             shell);

        peerLoop = std::make_unique<CMessageLoop>();
        // The peer has its own loop and its own event recorder, kept apart from the program's
        // handler, so its received texts and login result can be read on their own.
        peer = std::make_unique<CSnacwire>(&peerEvents, peerLoop->GetMessageQueue(), &context);
        peer->EditSettings([&](CICQSettings& settings) { settings.uin = CString(u"222222"); });
        peer->EditSettings([&](CICQSettings& settings) { settings.password = CString(u"other"); });
        peer->EditSettings([&](CICQSettings& settings) { settings.serverHost = CString(u"127.0.0.1"); });
        peer->EditSettings([&](CICQSettings& settings) { settings.serverPort = server.LoginPort(); });
    }
    // The idle hook is cleared first so no script step runs while things are torn down. Each
    // engine is reset before the loop whose queue it was given.
    void TearDown() override {
        DeviceSetModalIdleHook(nullptr, nullptr);
        peer.reset();
        peerLoop.reset();
        engine.reset();
        programLoop.reset();
        chat.reset();
        // The list's entries are dropped before the main window, its parent, is destroyed.
        list.DropAll();
        if (IsWindow(main)) DestroyWindow(main);
        DeviceReset();
    }
    // Only Contact rows are cast to CCLItem; other row kinds are skipped. Returns nullptr while
    // the contact has not arrived, which SignInBoth polls on.
    CCLItem* Row(const char16_t* id) {
        for (const auto& row : list.GetRows())
            if (row.kind == CContactListCtrl::RowKind::Contact &&
                static_cast<CCLItem*>(row.entry)->GetID() == CString(id))
                return static_cast<CCLItem*>(row.entry);
        return nullptr;
    }
    // Both sides signed in and each seeing the other online.
    void SignInBoth() {
        engine->Login(0);
        // The session state must reach 2 and the peer must be in the list before the peer starts;
        // the server must also have finished this side's sign-in.
        ASSERT_TRUE(WaitUntil([&] { return engine->GetSessionState() == 2 && Row(u"222222") != nullptr; }));
        ASSERT_TRUE(server.WaitUntilReady("111111"));
        peer->Login(0);
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> guard(peerEvents.lock);
            // Read under the recorder's lock because the peer's loop writes the login result.
            return peerEvents.login == 0;
        }));
        ASSERT_TRUE(server.WaitUntilReady("222222"));
        contact = Row(u"222222");
        ASSERT_TRUE(WaitUntil([&] {
            ContactListGuard guard(engine->GetContactList());  // the engine's loop writes presence
            return contact->IsOnline() != 0;
        }));
        // The peer must also see someone online; any online item in any of its groups counts,
        // since it has only one contact.
        ASSERT_TRUE(WaitUntil([&] {
            const CContactList& peerList = peer->GetContactList();
            ContactListGuard guard(peerList);
            for (CCLGroup* group : peerList)
                for (CCLItem* item : *group)
                    if (item->IsOnline()) return true;
            return false;
        }));
    }
    // Counts the frames 111111 sent after login with SNAC family 0x0004 and subtype 0x0006; the
    // test treats these as sent messages, and uses them to show that a single Enter sent nothing.
    size_t MessagesSent() {
        size_t count = 0;
        for (const oscar::RecordedFrame& frame : server.Frames())
            count += !frame.login && frame.uin == "111111" && frame.snac && frame.snac->family == 0x0004 &&
                     frame.snac->subtype == 0x0006;
        return count;
    }
    // F2 opens the chat menu, then index + 1 Down keys reach the entry. For example, index 2
    // presses Down three times and lands on Back.
    static void MenuEntry(int index) {
        DeviceKey(VK_F2);
        for (int i = 0; i <= index; ++i) DeviceKey(VK_DOWN);
        DeviceKey(VK_RETURN);
    }
    // Steps run in whichever dialog is on top: the history viewer while it is open, the chat
    // otherwise.
    Script NewScript() {
        return Script([this] {
            HWND viewer = chat->GetHistoryViewer().GetDialog();
            return viewer ? viewer : chat->GetDialog();
        });
    }
    // Element 1 of a shown message is its body; element 0 is the sender label checked in the test.
    // Pictures read as "[code]".
    std::u16string Body(size_t index) {
        const CItems& items = chat->GetView()->GetData()[index].m_elements[1].items;
        std::u16string out;
        for (CItem* item : items)
            out += item->GetKind() == ItemKind::Picture ? u"[" + Str(item->GetText()) + u"]" : Str(item->GetText());
        return out;
    }

    TempFolder home{TempFolder::Home::Set};
    oscar::TestServer server;
    HWND main = nullptr;
    CContactListCtrl list;
    CSettings settings;
    CHistory history;
    CSmileyTable smilies;
    RecordingShell shell;
    std::unique_ptr<CChatWindow> chat;
    // The handler reaches the chat through this forwarder: the chat is made
    // after the engine it sends with.
    class ChatForwarder : public IChatWindow {
    public:
        // The forwarder holds a reference to the chat's pointer, not the chat itself, so the
        // handler can be built before the chat exists. Each call dereferences it at call time, so
        // nothing may call in before SetUp makes the chat.
        explicit ChatForwarder(std::unique_ptr<CChatWindow>& chat) : m_chat(chat) {}
        void AddIncoming(CCLItem* item, DWORD time, const CString& text) override { m_chat->AddIncoming(item, time, text); }
        CCLItem* GetCurrentContact() override { return m_chat->GetCurrentContact(); }
        void Drop(CCLItem* item) override { m_chat->Drop(item); }
        void DropAll() override { m_chat->DropAll(); }

    private:
        std::unique_ptr<CChatWindow>& m_chat;
    } forwarder{chat};
    // Declared after the forwarder because members are built in declaration order and the handler
    // takes it.
    CPEH handler{list, settings, history, forwarder, shell};
    CAppContext context;
    std::unique_ptr<CMessageLoop> programLoop;
    std::unique_ptr<CSnacwire> engine;
    Peer peerEvents;
    std::unique_ptr<CMessageLoop> peerLoop;
    std::unique_ptr<CSnacwire> peer;
    CCLItem* contact = nullptr;
};

TEST_F(ChatAgainstServer, TypedTextWithAPickedSmileyReachesThePeerAndItsAnswerShowsUnread) {
    ASSERT_NO_FATAL_FAILURE(SignInBoth());
    // For this first part, a single Enter sends.
    settings.SetSendKey(CSettings::SendKey::Enter);
    // The own alias is what the sent message's label must start with.
    const CString own = engine->GetUserAlias();

    Script script = NewScript();
    script
        .Then("type Cyrillic and Latin, open the picker", [&](HWND) {
            DeviceType(u"Привет, hi ");
            // Menu entry 0 opens the smiley picker over the typed text.
            MenuEntry(0);
        })
        .When("picker", [&] { return chat->IsPickerMode(); },
              [&](HWND) {
                  // Right then F1 selects the second picture, which the next step shows inserts
                  // ":-)".
                  DeviceKey(VK_RIGHT);
                  DeviceKey(VK_F1);
              })
        .When("picked", [&] { return !chat->IsPickerMode(); },
              [&](HWND) {
                  EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"Привет, hi :-)");
                  DeviceKey(VK_RETURN);  // Enter sends
              })
        .When("sent and shown", [&] { return chat->GetView()->GetData().size() == 1; },
              [&](HWND) {
                  const CListView::CLVItem& mine = chat->GetView()->GetData()[0];
                  // An own message is labelled "alias : ". COLORREF is 0x00BBGGRR, so 0xff0000 is
                  // blue; the answer later shows in 0x0000ff, red.
                  EXPECT_EQ(Str(mine.m_elements[0].items.GetText()), Str(own) + u" : ");
                  EXPECT_EQ(mine.m_elements[0].colour, COLORREF(0xff0000));
                  // The editor held the code; the view shows it as a picture, and the editor is
                  // emptied after sending.
                  EXPECT_EQ(Body(0), u"Привет, hi [:-)]");
                  EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"");
                  MenuEntry(2);  // Back
              });
    script.Install();
    // Open runs modally and returns only after the script presses Back.
    chat->Open(main, contact, own);
    EXPECT_TRUE(script.Finished());
    ASSERT_TRUE(WaitUntil([&] { return peerEvents.Received().size() == 1; }));
    // The peer gets the text as typed, with the code as characters.
    EXPECT_EQ(peerEvents.Received()[0], u"Привет, hi :-)");
    std::vector<HistoryRecord> records;
    ASSERT_EQ(history.ReadRecords(CString(u"222222"), records), CHistory::kDone);
    ASSERT_EQ(records.size(), 1u);
    // A direction of 1 marks the record of the message this side sent.
    EXPECT_EQ(records[0].direction, 1);
    EXPECT_EQ(Str(records[0].text), u"Привет, hi :-)");

    // The answer arrives while the chat is closed: unread, with a sound.
    ASSERT_EQ(peer->SendMessageW(u"111111", u"O:-):-("), 1);
    // Both the sent and the received message are kept for the contact while no window shows them.
    ASSERT_TRUE(WaitUntil([&] { return chat->GetMessageTexts(contact).size() == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return shell.IsUnread(contact) && list.IsUnread(contact); }));
    // Exactly one sound for the one arriving message.
    EXPECT_EQ(shell.sounds, 1);

    // Opened: two pictures, the mark goes; the send key is now a double Enter.
    settings.SetSendKey(CSettings::SendKey::DoubleEnter);
    Script second = NewScript();
    second
        .Then("the answer shows", [&](HWND) {
            // Opening the conversation shows both messages and clears the shell's unread mark.
            ASSERT_EQ(chat->GetView()->GetData().size(), 2u);
            EXPECT_EQ(chat->GetView()->GetData()[1].m_elements[0].colour, COLORREF(0x0000ff));
            // "O:-):-(" becomes two pictures: the halo is matched before the smile, and then the
            // frown follows.
            EXPECT_EQ(Body(1), u"[O:-)][:-(]");
            EXPECT_FALSE(shell.IsUnread(contact));
            DeviceType(u"two");
            DeviceKey(VK_RETURN);
        })
        .Then("one Enter only breaks the line", [&](HWND) {
            // Waits until the server has handled everything, so a frame sent by the single Enter
            // would already be counted.
            ASSERT_TRUE(server.WaitUntilHandled());
            EXPECT_EQ(MessagesSent(), 1u);
            // With double Enter, the first Enter only adds a line break; the second sends "two"
            // without it.
            EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"two\r\n");
            DeviceKey(VK_RETURN);
        })
        .When("the second sends", [&] { return peerEvents.Received().size() == 2; },
              [&](HWND) {
                  EXPECT_EQ(peerEvents.Received()[1], u"two");
                  MenuEntry(1);  // History
              })
        .When("the viewer", [&] { return chat->GetHistoryViewer().GetDialog() != nullptr; },
              [&](HWND) {
                  // Three records: two sent by this side and the one answer.
                  EXPECT_EQ(chat->GetHistoryViewer().GetStoredRecords(), 3u);
                  ASSERT_EQ(chat->GetHistoryViewer().GetView()->GetData().size(), 3u);
                  std::u16string label =
                      Str(chat->GetHistoryViewer().GetView()->GetData()[1].m_elements[0].items.GetText());
                  // Record 1 is the peer's answer, labelled with the peer's id followed by " (".
                  EXPECT_EQ(label.substr(0, 8), u"222222 (");
                  // F1 leaves the viewer; the next step waits for its dialog to be gone.
                  DeviceKey(VK_F1);
              })
        .When("back in the chat", [&] { return chat->GetHistoryViewer().GetDialog() == nullptr; },
              [&](HWND) { MenuEntry(2); });
    second.Install();
    chat->Open(main, contact, own);
    EXPECT_TRUE(second.Finished());
}

// A text longer than one message packet goes whole: the engine sends it in
// parts, the history keeps it as typed.
TEST_F(ChatAgainstServer, ALongTextIsSentWhole) {
    ASSERT_NO_FATAL_FAILURE(SignInBoth());
    std::u16string text;
    // Words of five letters and a space, with the last letter cycling a to z ("worda wordb …"),
    // added until the text is at least 3000 characters.
    for (int i = 0; text.size() < 3000; ++i) text += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
    Script script = NewScript();
    script
        .Then("paste and send", [&](HWND) {
            // WM_SETTEXT puts the whole text in at once instead of typing it key by key; F1 then
            // sends.
            SendMessageW(chat->GetEditor()->GetHWND(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            DeviceKey(VK_F1);
        })
        .When("shown", [&] { return chat->GetView()->GetData().size() == 1; }, [&](HWND) { MenuEntry(2); });
    script.Install();
    chat->Open(main, contact, CString(u"Me"));
    EXPECT_TRUE(script.Finished());
    auto joined = [&] {
        std::u16string all;
        for (const std::u16string& part : peerEvents.Received()) all += part;
        return all;
    };
    // The peer may receive the text in several parts; they are joined in the order received.
    ASSERT_TRUE(WaitUntil([&] { return joined().size() >= text.size(); }));
    EXPECT_EQ(joined(), text);
    // More than one part proves the text was split for sending.
    EXPECT_GT(peerEvents.Received().size(), 1u);
    std::vector<HistoryRecord> records;
    ASSERT_EQ(history.ReadRecords(CString(u"222222"), records), CHistory::kDone);
    ASSERT_EQ(records.size(), 1u);
    // History keeps one record holding the whole text, not one record per part.
    EXPECT_EQ(Str(records[0].text), text);
}

}  // namespace
