/*
 * Drives the platform's list box and up-down controls through messages, stylus taps, keys and
 * simulated time. It checks their return values, the notifications their parent logs, and the text
 * and selection that result. Each fixture builds its controls with the shared ControlTest helpers
 * and discards the log after setup, so each expectation sees only the messages its own step
 * causes. Table-driven tests run their cases in order against one control, so each case sees the
 * state the earlier ones left. Flags set on the host before a step change how the parent answers,
 * for refusing a change or for measuring owner-drawn rows.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"

namespace {

using Log = std::vector<std::string>;

class ListBoxTest : public ControlTest {
protected:
    // The list sits at (10, 10), 100 wide, with id 400, which is the number the LBN_ log entries
    // carry. The entries are added in the given order, the device is run until idle, and the
    // creation messages are dropped from the log.
    HWND MakeList(DWORD style, std::initializer_list<const char16_t*> entries, int height = 60) {
        HWND list = MakeControl(WC_LISTBOXW, style, 10, 10, 100, height, 400);
        for (const char16_t* entry : entries) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        DeviceRunUntilIdle();
        Take();
        return list;
    }
    // Reads the height of entry 0, which the other tests use to aim taps at a row and to work out
    // how many rows fit.
    static int ItemHeight(HWND list) { return int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)); }
};

// The list is single-selection, so LB_SETSEL, which applies to multiple-selection lists, fails
// with LB_ERR. LB_GETTEXT also fails for index 3 of 3 entries and for a null buffer.
TEST_F(ListBoxTest, MessagesGiveTheListValuesAndFailures) {
    HWND list = MakeList(LBS_SORT, {u"Friends", u"co-workers", u"Family"});
    WCHAR text[16] = {};
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    // LBS_SORT orders the entries without regard to case as co-workers, Family, Friends, so
    // CO-WORKERS is found at 0, the prefix fr at 2, and entry 2 has length 7. Selecting 1 picks
    // Family. Zzz at -1 is appended at 3, while index 9 is past the 4 entries. Aaa at 0 pushes
    // Family to 2 and the selection follows it. Deleting entry 2 returns the 4 entries left and
    // clears the selection, after which index 4 no longer exists.
    const Case cases[] = {
        {"count", LB_GETCOUNT, 0, 0, 3},
        {"sorted without case", LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"CO-WORKERS"), 0},
        {"prefix", LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"fr"), 2},
        {"no selection", LB_GETCURSEL, 0, 0, LB_ERR},
        {"select", LB_SETCURSEL, 1, 0, 1},
        {"selected", LB_GETSEL, 1, 0, 1},
        {"selection state of a missing entry", LB_GETSEL, 7, 0, LB_ERR},
        {"multiple selection refused", LB_SETSEL, TRUE, 0, LB_ERR},
        {"text of a missing entry", LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text), LB_ERR},
        {"text into no buffer", LB_GETTEXT, 0, 0, LB_ERR},
        {"length", LB_GETTEXTLEN, 2, 0, 7},
        {"length of a negative entry", LB_GETTEXTLEN, WPARAM(-1), 0, LB_ERR},
        {"data", LB_SETITEMDATA, 2, 55, LB_OKAY},
        {"data back", LB_GETITEMDATA, 2, 0, 55},
        {"data of a missing entry", LB_GETITEMDATA, 3, 0, LB_ERR},
        {"insert at the end", LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"Zzz"), 3},
        {"insert past the end", LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x"), LB_ERR},
        {"insert before the selection", LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"Aaa"), 0},
        {"selection follows its entry", LB_GETCURSEL, 0, 0, 2},
        {"delete", LB_DELETESTRING, 2, 0, 4},
        {"selection gone with it", LB_GETCURSEL, 0, 0, LB_ERR},
        {"delete a missing entry", LB_DELETESTRING, 4, 0, LB_ERR},
        {"top of a missing entry", LB_SETTOPINDEX, 9, 0, LB_ERR},
        {"rectangle of a missing entry", LB_GETITEMRECT, 9, 0, LB_ERR},
        {"reset", LB_RESETCONTENT, 0, 0, LB_OKAY},
        {"empty", LB_GETCOUNT, 0, 0, 0},
    };
    // EXPECT lets every case run after a failure, and the streamed name tells which row of the
    // table failed.
    for (const Case& c : cases) EXPECT_EQ(SendMessageW(list, c.message, c.wParam, c.lParam), c.expected) << c.what;
}

// Both runs end with entry 0 selected. Only the LBS_NOTIFY list reports focus and three selection
// changes: the tap to two, down to three, and the typed o wrapping to one. The second down at the
// last entry reports nothing.
TEST_F(ListBoxTest, TapsAndKeysNotifyOnlyWithLbsNotify) {
    struct Run {
        DWORD style;
        Log expected;
    };
    const Run runs[] = {
        {LBS_NOTIFY, {"LBN_SETFOCUS 400", "LBN_SELCHANGE 400", "LBN_SELCHANGE 400", "LBN_SELCHANGE 400"}},
        {0, {}},
    };
    for (const Run& run : runs) {
        HWND list = MakeList(run.style, {u"one", u"two", u"three"});
        // Row 1 starts one item height down, so two pixels below that lands on entry two.
        Tap(list, 20, ItemHeight(list) + 2);  // row 1
        Key(VK_DOWN);
        Key(VK_DOWN);  // already the last: nothing
        DeviceType(u"o");  // the next entry starting with "o" after "three" wraps to "one"
        DeviceRunUntilIdle();
        EXPECT_EQ(Take(), run.expected) << run.style;
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        // Destroying the list and discarding the rest of the log keeps the second run apart from
        // the first.
        DestroyWindow(list);
        Take();
    }
}

// The parent's measured height of 15 becomes the item height, and it is asked once for the
// fixed-height list rather than once per entry. Rows start at 0, 15 and 30, so only a, b and c are
// drawn; d would start at 45, below the 40-pixel list.
TEST_F(ListBoxTest, OwnerDrawnListAsksItsParent) {
    s_measuredHeight = 15;
    HWND list = MakeControl(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 10, 10, 100, 40, 400);
    for (const char16_t* entry : {u"a", u"b", u"c", u"d"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    DeviceRunUntilIdle();
    Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "WM_MEASUREITEM 2"), 1);
    EXPECT_EQ(ItemHeight(list), 15);
    EXPECT_EQ(s_drawn, (std::vector<UINT>{0, 1, 2}));
}

TEST_F(ListBoxTest, ScrollBarComesWithOverflowAndFollowsTheSelection) {
    HWND list = MakeList(WS_VSCROLL, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}, 40);
    // With 8 entries overflowing the 40-pixel list the scroll bar is shown, and the check after
    // LB_RESETCONTENT shows it is taken away once nothing overflows.
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    SendMessageW(list, LB_SETCURSEL, 7, 0);
    // Selecting the last entry scrolls until it sits at the bottom, so the top is 8 minus the rows
    // that fit. For example, a 13-pixel item height gives 40 / 13 = 3 rows and a top index of 5.
    int rows = 40 / ItemHeight(list);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 8 - rows);
    SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
}

class UpDownTest : public ControlTest {
protected:
    // A buddy of the host's own class: it keeps its text as any window does.
    HWND MakeBuddy(int width = 60) { return MakeControl(u"ControlHost", WS_TABSTOP, 10, 100, width, 20, 500); }
    // The buddy is placed at (10, 100), 60 wide, with id 500, and the up-down at the origin, 14
    // wide and 20 high, with id 600. With UDS_AUTOBUDDY the up-down takes the window created just
    // before it, so MakeBuddy has to be called first.
    HWND MakeUpDown(DWORD style, int width = 14) {
        return MakeControl(UPDOWN_CLASSW, style, 0, 0, width, 20, 600);
    }
    // Reads at most 31 characters plus the terminator, enough for the numbers these tests show.
    static std::u16string Text(HWND window) {
        WCHAR text[32] = {};
        GetWindowTextW(window, text, 32);
        return text;
    }
    // In the 20-pixel-high arrows, y 3 lands in the upper half and y 16 in the lower half.
    void TapArrow(HWND upDown, bool up) { Tap(upDown, 5, up ? 3 : 16); }
};

TEST_F(UpDownTest, ArrowsAndKeysStepTheBuddyNumberWithNotifications) {
    HWND buddy = MakeBuddy();
    HWND upDown = MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_WRAP);
    ASSERT_EQ(SendMessageW(upDown, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(buddy));
    // The buddy makes room for the arrows at its right edge.
    RECT buddyRect{}, arrows{};
    GetWindowRect(buddy, &buddyRect);
    GetWindowRect(upDown, &arrows);
    // UDS_ALIGNRIGHT narrows the 60-pixel buddy by the 14-pixel arrow width to 46 and puts the
    // arrows against its right edge.
    EXPECT_EQ(buddyRect.right - buddyRect.left, 60 - 14);
    EXPECT_EQ(arrows.left, buddyRect.right);
    // Range 0 to 3 with position 2. UDS_SETBUDDYINT writes the position into the buddy as text, so
    // the buddy shows 2 before any step.
    SendMessageW(upDown, UDM_SETRANGE32, 0, 3);
    SendMessageW(upDown, UDM_SETPOS32, 0, 2);
    EXPECT_EQ(Text(buddy), u"2");
    Take();
    struct Step {
        const char* what;
        std::function<void()> act;
        Log expected;
        std::u16string shown;
    };
    // Each step expects UDN_DELTAPOS with the old position and the step, then WM_VSCROLL with 4
    // (SB_THUMBPOSITION) and 8 (SB_ENDSCROLL) carrying the new position. UDS_WRAP turns 3+1 into 0
    // and 0-1 into 3. The last step shows the position is read back from the buddy's text, so a
    // typed 1 steps to 2.
    const Step steps[] = {
        {"up arrow", [&] { TapArrow(upDown, true); }, {"UDN_DELTAPOS 2+1", "WM_VSCROLL 4 3", "WM_VSCROLL 8 3"}, u"3"},
        {"up arrow wraps", [&] { TapArrow(upDown, true); }, {"UDN_DELTAPOS 3+1", "WM_VSCROLL 4 0", "WM_VSCROLL 8 0"}, u"0"},
        {"down key in the buddy wraps back", [&] { Key(VK_DOWN); },
         {"UDN_DELTAPOS 0-1", "WM_VSCROLL 4 3", "WM_VSCROLL 8 3"}, u"3"},
        {"typed number is read back", [&] { SetWindowTextW(buddy, u"1"); Key(VK_UP); },
         {"UDN_DELTAPOS 1+1", "WM_VSCROLL 4 2", "WM_VSCROLL 8 2"}, u"2"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Take(), step.expected) << step.what;
        EXPECT_EQ(Text(buddy), step.shown) << step.what;
    }
    // A parent that refuses the change keeps the number.
    s_refuseChanging = TRUE;
    // UDN_DELTAPOS is still sent, but the refusing answer stops the scroll messages and leaves 2
    // in the buddy.
    TapArrow(upDown, true);
    EXPECT_EQ(Take(), (Log{"UDN_DELTAPOS 2+1"}));
    EXPECT_EQ(Text(buddy), u"2");
}

TEST_F(UpDownTest, HoldingAnArrowRepeatsAndTheEndStopsWithoutWrap) {
    HWND buddy = MakeBuddy();
    HWND upDown = MakeUpDown(UDS_SETBUDDYINT | UDS_NOTHOUSANDS);
    // Without UDS_AUTOBUDDY the buddy has to be attached by message.
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SendMessageW(upDown, UDM_SETRANGE32, 0, 5);
    SendMessageW(upDown, UDM_SETPOS32, 0, 0);
    POINT at{5, 3};
    ClientToScreen(upDown, &at);
    DeviceStylusDown(at.x, at.y);
    DeviceAdvanceTime(650);  // the first step at once, then one after 500 ms and one at 600 ms
    DeviceRunUntilIdle();
    EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, 0), 3);
    DeviceAdvanceTime(1000);  // runs into the end of the range and stays there
    DeviceStylusUp(at.x, at.y);
    DeviceRunUntilIdle();
    EXPECT_EQ(Text(buddy), u"5");
    Log log = Take();
    // Five UDN_DELTAPOS match the five steps from 0 to 5. Without UDS_WRAP, the repeats that keep
    // coming at the end of the range send none.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("UDN_DELTAPOS", 0) == 0; }), 5);
}

TEST_F(UpDownTest, RangesPositionsAndBadBuddyText) {
    HWND upDown = MakeUpDown(0);
    // The platform's default range runs from 100 to 0.
    EXPECT_EQ(SendMessageW(upDown, UDM_GETRANGE, 0, 0), MAKELPARAM(0, 100));
    SendMessageW(upDown, UDM_SETRANGE32, WPARAM(-50000), 50000);
    int low = 0, high = 0;
    SendMessageW(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, -50000);
    EXPECT_EQ(high, 50000);
    EXPECT_EQ(SendMessageW(upDown, UDM_SETPOS32, 0, 70000), 0);  // the previous position
    EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, 0), 50000);  // clamped
    SendMessageW(upDown, UDM_GETRANGE32, 0, 0);                  // null pointers are ignored
    HWND buddy = MakeBuddy();
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    // UDS_SETBUDDYINT is added after creation and without UDS_NOTHOUSANDS, so -12345 is written
    // with a thousands separator.
    SetWindowLongW(upDown, GWL_STYLE, GetWindowLongW(upDown, GWL_STYLE) | UDS_SETBUDDYINT);
    SendMessageW(upDown, UDM_SETPOS32, 0, -12345);
    EXPECT_EQ(Text(buddy), u"-12,345");
    SetWindowTextW(buddy, u"12a");
    BOOL error = FALSE;
    // 12a does not parse as a number, so UDM_GETPOS32 sets the error flag, and UDM_GETPOS reports
    // the same failure as a nonzero high word.
    SendMessageW(upDown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(HIWORD(SendMessageW(upDown, UDM_GETPOS, 0, 0)), 1);
    // Base 7 is refused with 0, while 16 is taken and returns the base it replaces, 10.
    EXPECT_EQ(SendMessageW(upDown, UDM_SETBASE, 7, 0), 0);
    EXPECT_EQ(SendMessageW(upDown, UDM_SETBASE, 16, 0), 10);
}

TEST_F(UpDownTest, AListBoxBuddySpinsThroughItsEntries) {
    HWND list = MakeControl(WC_LISTBOXW, LBS_NOTIFY, 10, 100, 100, 18, 400);
    for (const char16_t* group : {u"General", u"Friends", u"Work"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    // The horizontal up-down is 28 wide, so the tap at x 20 lands in its right half. UDS_AUTOBUDDY
    // takes the list created just before it.
    HWND upDown = MakeUpDown(UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HORZ | UDS_WRAP, 28);
    Take();
    Tap(upDown, 20, 9);  // the right arrow: the next group
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    Key(VK_LEFT);
    Key(VK_LEFT);  // wraps to the last group
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    // The list reports LBN_SETFOCUS first. Each step then sends UDN_DELTAPOS, moves the list's
    // selection, which the list reports with LBN_SELCHANGE, and ends with the WM_HSCROLL pair.
    // Left from 0 wraps to 2.
    EXPECT_EQ(Take(), (Log{"LBN_SETFOCUS 400", "UDN_DELTAPOS 0+1", "LBN_SELCHANGE 400", "WM_HSCROLL 4 1", "WM_HSCROLL 8 1",
                           "UDN_DELTAPOS 1-1", "LBN_SELCHANGE 400", "WM_HSCROLL 4 0", "WM_HSCROLL 8 0",
                           "UDN_DELTAPOS 0-1", "LBN_SELCHANGE 400", "WM_HSCROLL 4 2", "WM_HSCROLL 8 2"}));
    s_refuseChanging = TRUE;  // the host answers TRUE to UDN_DELTAPOS too
    Key(VK_RIGHT);
    // Right from 2 would wrap to 0, but the refusal keeps 2.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
}

}  // namespace
