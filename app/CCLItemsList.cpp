/*
 * Draws the conversation switcher strip and keeps its contacts: a vector of borrowed items with
 * one current item, changed by Select, Add, Remove and Clear under the owner's lock. Key presses
 * and taps call Move, which steps the current item under that lock, repaints and posts the change
 * to the parent. OnPaint draws the current item, the arrows and a focus frame into an off-screen
 * bitmap, holding the lock only around the item's Draw.
 */
#include "app/CCLItemsList.h"

#include <algorithm>

#include "imbridge/CDrawInfo.h"

namespace {

const WCHAR kClassName[] = u"CL Items List Wnd Class";
constexpr int kArrowsWidth = 20;
constexpr COLORREF kFocusFrame = RGB(0, 0xff, 0);

}  // namespace

CCLItemsList::~CCLItemsList() {
    if (m_window && IsWindow(m_window)) {
        // The user data is cleared before DestroyWindow, so the messages sent during destruction
        // go to DefWindowProcW instead of this object.
        SetWindowLongPtrW(m_window, GWL_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_arrows) DeleteObject(m_arrows);
}

HWND CCLItemsList::Create(const RECT& rect, HWND parent, UINT id, HINSTANCE resources) {
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, kClassName, &existing)) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kClassName;
        if (!RegisterClassW(&windowClass)) return nullptr;
    }
    if (!m_arrows) m_arrows = LoadBitmapW(resources, MAKEINTRESOURCEW(129));
    m_window = CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent,
                               reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, this);
    return m_window;
}

void CCLItemsList::Select(CCLItem* item) {
    if (!item) return;
    if (std::find(m_items.begin(), m_items.end(), item) == m_items.end()) m_items.push_back(item);
    m_current = item;
}

void CCLItemsList::Add(CCLItem* item) {
    if (!item) return;
    if (std::find(m_items.begin(), m_items.end(), item) == m_items.end()) m_items.push_back(item);
    if (!m_current) m_current = item;
}

CCLItem* CCLItemsList::Remove(CCLItem* item) {
    auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found == m_items.end()) return m_current;
    size_t index = size_t(found - m_items.begin());
    m_items.erase(found);
    if (m_current == item) {
        // Example: items [A, B, C] with C current at index 2; after the erase the index is clamped
        // to 1, so B becomes current. Removing B at index 1 instead makes C current.
        if (m_items.empty()) m_current = nullptr;
        else m_current = m_items[std::min(index, m_items.size() - 1)];
    }
    return m_current;
}

void CCLItemsList::Clear() {
    m_items.clear();
    m_current = nullptr;
}

bool CCLItemsList::Contains(CCLItem* item) const {
    return item && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

CCLItem* CCLItemsList::Step(int delta) const {
    auto found = std::find(m_items.begin(), m_items.end(), m_current);
    // When the current item is not in the list, it is returned unchanged, possibly null.
    if (found == m_items.end()) return m_current;
    int count = int(m_items.size());
    int index = int(found - m_items.begin());
    // Adding count before the second modulo keeps negative steps in range: with 3 items, index 0
    // and delta -1, ((-1 % 3) + 3) % 3 is 2.
    return m_items[size_t(((index + delta) % count + count) % count)];
}

void CCLItemsList::Redraw() {
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

void CCLItemsList::Move(int delta) {
    CCLItem* next = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // With fewer than two contacts there is nothing to step to, so no repaint or message
        // follows.
        if (m_items.size() < 2) return;
        next = Step(delta);
        m_current = next;
    }
    Redraw();
    // The parent checks the contact against its conversations before use.
    PostMessageW(GetParent(m_window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_window), kChanged),
                 reinterpret_cast<LPARAM>(next));
}

void CCLItemsList::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    RECT client{};
    GetClientRect(m_window, &client);
    HDC memory = CreateCompatibleDC(dc);
    // At least 1x1, so the bitmap is made even for an empty client area.
    HBITMAP canvas = CreateCompatibleBitmap(dc, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, canvas);
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    bool several = false;
    {
        // The item is borrowed and may be dropped from the program loop, so it is only drawn under
        // the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        several = m_items.size() >= 2;
        if (m_current) {
            CDrawInfo info;
            info.hDC = memory;
            info.rcItem = client;
            // The arrow strip's width is kept free when there are arrows to show.
            if (several) info.rcItem.right -= kArrowsWidth;
            info.bSelected = 0;
            info.bDrawIcon = 1;
            info.fontName = CString(u"Tahoma");
            info.fontHeight = 16;
            m_current->Draw(info);
        }
    }
    if (several && m_arrows) {
        BITMAP size{};
        GetObjectW(m_arrows, sizeof size, &size);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_arrows);
        // White in the arrow bitmap is drawn transparent, and at most kArrowsWidth columns of it
        // are used.
        int y = (client.bottom - size.bmHeight) / 2;
        TransparentImage(memory, client.right - kArrowsWidth, y, kArrowsWidth, size.bmHeight, source, 0, 0,
                         std::min<int>(size.bmWidth, kArrowsWidth), size.bmHeight, RGB(0xff, 0xff, 0xff));
        SelectObject(source, old);
        DeleteDC(source);
    }
    // A 2-pixel green frame marks the focused strip; the focus messages call Redraw so it appears
    // and goes.
    if (GetFocus() == m_window) {
        HBRUSH green = CreateSolidBrush(kFocusFrame);
        RECT edges[4] = {{0, 0, client.right, 2},
                         {0, client.bottom - 2, client.right, client.bottom},
                         {0, 0, 2, client.bottom},
                         {client.right - 2, 0, client.right, client.bottom}};
        for (RECT& edge : edges) FillRect(memory, &edge, green);
        DeleteObject(green);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(m_window, &paint);
}

LRESULT CALLBACK CCLItemsList::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Stores the list passed by Create as the creation parameter; messages before WM_CREATE
        // find no list and go to DefWindowProcW.
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* list = reinterpret_cast<CCLItemsList*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (!list) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        list->OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        list->Redraw();
        return 0;
    case WM_GETDLGCODE:
        // Takes the arrow keys itself instead of letting the dialog move focus with them.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: list->Move(-1); break;
        case VK_RIGHT: list->Move(1); break;
        // Up and Down move the dialog focus to the previous or next control.
        case VK_UP: SendMessageW(GetParent(window), WM_NEXTDLGCTL, 1, 0); break;
        case VK_DOWN: SendMessageW(GetParent(window), WM_NEXTDLGCTL, 0, 0); break;
        default: break;
        }
        return 0;
    case WM_LBUTTONDOWN: {
        ::SetFocus(window);
        RECT client{};
        GetClientRect(window, &client);
        int x = short(LOWORD(lParam));
        // The right 10 pixels step forward and the 10 before them step back; together they are the
        // 20 that OnPaint gives the arrows.
        if (x >= client.right - 10) list->Move(1);
        else if (x >= client.right - kArrowsWidth) list->Move(-1);
        return 0;
    }
    case WM_DESTROY:
        // Clears m_window so Redraw and the destructor skip the dead window.
        list->m_window = nullptr;
        SetWindowLongPtrW(window, GWL_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
