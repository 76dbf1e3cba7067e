/*
 * Checks the platform's tab control: tabs laid out along the bottom edge, item storage and failure
 * values, selection changes by tap and key with their parent notifications, and the drawn look
 * against a reference image. MakeTabs inserts the named tabs in order with data 10 plus their
 * index, each expected back at its index, and empties the log. TabCentre derives a tap point from
 * a tab's rectangle.
 */
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "GoldenImage.h"

namespace {

using Log = std::vector<std::string>;

class TabControlTest : public ControlTest {
protected:
    HWND MakeTabs(std::initializer_list<const char16_t*> names) {
        HWND tabs = MakeControl(WC_TABCONTROLW, WS_TABSTOP, 0, 0, 200, 80, 700);
        int at = 0;
        for (const char16_t* name : names) {
            TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPWSTR>(name), 0, -1, 10 + at};
            EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item)), at);
            ++at;
        }
        DeviceRunUntilIdle();
        Take();
        return tabs;
    }
    static POINT TabCentre(HWND tabs, int index) {
        RECT rect{};
        SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect));
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
};

TEST_F(TabControlTest, TabsSitAtTheBottomAndTheFirstIsChosen) {
    HWND tabs = MakeTabs({u"First", u"Second", u"Third"});
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    RECT rect{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect)));
    // No bottom-tab style is asked for, yet the tab rectangle ends at the control's bottom, 80,
    // and the page area from TCM_ADJUSTRECT ends where the tabs begin.
    EXPECT_EQ(rect.bottom, 80);
    RECT page{0, 0, 200, 80};
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(page.bottom, rect.top);
    // Items come back; bad indexes fail.
    WCHAR text[4];
    TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 4, 0, 0};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
    // The 4-character buffer takes Sec and its terminator, and the data 11 is 10 + index 1.
    EXPECT_EQ(std::u16string(text), u"Sec");
    EXPECT_EQ(item.lParam, 11);
    EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMW, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&item)), -1);
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 3, 0), -1);
    // A selection set by message returns the one it replaces and sends nothing. Deleting tab 0
    // then moves the chosen tab from index 2 to 1.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 2, 0), 0);  // the previous tab; no notification
    EXPECT_EQ(Take(), Log{});
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(SendMessageW(tabs, TCM_DELETEITEM, 5, 0));
}

TEST_F(TabControlTest, TapsAndKeysChangeTabsWithNotifications) {
    HWND tabs = MakeTabs({u"One", u"Two", u"Three"});
    struct Step {
        const char* what;
        std::function<void()> act;
        Log expected;
        int selected;
    };
    // Tapping the chosen tab again, or pressing right at the last tab, still reports NM_CLICK or
    // TCN_KEYDOWN but changes nothing. A refused TCN_SELCHANGING leaves tab 2, and a tap at (10,
    // 10), in the page area, reports nothing.
    const Step steps[] = {
        {"tap the second tab", [&] { POINT at = TabCentre(tabs, 1); Tap(tabs, at.x, at.y); },
         {"TCN_SELCHANGING", "TCN_SELCHANGE", "NM_CLICK"}, 1},
        {"tap it again", [&] { POINT at = TabCentre(tabs, 1); Tap(tabs, at.x, at.y); }, {"NM_CLICK"}, 1},
        {"right key", [&] { Key(VK_RIGHT); }, {"TCN_KEYDOWN", "TCN_SELCHANGING", "TCN_SELCHANGE"}, 2},
        {"right key at the last tab", [&] { Key(VK_RIGHT); }, {"TCN_KEYDOWN"}, 2},
        {"refused change", [&] {
             s_refuseChanging = TRUE;
             Key(VK_LEFT);
             s_refuseChanging = FALSE;
         },
         {"TCN_KEYDOWN", "TCN_SELCHANGING"}, 2},
        {"tap above the tabs", [&] { Tap(tabs, 10, 10); }, {}, 2},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Take(), step.expected) << step.what;
        EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), step.selected) << step.what;
    }
}

TEST_F(TabControlTest, DrawsTheChosenTabJoinedToThePage) {
    HWND tabs = MakeTabs({u"Main", u"Notes", u"Языки"});
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    // Tab 1 is chosen, so the reference shows a tab other than the first joined to the page, with
    // a Cyrillic label beside the Latin ones.
    ExpectWindowMatchesGolden(tabs, "tabcontrol_bottom");
}

}  // namespace
