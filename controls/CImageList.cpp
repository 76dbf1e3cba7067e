/*
 * A scrollable grid window of GIF pictures from which the user picks one by tapping or with the
 * keys. Create registers the window class once and passes this as the create parameter, so
 * WindowProc finds the list in the window's user data and routes paint, size, key, tap and scroll
 * messages to it. GetGrid derives columns, rows and cell sizes from the client area and the
 * largest picture. Scrolling is counted in rows and clamped to GetScrollMaximum. A pick posts
 * kImageListPicked to the parent, and the current file name and alias can then be read from the
 * list.
 */
#include "controls/CImageList.h"

#include <algorithm>

namespace {

const WCHAR kClassName[] = u"Image List Wnd Class";

}  // namespace

CImageList::CImageList() = default;

CImageList::~CImageList() {
    if (m_window && IsWindow(m_window)) {
        // User data is cleared before destroying the window, so messages sent during destruction
        // no longer reach this object.
        SetWindowLongPtrW(m_window, GWL_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

int CImageList::Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id) {
    WNDCLASSW existing;
    // The first Create registers the class; later calls find it already registered.
    if (!GetClassInfoW(nullptr, kClassName, &existing)) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kClassName;
        if (!RegisterClassW(&windowClass)) return 0;
    }
    // WS_VSCROLL is always added. this goes in as the create parameter for WM_CREATE to store.
    m_window = CreateWindowExW(0, kClassName, u"", style | WS_VSCROLL, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, this);
    if (!m_window) return 0;
    UpdateScrollRange();
    return 1;
}

LRESULT CALLBACK CImageList::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_CREATE find user data still 0 and go to DefWindowProcW.
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* list = reinterpret_cast<CImageList*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (!list) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        list->OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // The background is left unerased because OnPaint fills the whole client area itself.
        return 1;
    case WM_SIZE:
        list->UpdateScrollRange();
        return 0;
    case WM_KEYDOWN:
        list->OnKey(UINT(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        list->OnTap(short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_VSCROLL:
        list->OnScroll(LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_GETDLGCODE:
        // Asks dialog handling to pass on every key, so the arrows and Enter reach OnKey.
        return DLGC_WANTALLKEYS;
    case WM_DESTROY:
        // Clears the link both ways: the list stops using the destroyed window, and later messages
        // stop using the list.
        list->m_window = nullptr;
        SetWindowLongPtrW(window, GWL_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Gives 0 by 0 for an empty list.
void CImageList::GetMaxDemensions(int& width, int& height) {
    width = height = 0;
    for (Entry& entry : m_entries) {
        SIZE size = entry.picture->GetSize();
        width = std::max<int>(width, size.cx);
        height = std::max<int>(height, size.cy);
    }
}

CImageList::Grid CImageList::GetGrid() {
    Grid grid;
    if (m_entries.empty() || !m_window) return grid;
    RECT client{};
    GetClientRect(m_window, &client);
    int maxWidth = 0, maxHeight = 0;
    GetMaxDemensions(maxWidth, maxHeight);
    // A picture wider or taller than the window still gets one column or
    // row (drawn centred and cut), and no cell is ever 0 pixels.
    grid.columns = std::max(1, client.right / std::max(1, maxWidth));
    grid.cellWidth = std::max(1, client.right / grid.columns);
    grid.visibleRows = std::max(1, client.bottom / std::max(1, maxHeight));
    grid.cellHeight = std::max(1, client.bottom / grid.visibleRows);
    int count = int(m_entries.size());
    // With a 240 by 300 client area, a largest picture of 30 by 28 and 25 entries, the grid has 8
    // columns 30 wide and 10 visible rows 30 high, and 4 rows in all.
    grid.rows = count / grid.columns + (count % grid.columns ? 1 : 0);
    return grid;
}

int CImageList::GetScrollMaximum() {
    Grid grid = GetGrid();
    // Counts the rows that do not fit. With 4 rows and 10 visible rows it is 0, so there is no
    // scrolling.
    return std::max(0, grid.rows - grid.visibleRows);
}

void CImageList::UpdateScrollRange() {
    if (!m_window) return;
    int maximum = GetScrollMaximum();
    // Keeps the position valid after a resize or a change in the number of entries.
    m_scrollPos = std::clamp(m_scrollPos, 0, maximum);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMax = maximum;
    info.nPos = m_scrollPos;
    SetScrollInfo(m_window, SB_VERT, &info, TRUE);
}

void CImageList::SetScrollPosition(int position) {
    m_scrollPos = std::clamp(position, 0, GetScrollMaximum());
    if (m_window) SetScrollPos(m_window, SB_VERT, m_scrollPos, TRUE);
}

void CImageList::AddImage(const CString& fileName, const CString& alias) {
    auto picture = std::make_unique<CGIFImage>();
    // A file that does not load is skipped, and nothing is added.
    if (!picture->Load(fileName)) return;
    m_entries.push_back(Entry{fileName, alias, std::move(picture)});
    UpdateScrollRange();
    if (!m_window) return;
    Grid grid = GetGrid();
    int index = int(m_entries.size()) - 1;
    int column = index % grid.columns, row = index / grid.columns;
    CGIFImage& shown = *m_entries.back().picture;
    SIZE size = shown.GetSize();
    // Centres the new picture in its cell, offset by the scroll, as OnPaint does. Show paints it
    // and starts its animation.
    shown.Show(m_window, grid.cellWidth * column + (grid.cellWidth - size.cx) / 2,
               (grid.cellHeight - size.cy) / 2 + grid.cellHeight * (row - m_scrollPos));
}

void CImageList::Clear() {
    // Destroying the images removes their timer entries, so any pending ticks find nothing and
    // stop.
    m_entries.clear();
    m_current = 0;
    m_scrollPos = 0;
    UpdateScrollRange();
    Repaint();
}

void CImageList::SetCurrentItemIndex(int index) {
    if (index < 0 || index >= int(m_entries.size())) return;
    SetCurrentPos(index);
    Repaint();
}

CString CImageList::GetCurrentItemFileName() {
    // Returns an empty string when the list is empty.
    if (m_current < 0 || m_current >= int(m_entries.size())) return CString();
    return m_entries[size_t(m_current)].fileName;
}

CString CImageList::GetCurrentItemAlias() {
    if (m_current < 0 || m_current >= int(m_entries.size())) return CString();
    return m_entries[size_t(m_current)].alias;
}

void CImageList::Show(int visible) {
    if (m_window) ShowWindow(m_window, visible ? SW_SHOW : SW_HIDE);
}

void CImageList::SetFocus() {
    if (m_window) ::SetFocus(m_window);
}

void CImageList::Enable(int enable) {
    if (m_window) EnableWindow(m_window, enable ? TRUE : FALSE);
}

// Moves the selection and scrolls just enough to show its row. A row above the view becomes the
// top row and one below it the bottom row: with 3 visible rows, scroll 0 and row 5, the scroll
// becomes 3.
void CImageList::SetCurrentPos(int index) {
    m_current = index;
    Grid grid = GetGrid();
    if (grid.columns == 0) return;
    int row = index / grid.columns;
    if (row < m_scrollPos)
        SetScrollPosition(row);
    else if (row >= m_scrollPos + grid.visibleRows)
        SetScrollPosition(row - grid.visibleRows + 1);
}

void CImageList::Repaint() {
    if (!m_window) return;
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
}

void CImageList::Notify() {
    // The message is posted, not sent, so the parent handles the pick after the current message
    // returns.
    PostMessageW(GetParent(m_window), kImageListPicked, 0, 0);
}

void CImageList::OnKey(UINT key) {
    const int count = int(m_entries.size());
    if (count == 0) return;
    const int columns = GetGrid().columns;
    int next = m_current;
    switch (key) {
    case VK_RETURN:
        Notify();
        return;
    case VK_LEFT:
        if (m_current > 0) next = m_current - 1;
        break;
    case VK_RIGHT:
        if (m_current < count - 1) next = m_current + 1;
        break;
    case VK_UP:
        // Up and down move by a whole row, stopping at the first or last entry. With 8 columns,
        // pressing up from 3 gives 0.
        if (m_current > 0) next = std::max(0, m_current - columns);
        break;
    case VK_DOWN:
        if (m_current < count - 1) next = std::min(count - 1, m_current + columns);
        break;
    default:
        return;
    }
    // At an edge nothing moves and nothing is repainted.
    if (next == m_current) return;
    SetCurrentPos(next);
    Repaint();
}

void CImageList::OnTap(int x, int y) {
    Grid grid = GetGrid();
    if (grid.columns == 0 || x < 0 || y < 0) return;
    // Divides by the cell size rather than the largest picture, so every pixel of a cell maps to
    // that cell.
    int column = x / grid.cellWidth;
    // The strip right of the last column belongs to no cell.
    if (column >= grid.columns) return;
    // The row counts from the top of the list, adding the scroll offset.
    int row = y / grid.cellHeight + m_scrollPos;
    int index = row * grid.columns + column;
    if (index >= int(m_entries.size())) return;
    SetCurrentPos(index);
    Repaint();
    Notify();
}

void CImageList::OnScroll(WORD request, int thumb) {
    Grid grid = GetGrid();
    int maximum = GetScrollMaximum();
    switch (request) {
    case SB_LINEUP: SetScrollPosition(m_scrollPos - 1); break;
    case SB_LINEDOWN: SetScrollPosition(m_scrollPos + 1); break;
    // A page is the number of visible rows.
    case SB_PAGEUP: SetScrollPosition(m_scrollPos - std::max(1, grid.visibleRows)); break;
    case SB_PAGEDOWN: SetScrollPosition(m_scrollPos + std::max(1, grid.visibleRows)); break;
    case SB_TOP: SetScrollPosition(0); break;
    case SB_BOTTOM: SetScrollPosition(maximum); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetScrollPosition(thumb); break;
    default: return;
    }
    Repaint();
}

void CImageList::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    RECT client{};
    GetClientRect(m_window, &client);
    // Draws into an off-screen bitmap and copies it in one BitBlt, so the window never shows a
    // partly drawn grid.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, canvas);
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Grid grid = GetGrid();
    if (grid.columns > 0) {
        for (int i = 0; i < int(m_entries.size()); ++i) {
            int column = i % grid.columns, row = i / grid.columns - m_scrollPos;
            CGIFImage& picture = *m_entries[size_t(i)].picture;
            SIZE size = picture.GetSize();
            // Positions are recomputed on every paint, so scrolling and resizing need no
            // per-picture update. Rows above the view get a negative y.
            picture.SetPos(grid.cellWidth * column + (grid.cellWidth - size.cx) / 2,
                           (grid.cellHeight - size.cy) / 2 + grid.cellHeight * row);
            // client serves as the clip, so pictures outside the window are skipped.
            picture.Draw(memory, m_window, client);
        }
        int column = m_current % grid.columns, row = m_current / grid.columns - m_scrollPos;
        HPEN pen = CreatePen(PS_SOLID, 2, 0xFF8080);
        HGDIOBJ oldPen = SelectObject(memory, pen);
        HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(NULL_BRUSH));
        // Frames the current cell with a 2-pixel pen and a null brush, so the picture inside stays
        // visible.
        Rectangle(memory, grid.cellWidth * column, grid.cellHeight * row, grid.cellWidth * (column + 1),
                  grid.cellHeight * (row + 1));
        SelectObject(memory, oldBrush);
        SelectObject(memory, oldPen);
        DeleteObject(pen);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(m_window, &paint);
}
