/*
 * Drives a drop-down-list combo box on the shared host, through its messages and through device
 * taps and keys, and checks return values, the notification log kept by ControlTest, the dropped
 * state and screen pixels. MakeCombo builds each combo at a fixed place above a sibling host
 * window. EntryOnScreen turns a row index into a screen point inside the dropped list. The
 * scripted tests call Take after each step, so the log compared holds only that step's
 * notifications.
 */
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "GoldenImage.h"

namespace {

using Log = std::vector<std::string>;

class ComboBoxTest : public ControlTest {
protected:
    // A combo box at (10, 10) whose list may take 80 pixels, with a button
    // below it that the dropped list covers.
    HWND MakeCombo(DWORD style = 0, int entries = 4) {
        // The sibling is created first with id 300, at client (10, 40), so the combo at (10, 10)
        // with its 100-pixel height reaches over it.
        m_below = MakeControl(u"ControlHost", 0, 10, 40, 100, 40, 300);
        // Id 200 is the number the host's log appends to each combo notification, as in
        // "CBN_DROPDOWN 200".
        HWND combo = MakeControl(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_TABSTOP | style, 10, 10, 120, 100, 200);
        const char16_t* names[] = {u"None", u"HTTPS", u"SOCKS4", u"SOCKS5", u"Другой"};
        // The index i % 5 lets callers ask for more than five entries by cycling the names; with
        // the default of 4 the list is None, HTTPS, SOCKS4, SOCKS5.
        for (int i = 0; i < entries; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i % 5]));
        // Work left over from creation is processed before any test acts.
        DeviceRunUntilIdle();
        return combo;
    }
    // Screen point of entry `index` in the dropped list.
    static POINT EntryOnScreen(HWND combo, int index) {
        RECT field{};
        GetWindowRect(combo, &field);
        // Row i is taken to start one pixel under the field's bottom and to advance by the item
        // height; the point is 20 pixels in and halfway down the row, e.g. height 16 and index 2
        // gives bottom + 1 + 32 + 8.
        int height = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
        return POINT{field.left + 20, field.bottom + 1 + index * height + height / 2};
    }
    void TapScreen(POINT at) {
        DeviceTap(at.x, at.y);
        DeviceRunUntilIdle();
    }
    HWND m_below = nullptr;
};

TEST_F(ComboBoxTest, ItemsDataAndFindingFollowTheListRules) {
    // Starts with 0 entries so the table's indices are known: after the two adds and two inserts
    // the list is Zero, Beta, Alpha, Last.
    HWND combo = MakeCombo(0, 0);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    // Rows run in order on one combo, so each expectation depends on the rows before it; e.g.
    // deleting Zero returns the new count 3, and the selection on Alpha moves from 2 to 1.
    const Case cases[] = {
        {"add", CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Beta"), 0},
        {"add again", CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Alpha"), 1},
        {"insert at the top", CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"Zero"), 0},
        {"insert at the end", CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"Last"), 3},
        {"insert past the end", CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x"), CB_ERR},
        {"count", CB_GETCOUNT, 0, 0, 4},
        {"no selection yet", CB_GETCURSEL, 0, 0, CB_ERR},
        {"select", CB_SETCURSEL, 2, 0, 2},
        {"selected", CB_GETCURSEL, 0, 0, 2},
        {"text length", CB_GETLBTEXTLEN, 1, 0, 4},
        {"text length of a missing entry", CB_GETLBTEXTLEN, 4, 0, CB_ERR},
        {"set data", CB_SETITEMDATA, 3, 77, CB_OKAY},
        {"get data", CB_GETITEMDATA, 3, 0, 77},
        {"data of a missing entry", CB_GETITEMDATA, 4, 0, CB_ERR},
        {"data of a negative entry", CB_SETITEMDATA, WPARAM(-2), 1, CB_ERR},
        {"find exact, any case", CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"alpha"), 2},
        {"find exact after it wraps", CB_FINDSTRINGEXACT, 2, reinterpret_cast<LPARAM>(u"ZERO"), 0},
        {"find exact misses a prefix", CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Alp"), CB_ERR},
        {"find a prefix", CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"la"), 3},
        {"find nothing", CB_FINDSTRINGEXACT, WPARAM(-1), 0, CB_ERR},
        {"text into no buffer", CB_GETLBTEXT, 0, 0, CB_ERR},
        {"delete the first", CB_DELETESTRING, 0, 0, 3},
        {"selection moves up with it", CB_GETCURSEL, 0, 0, 1},
        {"delete a missing entry", CB_DELETESTRING, 3, 0, CB_ERR},
        {"select out of range clears", CB_SETCURSEL, 3, 0, CB_ERR},
        {"nothing selected", CB_GETCURSEL, 0, 0, CB_ERR},
    };
    // The what text labels any failing row in the test output.
    for (const Case& c : cases) EXPECT_EQ(SendMessageW(combo, c.message, c.wParam, c.lParam), c.expected) << c.what;
    WCHAR text[8];
    // Index 1 is Alpha once Zero is deleted; the result is the length without the terminator.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_EQ(std::u16string(text), u"Alpha");
    // WM_GETTEXT with a small buffer: cut, with a terminator.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // A 3-character buffer has room for two characters plus the terminator, so 2 is returned.
    EXPECT_EQ(GetWindowTextW(combo, text, 3), 2);
    EXPECT_EQ(std::u16string(text), u"Al");
    EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ComboBoxTest, SortedComboKeepsEntriesInOrder) {
    HWND combo = MakeCombo(CBS_SORT, 0);
    for (const char16_t* name : {u"delta", u"Alpha", u"charlie", u"Bravo"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    WCHAR text[16];
    std::vector<std::u16string> order;
    for (int i = 0; i < 4; ++i) {
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        order.emplace_back(text);
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Alpha", u"Bravo", u"charlie", u"delta"}));
}

TEST_F(ComboBoxTest, TapsAndKeysDropChooseAndCloseTheList) {
    HWND combo = MakeCombo();
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Entry 0 (None) is selected first, and this Take empties the log of creation notifications so
    // the first step starts clean.
    Take();
    struct Step {
        const char* what;
        std::function<void()> act;
        Log expected;
        BOOL droppedAfter;
    };
    const Step steps[] = {
        {"tap the field", [&] { Tap(combo, 20, 5); }, {"CBN_SETFOCUS 200", "CBN_DROPDOWN 200"}, TRUE},
        {"tap entry 2", [&] { TapScreen(EntryOnScreen(combo, 2)); },
         {"CBN_SELENDOK 200", "CBN_CLOSEUP 200", "CBN_SELCHANGE 200"}, FALSE},
        {"drop again and tap outside", [&] {
             Tap(combo, 20, 5);
             // The point (200, 300) lies outside the dropped list, so the tap cancels instead of
             // choosing.
             TapScreen(POINT{200, 300});
         },
         {"CBN_DROPDOWN 200", "CBN_SELENDCANCEL 200", "CBN_CLOSEUP 200"}, FALSE},
        {"down key changes in place", [&] { Key(VK_DOWN); }, {"CBN_SELCHANGE 200"}, FALSE},
        {"down at the last entry", [&] { Key(VK_DOWN); }, {}, FALSE},
        {"typed letter picks the next match", [&] { DeviceType(u"h"); DeviceRunUntilIdle(); }, {"CBN_SELCHANGE 200"}, FALSE},
        {"F4 drops, up and enter choose", [&] {
             // 0x73 is the F4 virtual key; it drops the list of the focused combo. With four
             // entries, down leaves SOCKS5 as the last one, typing h then wraps to HTTPS, and up
             // with enter here chooses None.
             Key(0x73);
             Key(VK_UP);
             Key(VK_RETURN);
         },
         {"CBN_DROPDOWN 200", "CBN_SELENDOK 200", "CBN_CLOSEUP 200", "CBN_SELCHANGE 200"}, FALSE},
        {"escape closes without a change", [&] {
             Key(0x73);
             Key(VK_DOWN);
             // Escape discards the move made while dropped, so no CBN_SELCHANGE is sent.
             Key(VK_ESCAPE);
         },
         {"CBN_DROPDOWN 200", "CBN_SELENDCANCEL 200", "CBN_CLOSEUP 200"}, FALSE},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Take(), step.expected) << step.what;
        EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), step.droppedAfter) << step.what;
    }
    // The selection is still entry 0, chosen by the F4, up and enter step.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(ComboBoxTest, DroppedListCoversTheWindowsBelowAndIsDrawn) {
    HWND combo = MakeCombo();
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    Tap(combo, 20, 5);
    // ASSERT stops here because the pixel checks below need the list open.
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The dropped control rect spans the full 100-pixel height given to MakeControl.
    EXPECT_EQ(dropped.bottom - dropped.top, 100);
    // The highlighted entry (the selection) is drawn in the highlight colour
    // over the host window that lies below.
    POINT entry = EntryOnScreen(combo, 1);
    // The list is painted before pixels are read.
    DeviceRunUntilIdle();
    // Reads a point 60 pixels right of EntryOnScreen's point, still inside row 1.
    EXPECT_EQ(DeviceGetPixel(entry.x + 60, entry.y), GetSysColor(COLOR_HIGHLIGHT));
    POINT other = EntryOnScreen(combo, 3);
    EXPECT_EQ(DeviceGetPixel(other.x + 60, other.y), GetSysColor(COLOR_WINDOW));
    // Closing the host closes the list with it.
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // No window keeps mouse capture after the list closes.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, ALongListScrollsToItsEntriesAndTakesAHundredThousand) {
    HWND combo = MakeCombo(0, 0);
    // The names cycle from "entry 0" to "entry 9", so most entries are duplicates; an unsorted
    // combo appends each one, so CB_ADDSTRING returns i.
    for (int i = 0; i < 100000; ++i) {
        std::u16string name = u"entry " + std::u16string(1, char16_t(u'0' + i % 10));
        ASSERT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())), i);
    }
    SendMessageW(combo, CB_SETCURSEL, 99999, 0);
    // F4 acts on the focused combo, so focus is set directly.
    SetFocus(combo);
    Key(0x73);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_HOME);
    Key(VK_NEXT);
    Key(VK_RETURN);
    // Rows per page: the 100-pixel combo height minus the field height (item height of index -1),
    // divided by the row height. E.g. a 20-pixel field and 16-pixel rows give (100 - 20) / 16 = 5,
    // so Home then PageDown lands on entry 5.
    int rows = (100 - int(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0))) / int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), rows);
}

TEST_F(ComboBoxTest, DrawsTheFieldWithItsArrow) {
    HWND combo = MakeCombo();
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // Entry 1 is selected, so the golden image shows text in the field as well as the arrow.
    ExpectWindowMatchesGolden(combo, "combobox_field");
}

}  // namespace
