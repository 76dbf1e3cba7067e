// A vertically scrolling list of items of rich text: characters in a given
// font and colour mixed with inline pictures, wrapped to the window width.
// Each item is laid out once per width and kept as a bitmap; only the
// pictures are drawn on every paint, so animation is cheap. The up and down
// keys scroll by text rows.
#pragma once

#include <map>
#include <vector>

#include "controls/CGIFItem.h"
#include "controls/CItems.h"
#include "core/CString.h"
#include "platform/Win32.h"

class CListView {
public:
    // One run of rich text in one font and colour.
    struct CLVItemElement {
        CItems items;
        LOGFONTW font{};
        COLORREF colour = 0;
    };

    // One entry of the list: its elements flow as one text.
    class CLVItem {
    public:
        CLVItem() = default;
        // Copies lay themselves out afresh; moves keep the layout.
        CLVItem(const CLVItem& other);
        CLVItem& operator=(const CLVItem& other);
        CLVItem(CLVItem&& other) noexcept;
        CLVItem& operator=(CLVItem&& other) noexcept;
        ~CLVItem();

        // Lays the item out for `width` (nothing to do when it already is).
        void CalcSizes(HDC dc, int width);
        // Lays out if needed and renders the text into the cached bitmap.
        void Render(HDC dc, int width);
        // The cached bitmap at `at`, then the pictures over it.
        void Draw(HDC dc, POINT at);
        // Forgets the layout and the bitmap (fonts or elements changed).
        void Invalidate();
        // True when the next paint must lay out or render the item.
        bool NeedsRender(int width) const;

        std::vector<CLVItemElement> m_elements;
        HBITMAP m_bitmap = nullptr;
        int m_width = 0;  // the width laid out for; 0: stale
        int m_height = 0;
        std::vector<int> m_rowHeights;
        std::vector<int> m_rowCounts;
        std::map<CGIFItem*, POINT> m_pictures;  // offsets inside the item

    private:
        // Draws the characters at `origin` (into the bitmap, or straight on
        // the target when the item is too tall for one).
        void PaintText(HDC dc, POINT origin);
        bool m_rendered = false;
    };

    class CLVItems : public std::vector<CLVItem> {};

    CListView();
    virtual ~CListView();
    CListView(const CListView&) = delete;
    CListView& operator=(const CListView&) = delete;

    int Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id);
    int AddItem(const CItems& items, const LOGFONTW& font, unsigned long colour, int scrollToEnd, int redraw);
    int AddItem(const CString& text, const LOGFONTW& font, unsigned long colour, int scrollToEnd, int redraw);
    // An index outside the list is ignored.
    void AddSubItem(int index, const CItems& items, const LOGFONTW& font, unsigned long colour, int redraw);
    void AddSubItem(int index, const CString& text, const LOGFONTW& font, unsigned long colour, int redraw);
    void LoadData(const CLVItems& items);
    const CLVItems& GetData() { return m_items; }
    void SetFont(CString face, int height);
    void ScrollToBottom(int unused);
    void Redraw();
    void Show(int visible);
    void SetFocus();
    void Enable(int enable);
    void SetGIFCount(int count) { m_gifCount = count; }
    int GetGIFCount() { return m_gifCount; }

    HWND GetHWND() const { return m_window; }
    int GetCurrentItem() const { return m_currentItem; }
    int GetScrollPosition() const { return m_scrollPos; }
    int GetScrollMaximum() const { return m_scrollMax; }
    // 1: scroll by text rows (the default); 0: move the current item.
    void SetScrollMode(int mode) { m_scrollMode = mode; }

    // Heights at the current client width; -1 for an index outside the list.
    int GetItemHeight(int index);
    int GetItemsHeight();
    const std::vector<int>& GetItemRowsHeights(int index);
    void Update(int index);
    void ScrollUp();
    void ScrollDown();

protected:
    void StartGIFAnimation(CLVItem& item);
    void UpdateScrollRange();
    void SetScrollPosition(int position);
    int ClientWidth();
    int ClientHeight();
    HDC MeasureDC();
    void OnPaint();
    void OnKey(UINT key);
    void OnScroll(WORD request, int thumb);
    void OnTap(int y);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int m_gifCount = 0;
    HWND m_window = nullptr;
    CLVItems m_items;
    int m_currentItem = -1;
    int m_scrollMode = 1;
    int m_scrollPos = 0;
    int m_scrollMax = 0;
    HDC m_measureDC = nullptr;
};
