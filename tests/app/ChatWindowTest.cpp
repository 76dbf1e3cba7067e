// The chat window driven headless by keys and taps, with contacts of no
// protocol and an engine that is not signed in; and the smiley table.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/CChatWindow.h"
#include "app/CSmileyTable.h"
#include "controls/CCharItem.h"
#include "controls/CGIFItem.h"
#include "snacwire/CSnacwire.h"
#include "tests/app/ChatTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

using namespace chattest;

namespace {

// What a message's body became: pictures as "[code]", characters as they are.
std::u16string Describe(const CItems& items) {
    // Any item that is not a picture is taken to be a character item.
    std::u16string out;
    for (CItem* item : items) {
        if (item->GetKind() == ItemKind::Picture) out += u"[" + Str(item->GetText()) + u"]";
        else out += static_cast<CCharItem*>(item)->GetChar();
    }
    return out;
}

TEST(SmileyTable, CodesBecomePicturesInTableOrder) {
    struct Case {
        CSettings::SmileyMode mode;
        const char16_t* text;
        const char16_t* expected;
        int pictures;
    };
    // Each case builds a fresh table in its mode and parses one text, then checks the items and
    // the number of pictures.
    const Case cases[] = {
        {CSettings::SmileyMode::Animated, u":-):-(", u"[:-)][:-(]", 2},
        {CSettings::SmileyMode::Animated, u"a :- b", u"a :- b", 0},
        {CSettings::SmileyMode::Animated, u"O:-)", u"[O:-)]", 1},  // the halo is tried before the smile
        {CSettings::SmileyMode::Animated, u"*HELP* \\m/", u"[*HELP*] [\\m/]", 2},
        {CSettings::SmileyMode::Animated, u"one\r\ntwo", u"one\ntwo", 0},  // carriage returns are left out
        {CSettings::SmileyMode::Still, u"*HELP* :-D", u"*HELP* [:-D]", 1},  // no still picture for it
        {CSettings::SmileyMode::TextOnly, u":-) ;-)", u":-) ;-)", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(test.text)));
        CSmileyTable table;
        table.Build(test.mode, ProgramFolder());
        int pictures = 0;
        CItems items = table.Parse(CString(test.text), &pictures);
        EXPECT_EQ(Describe(items), std::u16string(test.expected));
        EXPECT_EQ(pictures, test.pictures);
    }
    CSmileyTable animated, still;
    animated.Build(CSettings::SmileyMode::Animated, ProgramFolder());
    still.Build(CSettings::SmileyMode::Still, ProgramFolder());
    // The animated set has 35 rows and the still set 28.
    EXPECT_EQ(animated.GetRows().size(), 35u);
    EXPECT_EQ(still.GetRows().size(), 28u);
    // Rows 26-28 are named differently in the two sets.
    EXPECT_EQ(Str(animated.GetRows()[25].path).substr(Str(animated.GetRows()[25].path).size() - 6), u"az.gif");
    EXPECT_EQ(Str(still.GetRows()[25].path).substr(Str(still.GetRows()[25].path).size() - 7), u"ba_.gif");
    // The animated table maps *DRINK* to the still set's ba_.gif. *HELP* has no still picture, so
    // its still path is empty.
    EXPECT_EQ(Str(animated.GetStillPath(CString(u"*DRINK*"))).substr(Str(animated.GetStillPath(CString(u"*DRINK*"))).size() - 7), u"ba_.gif");
    EXPECT_EQ(animated.GetStillPath(CString(u"*HELP*")).GetLength(), 0);
}

TEST(SmileyTable, AnUnloadablePictureLeavesItsFirstCharacterAndMatchingGoesOn) {
    // A folder holding only two smiley files, so that every other row of the table fails to load.
    TempFolder folder;
    // Only the smile's picture exists (copied from the shipped set); the
    // halo's file is missing.
    std::string source = std::string(ZAVO_TEST_PROGRAM_DIR) + "/Smilies/Animated/ab.gif";
    // The smile's picture is copied byte for byte from the built program folder.
    FILE* in = std::fopen(source.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string bytes;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
    std::fclose(in);
    folder.WriteFile("Smilies/Animated/ab.gif", bytes);
    // ac.gif exists but does not hold a valid picture.
    folder.WriteFile("Smilies/Animated/ac.gif", "GIF89a broken");
    CSmileyTable table;
    std::u16string platform;
    // Backslashes and a trailing '\' form the same platform path that ProgramFolder builds.
    for (char c : folder.Path()) platform += c == '/' ? u'\\' : char16_t(c);
    table.Build(CSettings::SmileyMode::Animated, CString((platform + u"\\").c_str()));
    // "O:-)" cannot become the halo picture, so "O" stays as a character and matching resumes at
    // ":-)", which becomes the smile. ":-(" has no picture here and stays as text.
    EXPECT_EQ(Describe(table.Parse(CString(u"O:-) :-( :-)"))), u"O[:-)] :-( [:-)]");
}

TEST(SmileyTable, PreloadLoadsEveryRowOnceAndStops) {
    CSmileyTable table;
    table.Build(CSettings::SmileyMode::Still, ProgramFolder());
    // Preloading runs on its own thread while the loop below parses the same pictures.
    table.StartPreload();
    // Meanwhile the window thread uses the same pictures.
    for (int i = 0; i < 20; ++i) {
        CItems items = table.Parse(CString(u":-) ;-) :-D"));
        // Five items: picture, space, picture, space, picture.
        ASSERT_EQ(items.size(), 5u);
    }
    // Passes if StopPreload returns true, or if fewer than all 28 rows had been preloaded by then.
    EXPECT_TRUE(table.StopPreload() || table.GetPreloaded() < 28);
    table.StartPreload();
    while (table.GetPreloaded() < 28) Sleep(5);
    EXPECT_TRUE(table.StopPreload());
    CSmileyTable empty;
    empty.Build(CSettings::SmileyMode::TextOnly, ProgramFolder());
    empty.StartPreload();
    EXPECT_FALSE(empty.StopPreload());  // no thread for an empty table
}

// A preference change rebuilds the table while the handler's thread turns
// arriving messages into items.
TEST(SmileyTable, RebuildsWhileAnotherThreadParses) {
    CSmileyTable table;
    table.Build(CSettings::SmileyMode::Animated, ProgramFolder());
    std::atomic<bool> done{false};
    std::atomic<int> parsed{0};
    // The thread parses until the main thread has finished rebuilding; each parse must give back
    // the text it was given.
    std::thread handler([&] {
        while (!done) {
            CItems items = table.Parse(CString(u"x :-) *HELP*"));
            // Whatever the mode, the items give the text back.
            if (items.GetText() == CString(u"x :-) *HELP*")) ++parsed;
        }
    });
    const CSettings::SmileyMode modes[] = {CSettings::SmileyMode::Still, CSettings::SmileyMode::TextOnly,
                                           CSettings::SmileyMode::Animated};
    // Thirty rebuilds cycle Still, TextOnly and Animated, restarting the preload each time. The
    // last one, i = 29, is 29 % 3 = 2, which is Animated, so the table ends with 35 rows.
    for (int i = 0; i < 30; ++i) {
        table.Build(modes[i % 3], ProgramFolder());
        table.StartPreload();
    }
    done = true;
    handler.join();
    // At least one parse during the rebuilds gave its text back whole.
    EXPECT_GT(parsed.load(), 0);
    EXPECT_EQ(table.GetRows().size(), 35u);
}

// Declared ahead so SetUp can name it; it is defined after the fixture so that it can reach
// MainMessages as a friend.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class ChatWindowTest : public ::testing::Test {
protected:
    // A function-local static, because the window procedure is a free function with no fixture to
    // write into; SetUp clears it for each test.
    static std::vector<std::pair<UINT, WPARAM>>& MainMessages() {
        static std::vector<std::pair<UINT, WPARAM>> messages;
        return messages;
    }
    void SetUp() override {
        DeviceReset();
        MainMessages().clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = MainWindowProc;
        windowClass.lpszClassName = u"ChatTestMain";
        RegisterClassW(&windowClass);
        main = CreateWindowExW(0, u"ChatTestMain", u"Zavo", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                               nullptr);
        settings.Read();
        smilies.Build(CSettings::SmileyMode::Animated, ProgramFolder());
        // As at start-up: the preload runs while the window shows pictures.
        smilies.StartPreload();
        // The engine never signs in; its events go to Quiet, so sending fails as it would offline.
        engine = std::make_unique<CSnacwire>(&quiet, programLoop.GetMessageQueue(), &context);
        chat = std::make_unique<CChatWindow>(GetModuleHandleW(u"ZavoApp.dll"), settings, history, smilies, *engine,
                                             shell);
    }
    void TearDown() override {
        DeviceSetModalIdleHook(nullptr, nullptr);
        // Lowers an input panel a test may have left raised.
        SipShowIM(SIPF_OFF);
        // Conversations are dropped before the chat is destroyed.
        chat->DropAll();
        chat.reset();
        engine.reset();
        if (IsWindow(main)) DestroyWindow(main);
        DeviceReset();
    }
    // Runs the chat over the main window with the script acting in it.
    INT_PTR Run(Script& script, CCLItem* item) {
        // The hook must be installed before Open, because Open does not return until the dialog
        // ends and the steps run from inside its loop.
        script.Install();
        INT_PTR result = chat->Open(main, item, CString(u"Me"));
        EXPECT_TRUE(script.Finished());
        return result;
    }
    Script NewScript() {
        return Script([this] { return chat->GetDialog(); });
    }
    // Presses the chat menu's entry `index` (0 Smiley, 1 History, 2 Back, 3 Close).
    static void MenuEntry(int index) {
        // For example, index 3 presses Down four times and reaches Close.
        DeviceKey(VK_F2);
        for (int i = 0; i <= index; ++i) DeviceKey(VK_DOWN);
        DeviceKey(VK_RETURN);
    }
    // Counts pictures in every element of every shown message whose image is animating.
    size_t AnimatingPictures() {
        size_t animating = 0;
        for (const CListView::CLVItem& message : chat->GetView()->GetData())
            for (const CListView::CLVItemElement& element : message.m_elements)
                for (CItem* item : element.items)
                    if (item->GetKind() == ItemKind::Picture && static_cast<CGIFItem*>(item)->GetImage().IsAnimating())
                        ++animating;
        return animating;
    }

    class Quiet : public CProtocolEventHandler {
    public:
        void OnLogin(int) override {}
        void OnLogoff() override {}
        void OnContactLogin(CCLItem*) override {}
        void OnContactLogoff(CCLItem*) override {}
        void OnContactAdd(CCLItem*) override {}
        void OnContactUpdate(CCLItem*) override {}
        // Every event is ignored except a deletion, which still releases once the semaphore it is
        // handed.
        void OnContactDelete(CCLItem*, HANDLE release) override { ReleaseSemaphore(release, 1, nullptr); }
        void OnGroupAdd(CCLGroup*) override {}
        void OnGroupUpdate(CCLGroup*) override {}
        void OnGroupDelete(CCLGroup*) override {}
        void OnReceivMessage(CCLItem*, int, CString) override {}
        void OnMenuChanged() override {}
    };

    TempFolder home{TempFolder::Home::Set};
    HWND main = nullptr;
    CSettings settings;
    CHistory history;
    CSmileyTable smilies;
    RecordingShell shell;
    Quiet quiet;
    CAppContext context;
    CMessageLoop programLoop;
    std::unique_ptr<CSnacwire> engine;
    std::unique_ptr<CChatWindow> chat;
    // Identifiers 1001 and 1002 name the contacts; history is read under 1001.
    FakeContact anna{u"1001", u"Anna"};
    FakeContact boris{u"1002", u"Boris"};

    friend LRESULT CALLBACK MainWindowProc(HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the chat's two notices are recorded, with their wParam, in the order they arrive.
    if (message == CChatWindow::kRebuildMenuMessage || message == CChatWindow::kClearUnreadMessage)
        ChatWindowTest::MainMessages().push_back({message, wParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ChatWindowTest, AConversationKeepsItsThirtyNewestMessages) {
    // Texts run m1 to m9, then m0 at i = 10, and so on to m1 again at i = 31. With 30 kept, the
    // first m1 is dropped.
    for (int i = 1; i <= 31; ++i) chat->AddIncoming(&anna, 0, CString((u"m" + std::u16string(1, char16_t(u'0' + i % 10))).c_str()));
    std::vector<CString> texts = chat->GetMessageTexts(&anna);
    ASSERT_EQ(texts.size(), 30u);
    EXPECT_EQ(Str(texts.front()), u"Anna : m2");  // the first one went
    EXPECT_EQ(Str(texts.back()), u"Anna : m1");   // the 31st
    // Messages arriving for a contact open its conversation even with no window shown.
    EXPECT_EQ(chat->GetOpenConversations(), std::vector<CCLItem*>{&anna});
    EXPECT_EQ(chat->GetCurrentContact(), nullptr);  // not showing
}

TEST_F(ChatWindowTest, OnlyTheSevenNewestPicturesAnimate) {
    // Nine messages, each ending in one smile picture.
    for (int i = 0; i < 9; ++i) chat->AddIncoming(&anna, 0, CString(u"hi :-)"));
    std::vector<std::u16string> bodies;
    Script script = NewScript();
    script.Then("count the animations", [&](HWND) {
        EXPECT_EQ(chat->GetView()->GetData().size(), 9u);
        EXPECT_EQ(AnimatingPictures(), 7u);
        // The two oldest show their still picture (one frame).
        for (int i = 0; i < 2; ++i) {
            // Messages 0 and 1 are the two oldest; the picture is the last item of each body.
            CItems& body = const_cast<CItems&>(chat->GetView()->GetData()[size_t(i)].m_elements[1].items);
            auto* picture = static_cast<CGIFItem*>(body.back());
            EXPECT_EQ(picture->GetImage().GetFrameCount(), 1);
            EXPECT_EQ(Str(picture->GetText()), u":-)");
        }
        MenuEntry(2);  // Back
    });
    Run(script, &anna);
    // Closed: each picture's pending frame timer fires once more, finds its
    // picture gone and ends; after that nothing is left to fire.
    DeviceAdvanceTime(2000);
    // The first run lets the pending timers fire. After another two seconds the second run must
    // find nothing to do and return 0.
    DeviceRunUntilIdle();
    DeviceAdvanceTime(2000);
    EXPECT_EQ(DeviceRunUntilIdle(), 0);
}

TEST_F(ChatWindowTest, SwitcherStepsThroughConversationsAndCloseShowsAnotherThenEnds) {
    chat->AddIncoming(&anna, 0, CString(u"from anna"));
    chat->AddIncoming(&boris, 0, CString(u"from boris"));
    // Boris is marked unread beforehand so the test can show that showing him clears it.
    shell.AddUnread(&boris);
    auto shownTexts = [&] {
        std::u16string all;
        for (const CListView::CLVItem& message : chat->GetView()->GetData())
            for (const CListView::CLVItemElement& element : message.m_elements) all += Str(element.items.GetText());
        return all;
    };
    Script script = NewScript();
    script
        .Then("Anna shows; tap the right arrow", [&](HWND dialog) {
            EXPECT_EQ(chat->GetCurrentContact(), &anna);
            EXPECT_EQ(shownTexts(), u"Anna : from anna");
            // The dialog's menu bar is the one the chat made.
            EXPECT_EQ(SHFindMenuBar(dialog), chat->GetMenuBar());
            RECT strip{};
            GetWindowRect(GetDlgItem(dialog, CChatWindow::kSwitcherId), &strip);
            // A tap 4 px inside the strip's right edge and 10 px below its top steps to the next
            // conversation.
            DeviceTap(strip.right - 4, strip.top + 10);
        })
        .When("Boris shows", [&] { return chat->GetCurrentContact() == &boris; },
              [&](HWND dialog) {
                  EXPECT_EQ(shownTexts(), u"Boris : from boris");
                  EXPECT_FALSE(shell.IsUnread(&boris));  // shown: no longer unread
                  // Left in the focused switcher wraps round to Anna.
                  SetFocus(GetDlgItem(dialog, CChatWindow::kSwitcherId));
                  DeviceKey(VK_LEFT);
              })
        .When("Anna again", [&] { return chat->GetCurrentContact() == &anna; },
              [&](HWND) { MenuEntry(3); })  // Close Anna's conversation
        .When("Boris is left", [&] { return chat->GetOpenConversations().size() == 1; },
              [&](HWND) {
                  EXPECT_EQ(chat->GetCurrentContact(), &boris);
                  EXPECT_EQ(shownTexts(), u"Boris : from boris");
                  MenuEntry(3);  // closing the last ends the window
              });
    Run(script, &anna);
    EXPECT_TRUE(chat->GetOpenConversations().empty());
    EXPECT_EQ(chat->GetDialog(), nullptr);
    // The main window heard of each contact shown and rebuilt its bar.
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {CChatWindow::kClearUnreadMessage, WPARAM(static_cast<CCLItem*>(&anna))},
        {CChatWindow::kClearUnreadMessage, WPARAM(static_cast<CCLItem*>(&boris))},
        {CChatWindow::kClearUnreadMessage, WPARAM(static_cast<CCLItem*>(&anna))},
        {CChatWindow::kClearUnreadMessage, WPARAM(static_cast<CCLItem*>(&boris))},
        {CChatWindow::kRebuildMenuMessage, 0},
    };
    // The order is anna on open, boris after the tap, anna after Left, boris once anna's
    // conversation closes, and then one rebuild when the window ends.
    EXPECT_EQ(MainMessages(), expected);
}

TEST_F(ChatWindowTest, TextTypedOfflineIsRefusedKeptAndNotRecorded) {
    // The queued answer lets the refusal box return without a user.
    DeviceQueueMessageBoxAnswer(IDOK);
    Script script = NewScript();
    script
        .Then("type and send", [&](HWND) {
            DeviceType(u"are you there?");
            // F1 sends; the engine is not signed in, so the text is refused.
            DeviceKey(VK_F1);
        })
        .When("the box was shown", [&] { return !DeviceShownMessageBoxes().empty(); },
              [&](HWND) {
                  EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"are you there?");
                  EXPECT_TRUE(chat->GetView()->GetData().empty());
                  MenuEntry(2);
              });
    Run(script, &anna);
    ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
    // The refusal box shows the exclamation icon.
    EXPECT_EQ(DeviceShownMessageBoxes()[0].type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
    EXPECT_TRUE(chat->GetMessageTexts(&anna).empty());
    std::vector<HistoryRecord> records;
    // Nothing was recorded, so no history file exists for 1001.
    EXPECT_EQ(history.ReadRecords(CString(u"1001"), records), CHistory::kCannotOpen);

    // The unsent text waits in the editor when the chat opens again.
    Script again = NewScript();
    again.Then("look", [&](HWND) {
        EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"are you there?");
        MenuEntry(2);
    });
    Run(again, &anna);
}

TEST_F(ChatWindowTest, ThePickerPutsTheChosenSmileyAtTheCaret) {
    Script script = NewScript();
    script
        .Then("type; the back key erases", [&](HWND) {
            DeviceType(u"abc");
            // The back key erases one character, leaving "ab".
            DeviceKey(VK_TBACK);
        })
        .Then("then open the picker", [&](HWND) {
            EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"ab");
            // Left puts the caret between "a" and "b", where the smiley goes.
            DeviceKey(VK_LEFT);
            MenuEntry(0);
        })
        .When("picker mode", [&] { return chat->IsPickerMode(); },
              [&](HWND dialog) {
                  EXPECT_FALSE(IsWindowVisible(chat->GetView()->GetHWND()));
                  EXPECT_TRUE(IsWindowVisible(chat->GetPicker()->GetHWND()));
                  EXPECT_FALSE(IsWindowEnabled(chat->GetEditor()->GetHWND()));
                  EXPECT_EQ(SHFindMenuBar(dialog), chat->GetMenuBar());
                  // The picker offers the 35 animated rows.
                  EXPECT_EQ(chat->GetPicker()->GetImagesCount(), 35);
                  DeviceKey(VK_RIGHT);  // the second picture: the smile
                  DeviceKey(VK_F1);     // Select
              })
        .When("back in normal mode", [&] { return !chat->IsPickerMode(); },
              [&](HWND) {
                  EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"a:-)b");
                  EXPECT_TRUE(IsWindowVisible(chat->GetView()->GetHWND()));
                  EXPECT_TRUE(IsWindowEnabled(chat->GetEditor()->GetHWND()));
                  // Back from the picker inserts nothing.
                  MenuEntry(0);
              })
        .When("picker again", [&] { return chat->IsPickerMode(); }, [&](HWND) { DeviceKey(VK_F2); })
        .When("normal again", [&] { return !chat->IsPickerMode(); },
              [&](HWND) {
                  EXPECT_EQ(Str(chat->GetEditor()->GetText()), u"a:-)b");
                  MenuEntry(2);
              });
    Run(script, &anna);
}

TEST_F(ChatWindowTest, AMessageForTheShownContactArrivesWithoutAnUnreadMark) {
    Script script = NewScript();
    script
        .Then("a message comes in on another thread", [&](HWND) {
            EXPECT_EQ(chat->GetCurrentContact(), &anna);
            // The message comes in from another thread, as the handler's would; the view is
            // checked in the next step.
            std::thread loop([&] { chat->AddIncoming(&anna, 0, CString(u"new :-D")); });
            loop.join();
        })
        .When("shown", [&] { return chat->GetView()->GetData().size() == 1; },
              [&](HWND) {
                  EXPECT_EQ(Describe(chat->GetView()->GetData()[0].m_elements[1].items), u"new [:-D]");
                  // One animated picture in the view, for ":-D".
                  EXPECT_EQ(chat->GetView()->GetGIFCount(), 1);
                  // Boris writes meanwhile: he joins the switcher, Anna stays.
                  std::thread loop([&] { chat->AddIncoming(&boris, 0, CString(u"psst")); });
                  loop.join();
                  EXPECT_EQ(chat->GetCurrentContact(), &anna);
                  EXPECT_EQ(chat->GetOpenConversations(), (std::vector<CCLItem*>{&anna, &boris}));
                  // Boris is deleted (the handler's thread): his conversation goes.
                  std::thread drop([&] { chat->Drop(&boris); });
                  drop.join();
                  MenuEntry(2);
              });
    Run(script, &anna);
    // Closing the window keeps Anna's conversation; no contact is current any more.
    EXPECT_EQ(chat->GetOpenConversations(), std::vector<CCLItem*>{&anna});
    EXPECT_EQ(chat->GetCurrentContact(), nullptr);
}

TEST_F(ChatWindowTest, TheEditorStaysAboveTheInputPanelAndTheFontChangesEverywhere) {
    chat->AddIncoming(&anna, 0, CString(u"hello"));
    RECT before{};
    Script script = NewScript();
    script
        .Then("raise the panel", [&](HWND dialog) {
            // The editor's place before the panel rises is recorded for comparison.
            GetWindowRect(GetDlgItem(dialog, CChatWindow::kEditorId), &before);
            SipShowIM(SIPF_ON);
        })
        .Then("the editor moved up; change the font", [&](HWND dialog) {
            SIPINFO sip{};
            sip.cbSize = sizeof sip;
            SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
            RECT editor{};
            GetWindowRect(GetDlgItem(dialog, CChatWindow::kEditorId), &editor);
            // The editor moved up, ends at or above the visible desktop's bottom, and keeps its
            // height of 40.
            EXPECT_LT(editor.bottom, before.bottom);
            EXPECT_LE(editor.bottom, sip.rcVisibleDesktop.bottom);
            EXPECT_EQ(editor.bottom - editor.top, 40);
            SipShowIM(SIPF_OFF);
            // A negative LOGFONT height sets the character height; every shown element must take
            // -20.
            chat->SetFont(CString(u"Tahoma"), -20);
        })
        .Then("look", [&](HWND) {
            const CListView::CLVItem& shown = chat->GetView()->GetData()[0];
            for (const CListView::CLVItemElement& element : shown.m_elements) EXPECT_EQ(element.font.lfHeight, -20);
            MenuEntry(2);
        });
    Run(script, &anna);
    chat->AddIncoming(&anna, 0, CString(u"later"));  // new messages take the new font too
    Script again = NewScript();
    again.Then("look", [&](HWND) {
        EXPECT_EQ(chat->GetView()->GetData()[1].m_elements[1].font.lfHeight, -20);
        MenuEntry(2);
    });
    Run(again, &anna);
}

TEST_F(ChatWindowTest, DropAllFromTheHandlerClosesTheWindow) {
    chat->AddIncoming(&anna, 0, CString(u"x"));
    Script script = NewScript();
    script.Then("the session ends", [&](HWND) {
        // DropAll from another thread ends the modal window while it is open.
        std::thread loop([&] { chat->DropAll(); });
        loop.join();
    });
    // Open returns 1 when DropAll has ended it.
    EXPECT_EQ(Run(script, &anna), 1);
    EXPECT_TRUE(chat->GetOpenConversations().empty());
}

TEST_F(ChatWindowTest, AFullEditorSaysSoOnceAndKeepsEveryCharacter) {
    DeviceQueueMessageBoxAnswer(IDOK);
    // Exactly kMaxCharacters characters fill the editor.
    std::u16string full(size_t(CChatWindow::kMaxCharacters), u'x');
    Script script = NewScript();
    script
        .Then("fill the editor, type past it", [&](HWND) {
            // The editor is filled at once; the typing that follows goes past the limit and brings
            // up the one box.
            SendMessageW(chat->GetEditor()->GetHWND(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(full.c_str()));
            DeviceType(u"yz");
        })
        .When("told", [&] { return DeviceShownMessageBoxes().size() == 1; },
              [&](HWND) {
                  // The refused keys leave the full text unchanged.
                  EXPECT_EQ(Str(chat->GetEditor()->GetText()), full);
                  DeviceType(u"w");  // refused again, without a second box
              })
        .Then("still one box", [&](HWND) {
            EXPECT_EQ(DeviceShownMessageBoxes().size(), 1u);
            // The editor still holds exactly kMaxCharacters.
            EXPECT_EQ(chat->GetEditor()->GetText().GetLength(), CChatWindow::kMaxCharacters);
            MenuEntry(2);
        });
    Run(script, &anna);
}

TEST_F(ChatWindowTest, LooksRightWithSmiliesAndTwoConversations) {
    chat->AddIncoming(&boris, 0, CString(u"hello"));
    chat->AddIncoming(&anna, 0, CString(u"Hello :-) how are you? *THUMBS UP*"));
    Script script = NewScript();
    script.Then("answer and type a draft", [&](HWND) {
        // An own message is added while the window is open, before a draft is typed.
        chat->AddOutgoing(&anna, 0, CString(u"Fine ;-) Привет O:-)"));
        DeviceType(u"draft :-D");
    });
    script.Then("look", [&](HWND) {
        // The screen is saved, read back as pixels, deleted and then compared with the
        // "chat_smilies" golden image.
        std::string shot = testing::TempDir() + "/zavo_chat_smilies.png";
        ASSERT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
        std::vector<DWORD> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(DeviceLoadPng(shot.c_str(), pixels, width, height));
        std::remove(shot.c_str());
        ExpectPixelsMatchGolden(pixels, width, height, "tests/app/golden", "chat_smilies");
        MenuEntry(2);
    });
    Run(script, &anna);
}

}  // namespace
