// The image picker: grid geometry, keys, taps, scrolling, and the menu-bar
// stack.
#include <memory>

#include "UiTestSupport.h"
#include "controls/CImageList.h"
#include "controls/CMenuStack.h"

namespace {

// Counts kImageListPicked notifications seen by the parent. SetUp resets it, so each test counts
// only its own picks.
int s_picked = 0;

// Counts pick notifications and leaves every message to the default procedure. The picker's parent
// needs no other handling.
LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kImageListPicked) ++s_picked;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Each test builds its own picker inside a visible parent window by calling Make. TearDown
// destroys the picker and then the parent.
class ImageList : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // This is reset before any picker exists, so notifications from an earlier test cannot
        // change the counts asserted here.
        s_picked = 0;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Parent;
        windowClass.lpszClassName = u"ImageListTestParent";
        // The return value is ignored, so registering the same class again in a later test does
        // not stop SetUp.
        RegisterClassW(&windowClass);
        m_parent = CreateWindowExW(0, u"ImageListTestParent", u"Picker", WS_VISIBLE, 0, 26, 240, 268, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The picker is destroyed first, while its parent window still exists; the parent goes
        // after it.
        m_list.reset();
        DestroyWindow(m_parent);
        DeviceTest::TearDown();
    }
    // A picker whose client area is `width` x `height`, holding `count`
    // 20 x 20 smilies with aliases "0", "1", ...
    void Make(int width, int height, int count) {
        m_list = std::make_unique<CImageList>();
        // The window is widened by the vertical scroll bar's width so that its client area is
        // exactly `width` once the bar takes its share. For example, Make(100, ...) creates a
        // window 100 plus bar pixels wide with a 100-pixel client area, and the next assertion
        // checks this.
        int bar = GetSystemMetrics(SM_CXVSCROLL);
        ASSERT_EQ(m_list->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width + bar, height}, m_parent, 111), 1);
        RECT client;
        GetClientRect(m_list->GetHWND(), &client);
        ASSERT_EQ(client.right, width);
        // Each alias is the single unit u'0' + i, so entry 3 has alias "3". This lets the tap test
        // identify entries by alias.
        for (int i = 0; i < count; ++i)
            m_list->AddImage(CString(ShippedGif("Smilies/Animated/ab.gif").c_str()),
                             CString(std::u16string(1, char16_t(u'0' + i)).c_str()));
        // Layout and painting finish before the test reads geometry or pixels.
        DeviceRunUntilIdle();
    }
    // DeviceTap takes screen coordinates, so the client point in the picker is converted first.
    void TapCell(int x, int y) {
        POINT p{x, y};
        ClientToScreen(m_list->GetHWND(), &p);
        DeviceTap(p.x, p.y);
        DeviceRunUntilIdle();
    }
    void Key(UINT key) {
        DeviceKey(key);
        DeviceRunUntilIdle();
    }

    HWND m_parent = nullptr;
    std::unique_ptr<CImageList> m_list;
};

}  // namespace

TEST_F(ImageList, GridOfTenAndEleven) {
    Make(100, 50, 10);
    CImageList::Grid grid = m_list->GetGrid();
    // The 100-pixel client width over 20-pixel pictures gives 5 columns of 20. The 50-pixel height
    // shows 2 rows, each 50 / 2 = 25 tall.
    EXPECT_EQ(grid.columns, 5);
    EXPECT_EQ(grid.cellWidth, 20);
    EXPECT_EQ(grid.visibleRows, 2);
    EXPECT_EQ(grid.cellHeight, 25);
    EXPECT_EQ(grid.rows, 2);
    // Ten entries fill exactly 2 rows, and both are visible, so there is nothing to scroll.
    EXPECT_EQ(m_list->GetScrollMaximum(), 0);

    m_list->AddImage(CString(ShippedGif("Smilies/Animated/ac.gif").c_str()), CString(u"X"));
    EXPECT_EQ(m_list->GetGrid().rows, 3);
    // The eleventh entry opens a third row. With 2 rows visible, the scroll maximum becomes 3 - 2
    // = 1.
    EXPECT_EQ(m_list->GetScrollMaximum(), 1);

    // Down from 7 goes to the last entry, not beyond; the view follows.
    m_list->SetFocus();
    m_list->SetCurrentItemIndex(7);
    // From 7 (row 1, column 2), down would land on 12, past the last entry 10. The picker clamps
    // to 10 and scrolls one row so that row 2 shows.
    Key(VK_DOWN);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 10);
    EXPECT_EQ(m_list->GetScrollPosition(), 1);
    Key(VK_DOWN);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 10);
    Key(VK_RIGHT);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 10);
    Key(VK_UP);
    // Up from 10 (row 2, column 0) goes to 5, directly above it.
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 5);
    Key(VK_LEFT);
    // Left from 5, the first cell of row 1, goes to 4, the last cell of row 0.
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 4);
    Key(VK_UP);
    // Entry 4 is already in the top row, so up clamps to entry 0 and the view returns to the top.
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 0);
    EXPECT_EQ(m_list->GetScrollPosition(), 0);
    Key(VK_LEFT);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 0);
    // Moving the selection with keys notifies nothing. Return is the key that picks.
    EXPECT_EQ(s_picked, 0);
    Key(VK_RETURN);
    EXPECT_EQ(s_picked, 1);
}

TEST_F(ImageList, TapsPickCellsAndNothingElse) {
    Make(104, 50, 7);  // 5 columns of 20 pixels and a 4-pixel strip after them
    // The point (65, 5) lies in column 65 / 20 = 3 of row 0, which is entry 3.
    TapCell(3 * 20 + 5, 5);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 3);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(m_list->GetCurrentItemAlias())), u"3");
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(m_list->GetCurrentItemFileName())),
              ShippedGif("Smilies/Animated/ab.gif"));
    EXPECT_EQ(s_picked, 1);

    // x = 102 is past 5 * 20 = 100, inside the strip, so the tap picks nothing.
    TapCell(102, 5);       // right of the last column
    // The point (65, 30) falls in row 1, column 3, which is entry 8. Only entries 0 to 6 exist, so
    // the tap is ignored.
    TapCell(3 * 20 + 5, 30);  // the empty cell after the last entry
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 3);
    EXPECT_EQ(s_picked, 1);

    // The point (25, 30) is in column 1 of row 1: 5 + 1 = 6.
    TapCell(25, 30);  // entry 6
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 6);
    EXPECT_EQ(s_picked, 2);

    // The current cell carries the frame.
    POINT corner{20, 25};
    // The point (20, 25) is the top-left corner of entry 6's cell (column 1, row 1).
    ClientToScreen(m_list->GetHWND(), &corner);
    EXPECT_EQ(DeviceGetPixel(corner.x, corner.y), COLORREF(0xFF8080));
}

TEST_F(ImageList, EmptyNarrowAndBadInput) {
    Make(100, 50, 0);
    // With no entries the grid reports 0 columns, even though the width would hold 5.
    EXPECT_EQ(m_list->GetGrid().columns, 0);
    m_list->AddImage(CString(CorpusGif("truncated_first").c_str()), CString(u"bad"));
    m_list->AddImage(CString(u"\\no\\such\\file.gif"), CString(u"none"));
    // Neither the unreadable GIF nor the missing file adds an entry.
    EXPECT_EQ(m_list->GetImagesCount(), 0);
    m_list->SetFocus();
    Key(VK_DOWN);
    Key(VK_RETURN);
    TapCell(10, 10);
    // With no entries, keys, Return and a tap all leave the pick count at 0.
    EXPECT_EQ(s_picked, 0);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(m_list->GetCurrentItemAlias())), u"");

    // A window narrower and lower than the pictures: one column, one row.
    m_list.reset();
    // The pictures are wider than 15 pixels, yet the grid keeps one column as wide as the client
    // area. A 12-pixel height shows one row, so 3 entries give 3 rows and a scroll maximum of 3 -
    // 1 = 2.
    Make(15, 12, 3);
    CImageList::Grid grid = m_list->GetGrid();
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.cellWidth, 15);
    EXPECT_EQ(grid.visibleRows, 1);
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(m_list->GetScrollMaximum(), 2);
    TapCell(5, 5);
    EXPECT_EQ(s_picked, 1);
    m_list->SetFocus();
    // In a single column, down moves to the next entry, and the view scrolls a row because only
    // one row shows.
    Key(VK_DOWN);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 1);
    EXPECT_EQ(m_list->GetScrollPosition(), 1);

    // Clear empties the picker and sets the current index back to 0.
    m_list->Clear();
    EXPECT_EQ(m_list->GetImagesCount(), 0);
    EXPECT_EQ(m_list->GetCurrentItemIndex(), 0);
}

TEST_F(ImageList, ScrollBarMovesByRows) {
    // 23 entries in 5 columns need 5 rows. With 2 visible, the scroll maximum is 3. Lines move by
    // 1 and pages by 2, clamped to 0..3: 0→1, 1→3, 3 stays 3, 3→2, top 0, bottom 3, 3→1, 1→0.
    Make(100, 50, 23);  // 5 rows, 2 visible
    HWND list = m_list->GetHWND();
    struct Step {
        WORD request;
        int expected;
    };
    for (Step step : {Step{SB_LINEDOWN, 1}, Step{SB_PAGEDOWN, 3}, Step{SB_PAGEDOWN, 3}, Step{SB_LINEUP, 2},
                      Step{SB_TOP, 0}, Step{SB_BOTTOM, 3}, Step{SB_PAGEUP, 1}, Step{SB_PAGEUP, 0}}) {
        // The request goes in the low word. The high word carries a thumb position, which only the
        // SB_THUMBPOSITION call below sets.
        SendMessageW(list, WM_VSCROLL, MAKEWPARAM(step.request, 0), 0);
        // The request code is streamed so that a failure names the step.
        EXPECT_EQ(m_list->GetScrollPosition(), step.expected) << step.request;
    }
    SendMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
    EXPECT_EQ(m_list->GetScrollPosition(), 2);
}

TEST_F(ImageList, MenuStackShowsOnlyTheTopBar) {
    // These windows lack WS_VISIBLE, so any visibility seen later comes from the stack.
    HWND a = CreateWindowExW(0, u"ImageListTestParent", u"a", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, u"ImageListTestParent", u"b", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND c = CreateWindowExW(0, u"ImageListTestParent", u"c", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // After Init the stack holds nothing, so Pop returns nullptr.
    CMenuStack::Init(nullptr, m_parent);
    EXPECT_EQ(CMenuStack::Pop(), nullptr);
    CMenuStack::Push(a);
    // Pushing b shows it and hides a, the bar below it.
    CMenuStack::Push(b);
    EXPECT_TRUE(IsWindowVisible(b));
    EXPECT_FALSE(IsWindowVisible(a));
    EXPECT_EQ(CMenuStack::Pop(), b);
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_TRUE(IsWindowVisible(a));
    // PopPush removes a without hiding it, then pushes and shows c.
    EXPECT_EQ(CMenuStack::PopPush(c), a);
    EXPECT_TRUE(IsWindowVisible(a));  // popped without hiding
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(CMenuStack::Pop(), c);
    EXPECT_EQ(CMenuStack::Pop(), nullptr);
    // On an empty stack PopPush returns nullptr but still pushes a, which the next Pop returns.
    EXPECT_EQ(CMenuStack::PopPush(a), nullptr);
    EXPECT_EQ(CMenuStack::Pop(), a);
    for (HWND w : {a, b, c}) DestroyWindow(w);
}
