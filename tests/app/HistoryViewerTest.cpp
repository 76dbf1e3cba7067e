// The history viewer over stored files, paged by keys.
#include <gtest/gtest.h>

#include "app/CHistoryViewer.h"
#include "core/CTime.h"
#include "tests/app/ChatTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace chattest;

namespace {

// Each test starts from a reset device and a visible top-level window, which becomes the parent of
// the viewer's dialog.
class HistoryViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceReset();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"ViewerTestMain";
        RegisterClassW(&windowClass);
        main = CreateWindowExW(0, u"ViewerTestMain", u"Zavo", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                               nullptr);
    }
    void TearDown() override {
        DeviceSetModalIdleHook(nullptr, nullptr);
        if (IsWindow(main)) DestroyWindow(main);
        DeviceReset();
    }
    // `Show` returns only after the dialog has closed, so the script's steps have to run while it
    // is up. `Finished` then confirms that every step ran. The contact's name is passed as "Anna
    // now", so received records carry that label and not the name stored with them.
    void Run(Script& script) {
        script.Install();
        viewer.Show(main, CString(u"1001"), CString(u"Anna now"), CString(u"Me"));
        EXPECT_TRUE(script.Finished());
    }
    // The script finds the dialog through a callback, because the dialog exists only while `Show`
    // runs.
    Script NewScript() {
        return Script([this] { return viewer.GetDialog(); });
    }
    // Collects the text of each element in row `index` of the viewer's list, in order.
    std::vector<std::u16string> Elements(size_t index) {
        std::vector<std::u16string> texts;
        for (const CListView::CLVItemElement& element : viewer.GetView()->GetData()[index].m_elements)
            texts.push_back(Str(element.items.GetText()));
        return texts;
    }

    // Declared first, so the temporary home is set before `history` and `viewer` are built.
    // Members are constructed in declaration order.
    TempFolder home{TempFolder::Home::Set};
    CHistory history;
    HWND main = nullptr;
    CHistoryViewer viewer{GetModuleHandleW(u"ZavoApp.dll"), history};
};

TEST_F(HistoryViewerTest, OpensAtTheNewestPageAndBringsInOlderOnesFromTheTop) {
    // Even `i` gives a received record and odd `i` a sent one. Time is 1200000000 + i, and the
    // text ends in the letter 'a' + i % 26.
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(history.Append(CString(u"1001"), CString(u"Anna then"),
                                 i % 2 ? CHistory::Direction::Sent : CHistory::Direction::Received, DWORD(1200000000 + i),
                                 CString((u"message " + std::u16string(1, char16_t(u'a' + i % 26))).c_str())),
                  CHistory::kDone);
    // The newest page of 50 holds records 70 to 119, so its first row shows record 70.
    const std::u16string date = Str(CTime(DWORD(1200000070)).GetShortDateString());
    Script script = NewScript();
    script
        .Then("the newest page, at its end", [&](HWND dialog) {
            EXPECT_NE(SHFindMenuBar(dialog), nullptr);
            EXPECT_EQ(viewer.GetStoredRecords(), 120u);
            EXPECT_EQ(viewer.GetShownRecords(), 50u);
            ASSERT_EQ(viewer.GetView()->GetData().size(), 50u);
            // Record 70 was received: labelled with the contact's name now.
            EXPECT_EQ(Elements(0), (std::vector<std::u16string>{u"Anna now (" + date + u") : ", u"message s"}));
            // A received label is red and a sent one blue, since COLORREF holds 0x00bbggrr.
            EXPECT_EQ(viewer.GetView()->GetData()[0].m_elements[0].colour, COLORREF(0x0000ff));
            // Record 71 is sent, so its label starts with "Me (" followed by the date.
            EXPECT_EQ(Elements(1)[0].substr(0, 6), u"Me (" + date.substr(0, 2));
            EXPECT_EQ(viewer.GetView()->GetData()[1].m_elements[0].colour, COLORREF(0xff0000));
            // The viewer opens scrolled to the bottom.
            EXPECT_EQ(viewer.GetView()->GetScrollPosition(), viewer.GetView()->GetScrollMaximum());
            EXPECT_GT(viewer.GetView()->GetScrollMaximum(), 0);
            DeviceKey(VK_HOME);  // to the top of what is shown
        })
        .When("at the top", [&] { return viewer.GetView()->GetScrollPosition() == 0; },
              [&](HWND) {
                  EXPECT_EQ(viewer.GetShownRecords(), 50u);
                  DeviceKey(VK_UP);  // past the top: the page before
              })
        .When("two pages", [&] { return viewer.GetShownRecords() == 100u; },
              [&](HWND) {
                  EXPECT_EQ(viewer.GetView()->GetData().size(), 100u);
                  // The second page holds records 20 to 69, and 20 % 26 gives 'u'. Row 50 is
                  // record 70, the row that was at the top before the older page was added.
                  EXPECT_EQ(Elements(0)[1], u"message u");  // record 20
                  EXPECT_EQ(viewer.GetView()->GetCurrentItem(), 50);  // where the reader was
                  DeviceKey(VK_HOME);
                  DeviceKey(VK_UP);
              })
        .When("everything", [&] { return viewer.GetShownRecords() == 120u; },
              [&](HWND) {
                  // Only records 0 to 19 remained, so the third load brought in fewer than 50
                  // rows. With nothing older left, `ShowOlderPage` fails.
                  EXPECT_EQ(Elements(0)[1], u"message a");
                  EXPECT_FALSE(viewer.ShowOlderPage());
                  DeviceKey(VK_F1);  // Back
              });
    Run(script);
    EXPECT_EQ(viewer.GetDialog(), nullptr);
}

TEST_F(HistoryViewerTest, DamagedOrOddFilesShowWhatCanBeShown) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::vector<std::u16string>> shown;
    };
    const std::u16string date = Str(CTime(DWORD(1200000000)).GetShortDateString());
    std::vector<Case> cases = {
        {"no file", [] {}, {}},
        {"a first record of unknown direction stands alone",
         [&] {
             // A first record of unknown direction gets a row with only its text. Later unknown
             // ones join the row of the record before them.
             history.Append(CString(u"1001"), CString(u"A"), static_cast<CHistory::Direction>(7), 1200000000,
                            CString(u"odd"));
             history.Append(CString(u"1001"), CString(u"A"), CHistory::Direction::Received, 1200000000,
                            CString(u"hi"));
             history.Append(CString(u"1001"), CString(u"A"), static_cast<CHistory::Direction>(9), 1200000000,
                            CString(u"more"));
         },
         {{u"odd"}, {u"Anna now (" + date + u") : ", u"hi", u"more"}}},
        {"another version is not shown",
         [&] {
             history.Append(CString(u"1001"), CString(u"A"), CHistory::Direction::Sent, 1200000000, CString(u"x"));
             // Changing byte 3 of the stored file makes the viewer show no rows.
             std::string bytes = home.ReadFile("History/1_1001.zhf");
             bytes[3] = 2;
             home.WriteFile("History/1_1001.zhf", bytes);
         },
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The same `history` is reused for every case, so removing its file gives each case a
        // fresh start.
        std::remove((home.Path() + "/History/1_1001.zhf").c_str());
        test.prepare();
        Script script = NewScript();
        script.Then("look", [&](HWND) {
            ASSERT_EQ(viewer.GetView()->GetData().size(), test.shown.size());
            for (size_t i = 0; i < test.shown.size(); ++i) EXPECT_EQ(Elements(i), test.shown[i]);
            DeviceKey(VK_F1);
        });
        Run(script);
    }
}

}  // namespace
