// The rich list view: layout and wrapping (Latin, Cyrillic, pictures),
// scrolling by rows, the current item, painting and animated pictures.
#include <memory>

#include "UiTestSupport.h"
#include "controls/CCharItem.h"
#include "controls/CListView.h"
#include "controls/WordCharacters.h"

namespace {

// Hands every message to the default procedure.
LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

class ListView : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Plain;
        // The parent paints a white background.
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = u"ListViewTestParent";
        RegisterClassW(&windowClass);
        m_parent = CreateWindowExW(0, u"ListViewTestParent", u"List", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                   nullptr, nullptr);
        m_view = std::make_unique<CListView>();
        // The view is a 200 x 120 child at the parent's origin. Create returns 1 on success.
        ASSERT_EQ(m_view->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 120}, m_parent, 12345), 1);
        DeviceRunUntilIdle();
    }
    void TearDown() override {
        m_view.reset();
        DestroyWindow(m_parent);
        DeviceTest::TearDown();
    }
    // The texts of an item's rows, read back from its layout.
    std::vector<std::u16string> Rows(int index) {
        // This call's result is unused; it runs so that the item is laid out before m_rowCounts is
        // read.
        m_view->GetItemHeight(index);
        const CListView::CLVItem& item = m_view->GetData()[size_t(index)];
        std::vector<std::u16string> rows;
        size_t row = 0;
        int inRow = 0;
        rows.emplace_back();
        // Walks the inline items of all elements in order. A new row starts when the current row
        // already holds m_rowCounts[row] items, and pictures appear as '@'. For example, counts
        // {2, 3} over "ab\ncd" give "ab" and "\ncd".
        for (const CListView::CLVItemElement& element : item.m_elements)
            for (CItem* inline_ : element.items) {
                // A row is opened only when another item follows, so no empty trailing row
                // appears.
                if (inRow == item.m_rowCounts[row]) {
                    ++row;
                    inRow = 0;
                    rows.emplace_back();
                }
                if (inline_->GetKind() == ItemKind::Character)
                    rows.back() += static_cast<CCharItem*>(inline_)->GetChar();
                else
                    rows.back() += u'@';
                ++inRow;
            }
        return rows;
    }
    RECT ViewOnScreen() {
        RECT r;
        GetWindowRect(m_view->GetHWND(), &r);
        return r;
    }

    HWND m_parent = nullptr;
    std::unique_ptr<CListView> m_view;
    LOGFONTW m_font = TestFont();
};

// No row may start or end inside a word of `text`'s words.
void ExpectWrappedAtWordEnds(const std::vector<std::u16string>& rows) {
    // Checks each boundary between rows: the last unit of a row and the first of the next must not
    // both be word characters.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        // Each row except the last is asserted non-empty before its back() is read.
        ASSERT_FALSE(rows[i].empty());
        char16_t last = rows[i].back(), first = rows[i + 1].front();
        EXPECT_FALSE(IsWordCharacter(last) && IsWordCharacter(first))
            << "row " << i << " breaks a word: [" << std::string(rows[i].begin(), rows[i].end()) << "]";
    }
}

}  // namespace

TEST_F(ListView, WrapsLatinAndCyrillicAtWordEnds) {
    m_view->AddItem(CString(u"The quick brown fox jumps over the lazy dog again and again"), m_font, 0, 0, 1);
    m_view->AddItem(CString(u"Съешь же ещё этих мягких французских булок, да выпей чаю"), m_font, 0, 0, 1);
    for (int index : {0, 1}) {
        std::vector<std::u16string> rows = Rows(index);
        EXPECT_GE(rows.size(), 2u) << index;
        ExpectWrappedAtWordEnds(rows);
    }
    // The first Cyrillic row keeps its whole first word together with the following space.
    EXPECT_EQ(Rows(1)[0].substr(0, 6), u"Съешь ");
}

TEST_F(ListView, LineFeedLongWordsAndPictures) {
    // A line feed starts a row even with room left; an empty line keeps
    // a line's height.
    m_view->AddItem(CString(u"ab\ncd\n\nef"), m_font, 0, 0, 0);
    std::vector<std::u16string> rows = Rows(0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], u"ab");
    // The line feed item starts the next row, so each later row begins with '\n'.
    EXPECT_EQ(rows[1], u"\ncd");
    EXPECT_EQ(rows[2], u"\n");
    EXPECT_EQ(rows[3], u"\nef");
    const std::vector<int>& heights = m_view->GetItemRowsHeights(0);
    // An empty line is as tall as a text line. The last row adds a 5-pixel gap on top of that.
    EXPECT_EQ(heights[2], heights[0]);
    EXPECT_EQ(heights[3], heights[0] + 5);  // the gap after every item

    // A word wider than the row breaks between characters, never leaving
    // an empty row.
    m_view->AddItem(CString(std::u16string(60, u'w').c_str()), m_font, 0, 0, 0);
    rows = Rows(1);
    EXPECT_GE(rows.size(), 2u);
    for (const std::u16string& row : rows) EXPECT_FALSE(row.empty());

    // Pictures sit inline and a row may break after each.
    CItems items(CString(u"smile "));
    for (int i = 0; i < 12; ++i) {
        auto* picture = new CGIFItem();
        ASSERT_EQ(picture->Load(ShippedGif("Smilies/Animated/ab.gif").c_str()), 1);
        picture->SetText(CString(u":-)"));
        items.push_back(picture);
    }
    m_view->AddItem(items, m_font, 0, 0, 0);
    rows = Rows(2);
    ASSERT_GE(rows.size(), 2u);  // 240 pixels of pictures in a 196-pixel row
    EXPECT_EQ(rows[0].substr(0, 6), u"smile ");
    // After the first row, the only items left are pictures.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], std::u16string(rows[i].size(), u'@'));
    // All 12 pictures are listed among the item's pictures.
    EXPECT_EQ(m_view->GetData()[2].m_pictures.size(), 12u);
}

TEST_F(ListView, EmptyListPaintsOnlyTheBackground) {
    m_view->Redraw();
    EXPECT_EQ(m_view->GetScrollMaximum(), 0);
    EXPECT_EQ(m_view->GetCurrentItem(), -1);
    // With no items there is no current item (-1), and asking for a missing item's height gives
    // -1.
    EXPECT_EQ(m_view->GetItemHeight(0), -1);
    m_view->AddSubItem(3, CString(u"nowhere"), m_font, 0, 1);  // ignored
    RECT client;
    GetClientRect(m_view->GetHWND(), &client);
    POINT origin{0, 0};
    ClientToScreen(m_view->GetHWND(), &origin);
    // The client area is sampled every 17 pixels across and 13 down, 3 pixels in from each edge.
    for (int y = 3; y < client.bottom - 3; y += 13)
        for (int x = 3; x < client.right - 3; x += 17)
            ASSERT_EQ(DeviceGetPixel(origin.x + x, origin.y + y), RGB(255, 255, 255)) << x << "," << y;
}

TEST_F(ListView, ScrollsRowByRowAndFollowsNewItems) {
    std::u16string longText;
    // Builds 40 words, "worda " through "wordn ", enough to overflow the view several times.
    for (int i = 0; i < 40; ++i) longText += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
    m_view->AddItem(CString(u"first"), m_font, 0, 0, 1);
    m_view->AddItem(CString(longText.c_str()), m_font, 0, 0, 1);
    EXPECT_EQ(m_view->GetCurrentItem(), 0);
    EXPECT_EQ(m_view->GetScrollPosition(), 0);
    int total = m_view->GetItemsHeight();
    // The scroll maximum is the total height of the items minus the view's 120-pixel height.
    EXPECT_EQ(m_view->GetScrollMaximum(), total - 120);

    // Down scrolls until the next row's bottom meets the window's bottom;
    // the long item becomes current when its last row shows.
    ::SetFocus(m_view->GetHWND());
    const std::vector<int>& rows = m_view->GetItemRowsHeights(1);
    int previous = 0, presses = 0;
    // The loop stops after 50 presses, so a view that stops moving fails the test instead of
    // hanging it.
    while (m_view->GetScrollPosition() < m_view->GetScrollMaximum() && presses < 50) {
        DeviceKey(VK_DOWN);
        DeviceRunUntilIdle();
        ++presses;
        int moved = m_view->GetScrollPosition() - previous;
        EXPECT_GT(moved, 0);
        // Each press moves at most one row of the long item plus the 5-pixel gap.
        EXPECT_LE(moved, rows[0] + 5);
        previous = m_view->GetScrollPosition();
        if (previous < m_view->GetScrollMaximum()) {
            // Item 0 stays current until the long item's last row comes into view.
            EXPECT_EQ(m_view->GetCurrentItem(), 0);
        }
    }
    EXPECT_EQ(m_view->GetScrollPosition(), m_view->GetScrollMaximum());
    EXPECT_EQ(m_view->GetCurrentItem(), 1);
    DeviceKey(VK_HOME);
    DeviceRunUntilIdle();
    EXPECT_EQ(m_view->GetScrollPosition(), 0);

    // A new item with scroll-to-end becomes current at the bottom.
    int index = m_view->AddItem(CString(u"last"), m_font, 0, 1, 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(m_view->GetCurrentItem(), 2);
    EXPECT_EQ(m_view->GetScrollPosition(), m_view->GetScrollMaximum());

    // A narrower window lays everything out again.
    int before = m_view->GetItemsHeight();
    // At 120 pixels wide the items wrap into more rows, so the total height grows.
    MoveWindow(m_view->GetHWND(), 0, 0, 120, 120, TRUE);
    DeviceRunUntilIdle();
    EXPECT_GT(m_view->GetItemsHeight(), before);

    // A tap picks the item under it.
    m_view->Update(0);
    RECT r = ViewOnScreen();
    DeviceTap(r.left + 10, r.top + 3);
    DeviceRunUntilIdle();
    EXPECT_EQ(m_view->GetCurrentItem(), 0);
}

TEST_F(ListView, ReferencePictures) {
    CItems mixed(CString(u"Привет! Hello "));
    for (const char* file : {"Smilies/Animated/ab.gif", "Smilies/Animated/ag.gif"}) {
        auto* picture = new CGIFItem();
        ASSERT_EQ(picture->Load(ShippedGif(file).c_str()), 1);
        mixed.push_back(picture);
    }
    CItems tail(CString(u" как дела? Long words wrap at their ends."));
    for (CItem* item : tail) mixed.push_back(item);
    // Once its items are appended to `mixed`, `tail` is emptied, so only `mixed` lists them.
    tail.clear();
    LOGFONTW bold = m_font;
    bold.lfWeight = FW_BOLD;
    int index = m_view->AddItem(CString(u"Ann : "), bold, RGB(255, 0, 0), 0, 0);
    // The bold red "Ann : " item gets `mixed` as a subitem at the same index, so both appear in
    // one entry.
    m_view->AddSubItem(index, mixed, m_font, RGB(0, 0, 0), 0);
    m_view->AddItem(CString(u"Me : fine"), m_font, RGB(0, 0, 255), 0, 1);
    ExpectScreenMatchesGolden(ViewOnScreen(), "list_view_mixed");

    // One animation step later only the pictures changed.
    DeviceAdvanceTime(1000);
    // Advancing the device clock and running the pending work lets the animated pictures step
    // before the second screenshot.
    DeviceRunUntilIdle();
    ExpectScreenMatchesGolden(ViewOnScreen(), "list_view_mixed_later");
}
