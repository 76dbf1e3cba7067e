// Inside the platform layer: the list view's private state and the pieces
// its window procedure (ListView.cpp) shares with its drawing
// (ListViewPaint.cpp) and its selection, keys and scrolling
// (ListViewInput.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {

struct ListViewItem {
    std::vector<std::u16string> texts;  // index = sub-item; may be shorter than the columns
    int image = -1;
    LPARAM param = 0;
    UINT state = 0;
    int indent = 0;
};

struct ListViewColumn {
    std::u16string text;
    int width = 50;
    int format = LVCFMT_LEFT;
    int subItem = 0;
};

struct ListViewState {
    StateLife life;
    HWND window = nullptr;
    std::vector<ListViewItem> items;
    std::vector<ListViewColumn> columns;
    DWORD exStyle = 0;
    COLORREF background = 0;
    COLORREF text = 0;
    COLORREF textBackground = CLR_NONE;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    int rowHeight = 0;  // 0: not measured yet (owner-drawn rows ask the parent when first needed)
    int headerHeight = -1;  // -1: not measured yet
    int top = 0;        // first row shown
    int focused = -1;
    int selectionMark = -1;
    int pressed = -1;  // the row under a stylus that is down
    bool hasFocus = false;
    bool redraw = true;
};

// Geometry (ListViewPaint.cpp).
DWORD StyleOf(const ListViewState& state);
int RowHeight(ListViewState& state);
int HeaderHeight(ListViewState& state);
int RowsPerPage(ListViewState& state);  // whole rows that fit, at least 1
RECT RowRect(ListViewState& state, int index);  // client coordinates; may lie outside the client area
int RowAt(ListViewState& state, POINT point);   // -1 when no row is there
int TotalColumnWidth(const ListViewState& state);
void Paint(ListViewState& state, HDC dc, const RECT& update);
void InvalidateRow(ListViewState& state, int index);
void InvalidateAll(ListViewState& state);
// Resets the scroll bar to the rows and the page; shows or hides it.
void UpdateScrollBar(ListViewState& state);

// Selection, keys, taps and scrolling (ListViewInput.cpp).
// Changes the state bits in `mask` of one row (or of all with -1),
// notifying LVN_ITEMCHANGING/LVN_ITEMCHANGED; a single-selection list
// drops the other selection first. FALSE when the row does not exist.
BOOL ChangeItemState(ListViewState& state, int index, UINT value, UINT mask);
// Selects and focuses one row as a user's choice would.
void SelectOnly(ListViewState& state, int index);
void ScrollTo(ListViewState& state, int top);
void EnsureVisible(ListViewState& state, int index);
void Activate(ListViewState& state, int index, POINT at);
void OnKeyDown(ListViewState& state, UINT key);
void OnStylusDown(ListViewState& state, POINT at, bool doubleTap);
void OnStylusUp(ListViewState& state, POINT at);
void OnVerticalScroll(ListViewState& state, WORD code);

}  // namespace platform::ui::controls
