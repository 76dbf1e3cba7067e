// A scrolling grid of animated pictures from which the user picks one with
// the stylus or the direction keys (the smiley and X-status pickers). Each
// entry has a file name and an alias (for a smiley, the text code it
// stands for). Picking posts message 1025 to the parent, which then reads
// the current entry.
#pragma once

#include <memory>
#include <vector>

#include "controls/CGIFImage.h"
#include "core/CString.h"
#include "platform/Win32.h"

// Posted to the parent when the user picks the current entry.
constexpr UINT kImageListPicked = WM_USER + 1;

class CImageList {
public:
    struct Entry {
        CString fileName;
        CString alias;
        std::unique_ptr<CGIFImage> picture;
    };
    // Cells and rows as laid out now; all 0 without entries.
    struct Grid {
        int cellWidth = 0, cellHeight = 0;
        int columns = 0, visibleRows = 0, rows = 0;
    };

    CImageList();
    virtual ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    int Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id);
    // Adds nothing when the file is no readable GIF.
    void AddImage(const CString& fileName, const CString& alias);
    void Clear();
    int GetImagesCount() { return int(m_entries.size()); }
    int GetCurrentItemIndex() { return m_current; }
    void SetCurrentItemIndex(int index);
    CString GetCurrentItemFileName();
    CString GetCurrentItemAlias();
    HWND GetHWND() { return m_window; }
    void Show(int visible);
    void SetFocus();
    void Enable(int enable);

    Grid GetGrid();
    int GetScrollPosition() const { return m_scrollPos; }
    int GetScrollMaximum();

protected:
    void GetMaxDemensions(int& width, int& height);
    void SetCurrentPos(int index);
    void UpdateScrollRange();
    void SetScrollPosition(int position);
    void Repaint();
    void OnPaint();
    void OnKey(UINT key);
    void OnTap(int x, int y);
    void OnScroll(WORD request, int thumb);
    void Notify();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::vector<Entry> m_entries;
    int m_current = 0;
    int m_scrollPos = 0;
};
