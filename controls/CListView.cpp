/*
 * Draws a scrolling list of rich-text items in a window of its own class; each item is a stack of
 * elements with their own font and colour. Item heights are computed on demand for the current
 * client width through a shared memory DC. UpdateScrollRange turns their sum into m_scrollMax and
 * clamps m_scrollPos, so it must run after any change to items, fonts or size. Painting goes
 * through an off-screen bitmap. m_currentItem marks the item that gets the focus rectangle, and
 * keys, the scroll bar and taps move it or the scroll position.
 */
#include "controls/CListView.h"

#include <algorithm>

#include "controls/CCharItem.h"

namespace {

// Registered on the first Create that does not find it, then shared by every list view.
const WCHAR kClassName[] = u"List View Ctrl Wnd Class";

// Pictures start animating before their first layout: placed off the
// window, so showing them repaints nothing; the first paint places them.
constexpr int kUnplaced = -32000;

}  // namespace

CListView::CListView() = default;

CListView::~CListView() {
    // The user data is cleared before DestroyWindow, so the messages sent during destruction no
    // longer reach this object.
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrW(m_window, GWL_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_measureDC) DeleteDC(m_measureDC);
}

int CListView::Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id) {
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, kClassName, &existing)) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kClassName;
        if (!RegisterClassW(&windowClass)) return 0;
    }
    // WS_VSCROLL is always added. The object pointer goes in as the create parameter that
    // WM_CREATE stores.
    m_window = CreateWindowExW(0, kClassName, u"", style | WS_VSCROLL, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, this);
    if (!m_window) return 0;
    // Items loaded before the window existed get their range and animation now, since both need a
    // window.
    UpdateScrollRange();
    for (CLVItem& item : m_items) StartGIFAnimation(item);
    return 1;
}

LRESULT CALLBACK CListView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* view = reinterpret_cast<CListView*>(GetWindowLongPtrW(window, GWL_USERDATA));
    // Messages before WM_CREATE, or after the pointer is cleared, get default handling.
    if (!view) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        view->OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Erasing is skipped because OnPaint covers the whole client area from its off-screen
        // bitmap.
        return 1;
    case WM_SIZE:
        view->UpdateScrollRange();
        return 0;
    case WM_KEYDOWN:
        view->OnKey(UINT(wParam));
        return 0;
    case WM_VSCROLL:
        view->OnScroll(LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
        view->OnTap(short(HIWORD(lParam)));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        view->Redraw();
        return 0;
    case WM_GETDLGCODE:
        // Asks for every key, so the arrow and page keys reach OnKey even inside a dialog.
        return DLGC_WANTALLKEYS;
    case WM_DESTROY:
        // With the window gone, later calls such as Redraw, Show and Enable do nothing.
        view->m_window = nullptr;
        SetWindowLongPtrW(window, GWL_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int CListView::ClientWidth() {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    return client.right;
}

int CListView::ClientHeight() {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    return client.bottom;
}

HDC CListView::MeasureDC() {
    if (!m_measureDC) m_measureDC = CreateCompatibleDC(nullptr);
    return m_measureDC;
}

int CListView::GetItemHeight(int index) {
    if (index < 0 || index >= int(m_items.size())) return -1;
    CLVItem& item = m_items[size_t(index)];
    // Measured against the current client width, so a resize changes heights on the next call.
    item.CalcSizes(MeasureDC(), ClientWidth());
    return item.m_height;
}

int CListView::GetItemsHeight() {
    int total = 0;
    for (int i = 0; i < int(m_items.size()); ++i) total += GetItemHeight(i);
    return total;
}

const std::vector<int>& CListView::GetItemRowsHeights(int index) {
    // An out-of-range index gets a shared empty vector instead of a reference into m_items.
    static const std::vector<int> kNone;
    if (GetItemHeight(index) < 0) return kNone;
    return m_items[size_t(index)].m_rowHeights;
}

void CListView::UpdateScrollRange() {
    // For example, items totalling 300 pixels in a 200-pixel window give a maximum of 100; content
    // shorter than the window gives 0.
    m_scrollMax = std::max(0, GetItemsHeight() - ClientHeight());
    m_scrollPos = std::clamp(m_scrollPos, 0, m_scrollMax);
    if (!m_window) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMin = 0;
    info.nMax = m_scrollMax;
    info.nPos = m_scrollPos;
    SetScrollInfo(m_window, SB_VERT, &info, TRUE);
}

void CListView::SetScrollPosition(int position) {
    m_scrollPos = std::clamp(position, 0, m_scrollMax);
    if (m_window) SetScrollPos(m_window, SB_VERT, m_scrollPos, TRUE);
}

void CListView::StartGIFAnimation(CLVItem& item) {
    if (!m_window) return;
    // Only pictures not shown as text are animated, each in this window.
    for (CLVItemElement& element : item.m_elements)
        for (CItem* inline_ : element.items)
            if (inline_->GetKind() == ItemKind::Picture) {
                auto* picture = static_cast<CGIFItem*>(inline_);
                if (!picture->GetShowAsText()) picture->GetImage().Show(m_window, kUnplaced, kUnplaced);
            }
}

int CListView::AddItem(const CItems& items, const LOGFONTW& font, unsigned long colour, int scrollToEnd, int redraw) {
    CLVItem item;
    // The CItems are copied into the element, so the caller keeps its own items.
    item.m_elements.push_back(CLVItemElement{items, font, COLORREF(colour)});
    m_items.push_back(std::move(item));
    int index = int(m_items.size()) - 1;
    StartGIFAnimation(m_items.back());
    if (m_currentItem == -1) m_currentItem = 0;
    UpdateScrollRange();
    if (scrollToEnd) {
        m_currentItem = index;
        // Scrolling to the end also makes the new item the current one.
        SetScrollPosition(m_scrollMax);
    }
    if (redraw) Redraw();
    return index;
}

int CListView::AddItem(const CString& text, const LOGFONTW& font, unsigned long colour, int scrollToEnd, int redraw) {
    CItems items;
    const WCHAR* units = text;
    for (int i = 0; units[i]; ++i) items.push_back(new CCharItem(units[i]));
    items.JoinSurrogates();
    return AddItem(items, font, colour, scrollToEnd, redraw);
}

void CListView::AddSubItem(int index, const CItems& items, const LOGFONTW& font, unsigned long colour, int redraw) {
    if (index < 0 || index >= int(m_items.size())) return;
    CLVItem& item = m_items[size_t(index)];
    item.Invalidate();
    item.m_elements.push_back(CLVItemElement{items, font, COLORREF(colour)});
    StartGIFAnimation(item);  // Show acts once per picture: only the new ones start
    UpdateScrollRange();
    if (redraw) Redraw();
}

void CListView::AddSubItem(int index, const CString& text, const LOGFONTW& font, unsigned long colour, int redraw) {
    CItems items;
    const WCHAR* units = text;
    for (int i = 0; units[i]; ++i) items.push_back(new CCharItem(units[i]));
    items.JoinSurrogates();
    AddSubItem(index, items, font, colour, redraw);
}

void CListView::LoadData(const CLVItems& items) {
    // Replaces every item, then starts the pictures in the copies in this window.
    m_items = items;
    for (CLVItem& item : m_items) StartGIFAnimation(item);
    m_currentItem = m_items.empty() ? -1 : 0;
    m_scrollPos = 0;
    UpdateScrollRange();
    // Update makes the last item current and scrolls its top as high as the range allows.
    if (!m_items.empty()) Update(int(m_items.size()) - 1);
    else Redraw();
}

void CListView::SetFont(CString face, int height) {
    for (CLVItem& item : m_items) {
        item.Invalidate();
        for (CLVItemElement& element : item.m_elements) {
            element.font.lfHeight = height;
            const WCHAR* name = face;
            int i = 0;
            for (; name[i] && i < LF_FACESIZE - 1; ++i) element.font.lfFaceName[i] = name[i];
            element.font.lfFaceName[i] = 0;
        }
    }
    UpdateScrollRange();
    Redraw();
}

void CListView::ScrollToBottom(int) {
    UpdateScrollRange();
    if (m_scrollPos == m_scrollMax) return;
    SetScrollPosition(m_scrollMax);
    Redraw();
}

void CListView::Redraw() {
    if (!m_window) return;
    // No erase is requested; UpdateWindow paints at once instead of waiting for the next idle
    // moment.
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
}

void CListView::Show(int visible) {
    if (m_window) ShowWindow(m_window, visible ? SW_SHOW : SW_HIDE);
}

void CListView::SetFocus() {
    if (m_window) ::SetFocus(m_window);
}

void CListView::Enable(int enable) {
    if (m_window) EnableWindow(m_window, enable ? TRUE : FALSE);
}

void CListView::Update(int index) {
    if (m_items.empty()) return;
    if (index < 0) index = 0;
    if (index >= int(m_items.size())) return;
    m_currentItem = index;
    int top = 0;
    for (int i = 0; i < index; ++i) top += GetItemHeight(i);
    UpdateScrollRange();
    // Scrolls the item's top to the window's top, capped at the maximum. For example, tops at 0,
    // 120 and 250 with a maximum of 200 put the position at 200 for item 2.
    SetScrollPosition(std::min(top, m_scrollMax));
    Redraw();
}

void CListView::ScrollDown() {
    if (m_items.empty()) return;
    // In mode 0 the arrows move the current item and scroll just enough to show it; any other mode
    // scrolls by text rows.
    if (m_scrollMode == 0) {
        if (m_currentItem + 1 < int(m_items.size())) ++m_currentItem;
        int top = 0;
        for (int i = 0; i < m_currentItem; ++i) top += GetItemHeight(i);
        int bottom = top + GetItemHeight(m_currentItem);
        // The bottom is brought into view first, then the top, so an item taller than the window
        // shows its top.
        if (bottom > m_scrollPos + ClientHeight()) SetScrollPosition(bottom - ClientHeight());
        if (top < m_scrollPos) SetScrollPosition(top);
        Redraw();
        return;
    }
    // Finds the first item reaching past the bottom edge and its first row ending past it, then
    // puts that row's bottom at the window's bottom. For example, with edge 200, item top 150 and
    // rows 30 and 40, the row ending at 220 gives position 20 in a 200-pixel window.
    const int edge = m_scrollPos + ClientHeight();
    int top = 0;
    for (int i = 0; i < int(m_items.size()); ++i) {
        int height = GetItemHeight(i);
        if (top + height > edge) {
            const std::vector<int>& rows = m_items[size_t(i)].m_rowHeights;
            int rowBottom = top;
            for (size_t r = 0; r < rows.size(); ++r) {
                rowBottom += rows[r];
                if (rowBottom > edge) {
                    SetScrollPosition(rowBottom - ClientHeight());
                    // The current item changes only when its last row comes into view.
                    if (r + 1 == rows.size()) m_currentItem = i;
                    Redraw();
                    return;
                }
            }
        }
        top += height;
    }
}

void CListView::ScrollUp() {
    if (m_items.empty()) return;
    if (m_scrollMode == 0) {
        if (m_currentItem > 0) --m_currentItem;
        int top = 0;
        for (int i = 0; i < m_currentItem; ++i) top += GetItemHeight(i);
        if (top < m_scrollPos) SetScrollPosition(top);
        Redraw();
        return;
    }
    const int edge = m_scrollPos;
    int top = 0;
    for (int i = 0; i < int(m_items.size()); ++i) {
        int height = GetItemHeight(i);
        // Picks the item cut by the top edge: its top lies above the edge and its bottom at or
        // below it.
        if (top < edge && edge <= top + height) {
            const std::vector<int>& rows = m_items[size_t(i)].m_rowHeights;
            int rowTop = top + height;
            // Rows are walked from the last one up; the first whose top lies above the edge is
            // scrolled to the window's top.
            for (size_t r = rows.size(); r-- > 0;) {
                rowTop -= rows[r];
                if (rowTop < edge) {
                    SetScrollPosition(rowTop);
                    // Only reaching the item's first row makes it current.
                    if (r == 0) m_currentItem = i;
                    Redraw();
                    return;
                }
            }
        }
        top += height;
    }
}

void CListView::OnKey(UINT key) {
    switch (key) {
    case VK_UP: ScrollUp(); break;
    case VK_DOWN: ScrollDown(); break;
    case VK_PRIOR: OnScroll(SB_PAGEUP, 0); break;
    case VK_NEXT: OnScroll(SB_PAGEDOWN, 0); break;
    case VK_HOME: OnScroll(SB_TOP, 0); break;
    case VK_END: OnScroll(SB_BOTTOM, 0); break;
    default: break;
    }
}

void CListView::OnScroll(WORD request, int thumb) {
    switch (request) {
    // Line steps use the arrow-key logic, which repaints itself, so they return before the Redraw
    // below.
    case SB_LINEUP: ScrollUp(); return;
    case SB_LINEDOWN: ScrollDown(); return;
    // A page is one client height, and SetScrollPosition clamps it to the range.
    case SB_PAGEUP: SetScrollPosition(m_scrollPos - ClientHeight()); break;
    case SB_PAGEDOWN: SetScrollPosition(m_scrollPos + ClientHeight()); break;
    case SB_TOP: SetScrollPosition(0); break;
    case SB_BOTTOM: SetScrollPosition(m_scrollMax); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetScrollPosition(thumb); break;
    // Other requests, such as SB_ENDSCROLL, change nothing and skip the repaint.
    default: return;
    }
    Redraw();
}

void CListView::OnTap(int y) {
    // A tap makes the tapped item the current one.
    int top = -m_scrollPos;
    for (int i = 0; i < int(m_items.size()); ++i) {
        int height = GetItemHeight(i);
        if (y >= top && y < top + height) {
            if (m_currentItem != i) {
                m_currentItem = i;
                Redraw();
            }
            return;
        }
        top += height;
    }
}

void CListView::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    const int width = ClientWidth(), height = ClientHeight();
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, canvas);
    RECT client{0, 0, width, height};
    // A focused view gets a green 2-pixel frame over white; an unfocused one is plain white.
    if (GetFocus() == m_window) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 255, 0));
        HGDIOBJ oldPen = SelectObject(memory, pen);
        HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(WHITE_BRUSH));
        Rectangle(memory, 0, 0, width, height);
        SelectObject(memory, oldBrush);
        SelectObject(memory, oldPen);
        DeleteObject(pen);
    } else {
        FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    int y = -m_scrollPos;
    // Stops at the first item whose top is below the window. Items scrolled off above are measured
    // but not drawn.
    for (int i = 0; i < int(m_items.size()) && y < height; ++i) {
        CLVItem& item = m_items[size_t(i)];
        item.CalcSizes(MeasureDC(), width);
        if (y + item.m_height > 0) {
            // Rendering is redone only when NeedsRender reports it for this width.
            if (item.NeedsRender(width)) item.Render(memory, width);
            item.Draw(memory, POINT{0, y});
            if (i == m_currentItem) {
                RECT focus{1, y + 1, width - 1, y + item.m_height - 1};
                DrawFocusRect(memory, &focus);
            }
        }
        y += item.m_height;
    }
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(m_window, &paint);
}
