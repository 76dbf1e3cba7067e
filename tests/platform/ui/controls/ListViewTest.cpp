/*
 * Exercises the platform's report-style list view and scroll bar thumbs through messages, stylus
 * input and keys. It checks return values for good and bad arguments, the order of the
 * notifications the parent logs, owner drawing, scrolling through very long lists, and drawn
 * output against reference images. Most tests build a two-column list whose rows carry 1000 plus
 * their index as data, then work on it in steps, each seeing the state the one before left. The
 * log is emptied before each checked step so only that step's entries are compared.
 * ScrollThumbTest registers its own window class to watch WM_VSCROLL directly, and drags the thumb
 * of a long list.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "GoldenImage.h"

namespace {

using Log = std::vector<std::string>;

class ListViewTest : public ControlTest {
protected:
    // Rows are named row A, row B and so on, wrapping after Z, with data 1000 + index, so row 1
    // has data 1001. The columns are Name, 100 wide, and Value, 80 wide.
    HWND MakeList(DWORD style, int rows, int height = 100) {
        HWND list = MakeControl(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | style, 0, 0, 200, height);
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        column.pszText = const_cast<LPWSTR>(u"Value");
        column.cx = 80;
        SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < rows; ++i) Insert(list, i, u"row " + std::u16string(1, char16_t(u'A' + i % 26)), 1000 + i);
        return list;
    }
    // Returns the index the list gave the new row, or -1 when the insertion is refused.
    static int Insert(HWND list, int at, const std::u16string& text, LPARAM param) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text.c_str());
        item.lParam = param;
        return int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // LVM_GETITEMRECT takes the wanted part in rect.left on input, here LVIR_BOUNDS. RowHeight
    // measures row 0, so the list needs at least one row.
    static int RowHeight(HWND list) {
        RECT rect{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
        return int(rect.bottom - rect.top);
    }
    static int RowTop(HWND list, int row) {
        RECT rect{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&rect));
        return int(rect.top);
    }
};

TEST_F(ListViewTest, ItemsColumnsAndTextsRoundTrip) {
    HWND list = MakeList(0, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    // Sub-item text, set and read back; a short buffer is cut with a terminator.
    LVITEMW item{};
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(u"Привет");
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&item)));
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    item.pszText = buffer;
    item.cchTextMax = 4;
    // With cchTextMax 4, three characters fit before the terminator, and the count copied, 3, is
    // returned.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&item)), 3);
    EXPECT_EQ(std::u16string(buffer), u"При");
    // Insertion past the end appends; the row's data comes back with LVM_GETITEMW.
    EXPECT_EQ(Insert(list, 99, u"last", 7), 3);
    EXPECT_EQ(Insert(list, 0, u"first", 8), 0);
    LVITEMW get{};
    get.mask = LVIF_PARAM | LVIF_TEXT;
    get.iItem = 4;
    WCHAR text[16];
    get.pszText = text;
    get.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 7);
    EXPECT_EQ(std::u16string(text), u"last");
    // Columns.
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::u16string(text), u"Value");
    EXPECT_EQ(column.cx, 80);
    EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(150, 0)));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);
    // Finding by data and by text.
    LVFINDINFOW find{LVFI_PARAM, nullptr, 1001, {}, 0};
    // Row 1 (data 1001) moved to 2 when first was inserted at 0. A start of -1 searches from the
    // beginning.
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 2);
    find = LVFINDINFOW{LVFI_STRING, u"LAST", 0, {}, 0};
    // LVFI_STRING matches LAST to last without regard to case.
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 4);
    // Deleting row 0 leaves 4 of the 5 rows.
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
}

TEST_F(ListViewTest, BadArgumentsGiveTheFailureValues) {
    HWND list = MakeList(0, 2);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    WCHAR text[8] = {u'z'};
    item.pszText = text;
    item.cchTextMax = 8;
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    LVITEMW subItem{};
    subItem.iSubItem = 1;
    subItem.mask = LVIF_TEXT;
    LVITEMW outOfRange = item;
    outOfRange.iItem = 5;
    LVITEMW negative = item;
    negative.iItem = -3;
    // With two rows, indexes 2, 5, 9 and 40 are all out of range. LVM_INSERTITEMW inserts rows, so
    // a structure naming sub-item 1 is refused. LVM_GETNEXTITEM gives -1 both when no row is
    // selected and when asked for the row after the last.
    const Case cases[] = {
        {"get item past the end", LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&outOfRange), FALSE},
        {"get negative item", LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&negative), FALSE},
        {"get item without a structure", LVM_GETITEMW, 0, 0, FALSE},
        {"insert without a structure", LVM_INSERTITEMW, 0, 0, -1},
        {"insert a sub-item", LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&subItem), -1},
        {"set text of a missing row", LVM_SETITEMTEXTW, 9, reinterpret_cast<LPARAM>(&item), FALSE},
        {"state of a missing row", LVM_SETITEMSTATE, 9, reinterpret_cast<LPARAM>(&item), FALSE},
        {"delete a missing row", LVM_DELETEITEM, 2, 0, FALSE},
        {"delete a negative row", LVM_DELETEITEM, WPARAM(-1), 0, FALSE},
        {"missing column", LVM_GETCOLUMNW, 7, reinterpret_cast<LPARAM>(&item), FALSE},
        {"width of a missing column", LVM_SETCOLUMNWIDTH, 7, 50, FALSE},
        {"rectangle of a missing row", LVM_GETITEMRECT, 2, 0, FALSE},
        {"ensure a missing row visible", LVM_ENSUREVISIBLE, 40, 0, FALSE},
        {"next selected of none", LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED, -1},
        {"next after the last", LVM_GETNEXTITEM, 1, LVNI_ALL, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SendMessageW(list, c.message, c.wParam, c.lParam), c.expected) << c.what;
    // Text of a missing row: an empty, terminated text.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 9, reinterpret_cast<LPARAM>(&item)), 0);
    EXPECT_EQ(text[0], 0);
    // A zero-sized buffer is left alone.
    text[0] = u'q';
    item.cchTextMax = 0;
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    EXPECT_EQ(text[0], u'q');
}

TEST_F(ListViewTest, TapsAndKeysSendTheirNotificationsInOrder) {
    HWND list = MakeList(0, 3);
    // One-click activation makes a single tap or Enter send LVN_ITEMACTIVATE.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT);
    DeviceRunUntilIdle();
    Take();
    int h = RowHeight(list);
    struct Step {
        const char* what;
        std::function<void()> act;
        Log expected;
    };
    // Log entries read row, old state and new state: 3 is selected and focused, 1 is focused only,
    // 0 is neither. Keys report LVN_KEYDOWN with the key code first (40 down, 13 enter, 36 home).
    // Moving the selection reports the leaving row before the arriving one. A tap on the empty
    // space below the three rows clears the selection but keeps focus on row 0, and NM_CLICK
    // carries -1.
    const Step steps[] = {
        {"tap row 1", [&] { Tap(list, 20, RowTop(list, 1) + h / 2); },
         {"NM_SETFOCUS", "LVN_ITEMCHANGING 1 0>3", "LVN_ITEMCHANGED 1 0>3", "NM_CLICK 1", "LVN_ITEMACTIVATE 1"}},
        {"down", [&] { Key(VK_DOWN); },
         {"LVN_KEYDOWN 40", "LVN_ITEMCHANGING 1 3>0", "LVN_ITEMCHANGED 1 3>0", "LVN_ITEMCHANGING 2 0>3",
          "LVN_ITEMCHANGED 2 0>3"}},
        {"down at the end", [&] { Key(VK_DOWN); }, {"LVN_KEYDOWN 40"}},
        {"enter", [&] { Key(VK_RETURN); }, {"LVN_KEYDOWN 13", "NM_RETURN", "LVN_ITEMACTIVATE 2"}},
        {"home", [&] { Key(VK_HOME); },
         {"LVN_KEYDOWN 36", "LVN_ITEMCHANGING 2 3>0", "LVN_ITEMCHANGED 2 3>0", "LVN_ITEMCHANGING 0 0>3",
          "LVN_ITEMCHANGED 0 0>3"}},
        {"tap below the rows", [&] { Tap(list, 20, RowTop(list, 2) + h + 5); },
         {"LVN_ITEMCHANGING 0 3>1", "LVN_ITEMCHANGED 0 3>1", "NM_CLICK -1"}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Take(), step.expected) << step.what;
    }
    // The last tap left row 0 focused but nothing selected.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), -1);
}

TEST_F(ListViewTest, AParentCanRefuseAChangeAndTwoTapsActivateWithoutOneTapActivation) {
    HWND list = MakeList(0, 3);
    DeviceRunUntilIdle();
    Take();
    s_refuseChanging = TRUE;
    Tap(list, 20, RowTop(list, 0) + 2);
    // With the change refused there is no LVN_ITEMCHANGED and nothing becomes selected, but
    // NM_CLICK is still sent. Without LVS_EX_ONECLICKACTIVATE the single tap does not activate.
    EXPECT_EQ(Take(), (Log{"NM_SETFOCUS", "LVN_ITEMCHANGING 0 0>3", "NM_CLICK 0"}));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    s_refuseChanging = FALSE;
    DeviceAdvanceTime(1000);  // long enough after the last tap for the next two to be a double tap
    Tap(list, 20, RowTop(list, 0) + 2);
    Tap(list, 20, RowTop(list, 0) + 2);
    // The pair of taps selects and clicks, then adds NM_DBLCLK and activates row 0.
    EXPECT_EQ(Take(), (Log{"LVN_ITEMCHANGING 0 0>3", "LVN_ITEMCHANGED 0 0>3", "NM_CLICK 0", "NM_DBLCLK 0",
                           "LVN_ITEMACTIVATE 0"}));
}

TEST_F(ListViewTest, SettingStatesKeepsOneSelectionAndOneFocus) {
    HWND list = MakeList(0, 4);
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)));
    // The list is single-selection, so making row 3 selected and focused takes both states away
    // from row 1.
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 3);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), 0);
    // -1 clears the state of every row.
    state.state = 0;
    state.stateMask = LVIS_SELECTED;
    // stateMask limits the change to LVIS_SELECTED, which is why row 3 keeps its focus.
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 3);
    Take();
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    // LVN_DELETEALLITEMS comes first, then one LVN_DELETEITEM per row in index order. With the
    // rows gone, no row has focus.
    EXPECT_EQ(Take(), (Log{"LVN_DELETEALLITEMS", "LVN_DELETEITEM 0", "LVN_DELETEITEM 1", "LVN_DELETEITEM 2",
                           "LVN_DELETEITEM 3"}));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), -1);
}

TEST_F(ListViewTest, OwnerDrawnRowsAreMeasuredOnceAndOnlyVisibleRowsDrawn) {
    s_measuredHeight = 20;
    HWND list = MakeList(LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, 50, 100);
    DeviceRunUntilIdle();
    Log log = Take();
    // The fixed owner-drawn rows are measured once, not per row, and take the 20 set in
    // s_measuredHeight.
    EXPECT_EQ(std::count(log.begin(), log.end(), "WM_MEASUREITEM 102"), 1);
    EXPECT_EQ(RowHeight(list), 20);
    // With no header, 100 / 20 = 5 rows fit on a page.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 5);
    // The first paint draws rows 0 to 4 (row 5 would start at the bottom edge).
    EXPECT_EQ(s_drawn, (std::vector<UINT>{0, 1, 2, 3, 4}));
    s_drawn.clear();
    // Select row 7 by key: the list scrolls so that it shows at the bottom.
    SetFocus(list);
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Row 6 is made selected and focused so the down key moves to 7. With 5 rows a page, row 7
    // sits at the bottom when the top is 7 - 5 + 1 = 3.
    SendMessageW(list, LVM_SETITEMSTATE, 6, reinterpret_cast<LPARAM>(&state));
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 7);
    // Selected rows are drawn blue by the host.
    POINT at{10, RowTop(list, 7) + 10};
    ClientToScreen(list, &at);
    EXPECT_EQ(DeviceGetPixel(at.x, at.y), RGB(0, 0, 255));
}

TEST_F(ListViewTest, ScrollsAPageAtATimeThroughALongList) {
    HWND list = MakeControl(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, 0, 0, 200, 100);
    // With redraw off the list is not painted after each of the 100000 insertions. Turning it back
    // on and running until idle lets it lay out once.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 100000; ++i) Insert(list, i, u"r", i);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    DeviceRunUntilIdle();
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 100000);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    int page = int(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // SB_PAGEDOWN from the top moves by one page of rows, and the scroll position follows the top
    // index, so both equal page.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), page);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), page);
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    // SB_BOTTOM puts the last row at the bottom, so the top is 100000 - page.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 100000 - page);
    EXPECT_TRUE(SendMessageW(list, LVM_ENSUREVISIBLE, 12345, FALSE));
    // From the bottom, making row 12345 visible scrolls up just far enough that it becomes the top
    // row.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 12345);
    // LVM_SCROLL takes a pixel distance, so minus two row heights moves the top up two rows, from
    // 12345 to 12343.
    SendMessageW(list, LVM_SCROLL, 0, -2 * RowHeight(list));
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 12343);
    // Emptied, the list drops its scroll bar.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListViewTest, DrawsHeaderRowsColoursAndSelection) {
    HWND list = MakeList(0, 4, 90);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(0xE0, 0xFF, 0xE0));
    SendMessageW(list, LVM_SETTEXTCOLOR, 0, RGB(0x80, 0x20, 0x20));
    LVITEMW item{};
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(u"42");
    SendMessageW(list, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
    SetFocus(list);
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    // The reference covers the header, gridlines, the colours set above, the 42 in row 1's Value
    // column, and row 1 drawn selected with focus.
    ExpectWindowMatchesGolden(list, "listview_report");
}

}  // namespace

namespace {

class ScrollThumbTest : public ControlTest {
protected:
    // A window with its own scroll bar that writes down each WM_VSCROLL.
    static LRESULT CALLBACK Scrolled(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_VSCROLL) {
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(window, SB_VERT, &info);
            // Each entry holds the code from the low word, the position from the high word and the
            // track position, so drag codes 5 (SB_THUMBTRACK), 4 (SB_THUMBPOSITION) and 8
            // (SB_ENDSCROLL) can be told apart.
            s_log.push_back(std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)) + " track " +
                            std::to_string(info.nTrackPos));
            // Only SB_THUMBPOSITION moves the bar here. Every other code, arrows included, leaves
            // the position where it is.
            if (LOWORD(wParam) == SB_THUMBPOSITION) SetScrollPos(window, SB_VERT, HIWORD(wParam), TRUE);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

TEST_F(ScrollThumbTest, AWindowsOwnScrollBarReportsTheDragInOrder) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Scrolled;
    windowClass.lpszClassName = u"Scrolled";
    RegisterClassW(&windowClass);
    HWND window = MakeControl(u"Scrolled", WS_VSCROLL, 0, 0, 100, 120);
    // Range 0 to 99 with a 10-line page lets the position reach 99 - 10 + 1 = 90, the value the
    // drag far below ends on.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    RECT client{};
    GetClientRect(window, &client);
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    // The scroll bar lies to the right of the client area. The point is half an arrow width into
    // it and two pixels below the up arrow, on the thumb, which starts at the top because the
    // position is 0.
    POINT grab{client.right + arrow / 2, arrow + 2};
    ClientToScreen(window, &grab);
    Take();
    DeviceStylusDown(grab.x, grab.y);
    DeviceStylusMove(grab.x, grab.y);      // no movement: nothing
    DeviceStylusMove(grab.x, grab.y + 1000);  // far below: the last position
    DeviceStylusUp(grab.x, grab.y + 1000);
    DeviceRunUntilIdle();
    // The drag reports SB_THUMBTRACK at 90, then SB_THUMBPOSITION at 90 when the stylus is lifted,
    // then SB_ENDSCROLL with 0 in the position word.
    EXPECT_EQ(Take(), (std::vector<std::string>{"5 90 track 90", "4 90 track 90", "8 0 track 90"}));
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 90);
    // Later taps are ordinary again: the up arrow steps a line.
    POINT up{grab.x, grab.y - arrow};
    DeviceTap(up.x, up.y);
    DeviceRunUntilIdle();
    // One arrow height above the grab point is the up arrow, code 0 (SB_LINEUP). The window does
    // not move for it, and the track position still reads 90.
    EXPECT_EQ(Take(), (std::vector<std::string>{"0 0 track 90"}));
}

// Stylus drags on the thumb of a long list view's scroll bar: the list
// follows the thumb through SB_THUMBTRACK and settles on SB_THUMBPOSITION.
TEST_F(ScrollThumbTest, DraggingTheThumbScrollsTheList) {
    HWND list = MakeControl(WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 200, 200);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 1000; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(u"row");
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    DeviceRunUntilIdle();
    RECT client{};
    GetClientRect(list, &client);
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    int page = int(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // The thumb starts at the top of the track, just below the up arrow.
    POINT grab{client.right + arrow / 2, arrow + 1};
    ClientToScreen(list, &grab);
    // The track is the client height less the two arrows.
    int track = int(client.bottom) - 2 * arrow;
    DeviceStylusDown(grab.x, grab.y);
    DeviceStylusMove(grab.x, grab.y + track / 2);
    DeviceRunUntilIdle();
    int halfway = int(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    // The thumb's top moved half the track; the thumb itself takes part of it.
    int thumb = std::max(arrow / 2, track * page / 1000);
    EXPECT_NEAR(halfway, (track / 2) * (1000 - page) / (track - thumb), 1);
    // The scroll position follows the list's top row during the drag, before the stylus is lifted.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), halfway);
    // Past the end of the track: the last page; lifted there, it stays.
    DeviceStylusMove(grab.x, grab.y + 2 * track);
    DeviceStylusUp(grab.x, grab.y + 2 * track);
    DeviceRunUntilIdle();
    // Moving two track lengths down clamps to the last page, and lifting there keeps it.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 1000 - page);
    // A tap on the track below the thumb still pages (the thumb is at the end now).
    POINT track0{grab.x, grab.y + 5};
    DeviceTap(track0.x, track0.y);
    DeviceRunUntilIdle();
    // The tap five pixels below the grab point lands near the top of the track, above the thumb
    // now at the end. It moves the list up one page, from 1000 - page to 1000 - 2 * page.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 1000 - 2 * page);
}

}  // namespace
