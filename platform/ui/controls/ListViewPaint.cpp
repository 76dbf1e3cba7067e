// The list view's geometry and drawing: the column header, the rows (drawn
// here or, with LVS_OWNERDRAWFIXED, by the parent through WM_DRAWITEM) and
// the scroll bar's range.
#include <algorithm>

#include "platform/ui/controls/ListViewState.h"

namespace platform::ui::controls {

namespace {

// Pixels kept clear inside each cell's left and right edges.
constexpr int kCellPadding = 2;
// Icon width and height in pixels, also the width of one indent step.
constexpr int kIconSize = 16;

// The header shows only in report view without LVS_NOCOLUMNHEADER.
bool ShowsHeader(ListViewState& state) {
    DWORD style = StyleOf(state);
    return (style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER);
}

RECT ClientOf(const ListViewState& state) {
    RECT client{};
    GetClientRect(state.window, &client);
    return client;
}

// Selection is drawn while the control has focus, or at all times with LVS_SHOWSELALWAYS.
bool ShowsSelection(ListViewState& state) { return state.hasFocus || (StyleOf(state) & LVS_SHOWSELALWAYS); }

// Fills the header band in button face, draws each column's title with the column's alignment, and
// draws a shadow line at each column's right edge and along the bottom.
void PaintHeader(ListViewState& state, HDC dc, const RECT& client) {
    int height = HeaderHeight(state);
    FillSolid(dc, RECT{0, 0, client.right, height}, GetSysColor(COLOR_BTNFACE));
    int x = 0;
    for (const ListViewColumn& column : state.columns) {
        RECT cell{x + kCellPadding, 0, x + column.width - kCellPadding, height - 1};
        UINT align = column.format == LVCFMT_RIGHT ? DT_RIGHT : column.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        DrawLine(dc, column.text, cell, GetSysColor(COLOR_BTNTEXT), align);
        x += column.width;
        FillSolid(dc, RECT{x - 1, 2, x, height - 2}, GetSysColor(COLOR_BTNSHADOW));
    }
    FillSolid(dc, RECT{0, height - 1, client.right, height}, GetSysColor(COLOR_BTNSHADOW));
}

// The parent paints the row through WM_DRAWITEM. Selection is reported only when ShowsSelection
// allows it, and focus only while the control has focus; itemData carries the row's param.
void PaintOwnerDrawnRow(ListViewState& state, HDC dc, int index, const RECT& row) {
    const ListViewItem& item = state.items[size_t(index)];
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTVIEW;
    draw.CtlID = UINT(GetDlgCtrlID(state.window));
    draw.itemID = UINT(index);
    draw.itemAction = ODA_DRAWENTIRE;
    if ((item.state & LVIS_SELECTED) && ShowsSelection(state)) draw.itemState |= ODS_SELECTED;
    if ((item.state & LVIS_FOCUSED) && state.hasFocus) draw.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(state.window)) draw.itemState |= ODS_DISABLED;
    draw.hwndItem = state.window;
    draw.hDC = dc;
    draw.rcItem = row;
    draw.itemData = ULONG_PTR(item.param);
    HWND parent = GetParent(state.window);
    if (parent) SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

// Fills the row to the client's right edge, then draws each column's cell. Without focus the
// selection uses button face colours instead of the highlight ones, and a textBackground of
// CLR_NONE falls back to the background colour.
void PaintRow(ListViewState& state, HDC dc, int index, const RECT& row, const RECT& client) {
    const ListViewItem& item = state.items[size_t(index)];
    bool selected = (item.state & LVIS_SELECTED) && ShowsSelection(state);
    COLORREF highlight = state.hasFocus ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
    COLORREF highlightText = state.hasFocus ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
    bool fullRow = (state.exStyle & LVS_EX_FULLROWSELECT) != 0;
    RECT line{row.left, row.top, client.right, row.bottom};
    COLORREF rowBackground = state.textBackground == CLR_NONE ? state.background : state.textBackground;
    FillSolid(dc, line, selected && fullRow ? highlight : rowBackground);
    // With no columns (a list view not in report view yet) the row is one
    // cell as wide as the client area.
    std::vector<ListViewColumn> columns = state.columns;
    if (columns.empty()) columns.push_back(ListViewColumn{u"", int(client.right), LVCFMT_LEFT, 0});
    int x = row.left;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ListViewColumn& column = columns[c];
        RECT cell{x, row.top, x + column.width, row.bottom};
        x += column.width;
        if (cell.left >= client.right) break;
        // The first column always shows sub-item 0 whatever its subItem says.
        int sub = c == 0 ? 0 : column.subItem;
        int left = cell.left + kCellPadding;
        if (c == 0) {
            // Each indent step moves the label 16 pixels right; an indent of 2 starts it 32 pixels
            // further in.
            left += item.indent * kIconSize;
            if (state.smallImages && item.image >= 0) {
                ImageList_Draw(state.smallImages, item.image, dc, left, row.top + (row.bottom - row.top - kIconSize) / 2,
                               ILD_TRANSPARENT);
                left += kIconSize + kCellPadding;
            }
        }
        const std::u16string empty;
        const std::u16string& text = size_t(sub) < item.texts.size() ? item.texts[size_t(sub)] : empty;
        bool highlightCell = selected && (fullRow || c == 0);
        // Without full-row select, only the label of column 0 is highlighted, starting one pixel
        // left of the text.
        if (highlightCell && !fullRow) FillSolid(dc, RECT{left - 1, row.top, cell.right, row.bottom}, highlight);
        UINT align = column.format == LVCFMT_RIGHT ? DT_RIGHT : column.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        DrawLine(dc, text, RECT{left, row.top, cell.right - kCellPadding, row.bottom},
                 highlightCell ? highlightText : state.text, align);
        if (state.exStyle & LVS_EX_GRIDLINES)
            FillSolid(dc, RECT{cell.right - 1, row.top, cell.right, row.bottom}, GetSysColor(COLOR_BTNFACE));
    }
    if (state.exStyle & LVS_EX_GRIDLINES)
        FillSolid(dc, RECT{row.left, row.bottom - 1, client.right, row.bottom}, GetSysColor(COLOR_BTNFACE));
    if ((item.state & LVIS_FOCUSED) && state.hasFocus) {
        // The focus rectangle covers the whole row with full-row select, otherwise column 0 only,
        // and never passes the client's right edge.
        RECT focus{row.left, row.top, fullRow ? std::min<LONG>(client.right, row.right) : std::min<LONG>(client.right, row.left + columns[0].width), row.bottom};
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace

DWORD StyleOf(const ListViewState& state) { return DWORD(GetWindowLongW(state.window, GWL_STYLE)); }

// A rowHeight of 0 means not yet measured: the line height plus 2, at least 17 with small images.
// An owner-drawn fixed list then lets the parent change it through WM_MEASUREITEM, clamped to 1 to
// 1000 pixels. The result is cached.
int RowHeight(ListViewState& state) {
    if (state.rowHeight > 0) return state.rowHeight;
    int height = LineHeight(FontOf(state.window)) + 2;
    if (state.smallImages) height = std::max(height, kIconSize + 1);
    if (StyleOf(state) & LVS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT measure{ODT_LISTVIEW, UINT(GetDlgCtrlID(state.window)), 0, 0, UINT(height), 0};
        if (HWND parent = GetParent(state.window))
            SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        height = int(std::clamp<UINT>(measure.itemHeight, 1u, 1000u));
    }
    state.rowHeight = height;
    return height;
}

int HeaderHeight(ListViewState& state) {
    // -1 means not yet measured; the header is 4 pixels taller than a line of text, or 0 when
    // hidden.
    if (state.headerHeight < 0) state.headerHeight = ShowsHeader(state) ? LineHeight(FontOf(state.window)) + 4 : 0;
    return state.headerHeight;
}

int RowsPerPage(ListViewState& state) {
    RECT client = ClientOf(state);
    // Never less than 1, so page steps always move. A client 200 high with an 18-pixel header and
    // rows 20 high gives 182 / 20 = 9.
    return std::max(1, int(client.bottom - HeaderHeight(state)) / RowHeight(state));
}

int TotalColumnWidth(const ListViewState& state) {
    int total = 0;
    for (const ListViewColumn& column : state.columns) total += column.width;
    return total;
}

RECT RowRect(ListViewState& state, int index) {
    RECT client = ClientOf(state);
    int height = RowHeight(state);
    // Rows above the top row get negative offsets. With header 18, rows 20 high and top 5, row 7
    // starts at 18 + 2 * 20 = 58.
    int top = HeaderHeight(state) + (index - state.top) * height;
    // With no columns the row spans the client width; otherwise it spans the columns' total, which
    // may be wider or narrower than the client area.
    int width = state.columns.empty() ? int(client.right) : std::max<int>(TotalColumnWidth(state), 0);
    return RECT{0, top, width, top + height};
}

int RowAt(ListViewState& state, POINT point) {
    int header = HeaderHeight(state);
    if (point.y < header || point.x < 0) return -1;
    RECT client = ClientOf(state);
    if (point.y >= client.bottom || point.x >= client.right) return -1;
    // The inverse of RowRect: y 58 with header 18, rows 20 high and top 5 gives 5 + 40 / 20 = 7.
    int index = state.top + (int(point.y) - header) / RowHeight(state);
    return index < int(state.items.size()) ? index : -1;
}

void Paint(ListViewState& state, HDC dc, const RECT& update) {
    RECT client = ClientOf(state);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(state.window));
    if (ShowsHeader(state) && update.top < HeaderHeight(state)) PaintHeader(state, dc, client);
    bool ownerDrawn = (StyleOf(state) & LVS_OWNERDRAWFIXED) != 0;
    int height = RowHeight(state);
    int header = HeaderHeight(state);
    // Paints only from the first row touching the update area. With update.top 100, header 18,
    // rows 20 high and top 5, it starts at row 9 with y 98.
    int first = state.top + std::max(0, int(update.top) - header) / height;
    int y = header + (first - state.top) * height;
    for (int index = first; index < int(state.items.size()) && y < update.bottom && y < client.bottom; ++index) {
        RECT row = RowRect(state, index);
        if (ownerDrawn) {
            // What the parent does not cover right of the row.
            if (row.right < client.right)
                FillSolid(dc, RECT{row.right, row.top, client.right, row.bottom}, state.background);
            PaintOwnerDrawnRow(state, dc, index, row);
        } else {
            PaintRow(state, dc, index, row, client);
        }
        y = row.bottom;
    }
    // Fills the area below the last row, never starting above the header.
    if (y < client.bottom) FillSolid(dc, RECT{0, std::max<LONG>(y, header), client.right, client.bottom}, state.background);
    SelectObject(dc, oldFont);
}

void InvalidateRow(ListViewState& state, int index) {
    // Rows wholly under the header or below the client area are not invalidated. The row is
    // widened to the client width so the fill right of the columns is redrawn.
    if (index < 0 || !state.redraw) return;
    RECT row = RowRect(state, index);
    RECT client = ClientOf(state);
    row.left = 0;
    row.right = client.right;
    if (row.bottom <= HeaderHeight(state) || row.top >= client.bottom) return;
    InvalidateRect(state.window, &row, FALSE);
}

void InvalidateAll(ListViewState& state) {
    if (state.redraw) InvalidateRect(state.window, nullptr, FALSE);
}

void UpdateScrollBar(ListViewState& state) {
    DWORD style = StyleOf(state);
    // While redrawing is off (a long fill) WM_SETREDRAW brings it up to date.
    if ((style & LVS_NOSCROLL) || !state.redraw) return;
    int count = int(state.items.size());
    int page = RowsPerPage(state);
    int maxTop = std::max(0, count - page);
    // Clamps top here too, so deleting rows or growing the window never leaves blank rows below
    // the last one.
    if (state.top > maxTop) state.top = maxTop;
    bool needed = count > page;
    // WS_VSCROLL is set only while there are more rows than fit, and the window is repainted when
    // that changes.
    if (needed != ((style & WS_VSCROLL) != 0)) {
        SetWindowLongW(state.window, GWL_STYLE, LONG(needed ? style | WS_VSCROLL : style & ~WS_VSCROLL));
        InvalidateRect(state.window, nullptr, FALSE);
    }
    if (!needed) return;
    // The range runs from 0 to count - 1 with the page as the thumb size, so the position can
    // reach count - page. With 50 rows and 10 per page that is 40, the same limit ScrollTo uses.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), UINT(page), state.top, 0};
    SetScrollInfo(state.window, SB_VERT, &info, state.redraw);
}

}  // namespace platform::ui::controls
