// The combo box's dropped list: a pop-up over every other window that
// takes the stylus while it is open, so a tap on an entry chooses it and a
// tap anywhere else closes the list without a change. The focus stays in
// the combo box, which handles the keys.
#include <algorithm>

#include "platform/ui/controls/ComboBoxState.h"

namespace platform::ui::controls {

namespace {

// The class name is passed both to the registration and to CreateWindowExW, so the two must stay
// the same string.
constexpr LPCWSTR kDropListClass = u"ComboLBox";

// Finds the combo's state from the list. The list's extra bytes hold the combo window, which
// CreateDropList stores. The state is returned only while that combo still names this list as its
// dropList, so a list that has been replaced, or a message that comes before the handle is stored,
// gets default handling.
ComboBoxState* ComboOf(HWND list) {
    HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(list, 0));
    if (!IsWindow(combo)) return nullptr;
    ComboBoxState* state = StateOf<ComboBoxState>(combo);
    return state && state->dropList == list ? state : nullptr;
}

// Only a list created with WS_VSCROLL has a bar. The range runs over all entries and the page is
// the visible rows, so the furthest thumb position equals ScrollList's upper clamp: 10 entries and
// 4 rows give range 0..9, page 4, and a top of at most 6.
void SyncScrollBar(ComboBoxState& state, HWND list) {
    if (!(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL)) return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, state.items.Count() - 1,
                    UINT(DropListRows(state)), state.listTop, 0};
    SetScrollInfo(list, SB_VERT, &info, TRUE);
}

void ScrollList(ComboBoxState& state, HWND list, int top) {
    int rows = DropListRows(state);
    // Clamps so the last page stays full. With 10 entries and 4 rows the top stays within 0..6;
    // with fewer entries than rows it is 0.
    top = std::clamp(top, 0, std::max(0, state.items.Count() - rows));
    // Paging past either end leaves the top unchanged, and this return spares a repaint.
    if (top == state.listTop) return;
    state.listTop = top;
    SyncScrollBar(state, list);
    InvalidateRect(list, nullptr, FALSE);
}

// Draws rows from listTop down until the entries or the client area run out, with the highlighted
// entry in highlight colours. The combo's font is selected for the loop and restored afterwards.
void Paint(ComboBoxState& state, HWND list, HDC dc) {
    RECT client{};
    GetClientRect(list, &client);
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    int height = ComboItemHeight(state);
    int y = 0;
    for (int i = state.listTop; i < state.items.Count() && y < client.bottom; ++i, y += height) {
        RECT row{0, y, client.right, y + height};
        bool marked = i == state.highlighted;
        FillSolid(dc, row, marked ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW));
        DrawLine(dc, state.items.At(size_t(i)).text, RECT{row.left + 2, row.top, row.right - 2, row.bottom},
                 marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    }
    // The area below the last entry is filled here because WM_ERASEBKGND erases nothing.
    if (y < client.bottom) FillSolid(dc, RECT{0, y, client.right, client.bottom}, GetSysColor(COLOR_WINDOW));
    SelectObject(dc, old);
}

int RowAt(ComboBoxState& state, HWND list, POINT at) {
    RECT client{};
    GetClientRect(list, &client);
    if (!Contains(client, at)) return -1;
    // Example: with a row height of 16 and listTop 3, y 40 gives entry 3 + 40/16 = 5. Points
    // outside the client area, or below the last entry, give -1.
    int index = state.listTop + int(at.y) / ComboItemHeight(state);
    return index < state.items.Count() ? index : -1;
}

// Taps arrive here wherever they land while the list holds the stylus.
void OnStylus(ComboBoxState& state, HWND list, UINT message, POINT at) {
    // While the list has capture, coordinates are client-relative even outside it. Testing in
    // screen terms against the window rectangle counts the border and the scroll bar as inside.
    RECT client{}, window{};
    GetClientRect(list, &client);
    GetWindowRect(list, &window);
    POINT screen = at;
    ClientToScreen(list, &screen);
    bool inside = Contains(window, screen);
    if (message == WM_LBUTTONDOWN && !inside) {
        CloseUp(state, false);
        return;
    }
    if (!inside) return;
    // A point right of the client area but inside the window is over the scroll bar. Here the bar
    // takes only presses, one page per press.
    if (at.x >= client.right) {
        // The scroll bar: the upper half pages up, the lower half down.
        if (message == WM_LBUTTONDOWN)
            ScrollList(state, list, state.listTop + (at.y < client.bottom / 2 ? -1 : 1) * DropListRows(state));
        return;
    }
    // Moves and presses over an entry move the highlight, and releasing over one chooses it. A
    // release over no entry leaves the list open.
    int row = RowAt(state, list, at);
    if (row < 0) return;
    if (row != state.highlighted) {
        state.highlighted = row;
        InvalidateRect(list, nullptr, FALSE);
    }
    if (message == WM_LBUTTONUP) CloseUp(state, true);
}

LRESULT CALLBACK DropListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboBoxState* state = ComboOf(list);
    if (!state) return DefWindowProcW(list, message, wParam, lParam);
    StateUse<ComboBoxState> use(state);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(list, &paint);
        if (dc) Paint(*state, list, dc);
        EndPaint(list, &paint);
        // Keeps the bar in step after the entries or the list's size change.
        SyncScrollBar(*state, list);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // A double tap is handled as a fresh press.
        OnStylus(*state, list, message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message,
                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_VSCROLL: {
        int rows = DropListRows(*state);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollList(*state, list, state->listTop - 1); break;
        case SB_LINEDOWN: ScrollList(*state, list, state->listTop + 1); break;
        case SB_PAGEUP: ScrollList(*state, list, state->listTop - rows); break;
        case SB_PAGEDOWN: ScrollList(*state, list, state->listTop + rows); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            // A thumb drag reads the tracked position, which is an entry index because the range
            // counts entries.
            if (GetScrollInfo(list, SB_VERT, &info)) ScrollList(*state, list, info.nTrackPos);
            break;
        }
        default: break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Something else took the stylus: the list cannot stay open.
        if (reinterpret_cast<HWND>(lParam) != list) CloseUp(*state, false);
        return 0;
    default: return DefWindowProcW(list, message, wParam, lParam);
    }
}

}  // namespace

int DropListRows(ComboBoxState& state) {
    // Before the list exists, one row is assumed. Otherwise a 100-pixel client area with 16-pixel
    // rows gives 6, and never fewer than 1.
    if (!state.dropList) return 1;
    RECT client{};
    GetClientRect(state.dropList, &client);
    return std::max(1, int(client.bottom) / ComboItemHeight(state));
}

HWND CreateDropList(ComboBoxState& state, const RECT& at) {
    HWND owner = GetParent(state.window);
    // Estimates the rows before the window exists, from the requested height less 2. A 82-pixel
    // rectangle with 16-pixel rows gives 5, so 6 entries get a scroll bar.
    int rows = std::max(1, int(at.bottom - at.top - 2) / ComboItemHeight(state));
    DWORD style = WS_POPUP | WS_BORDER | (state.items.Count() > rows ? WS_VSCROLL : 0);
    // The list is topmost and never activated, and it is shown with SW_SHOWNA, so the combo keeps
    // the focus and its keys while the list floats. Its owner is the combo's parent.
    HWND list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kDropListClass, u"", style, at.left, at.top,
                                at.right - at.left, at.bottom - at.top, owner, nullptr, nullptr, nullptr);
    // On failure, state.dropList stays untouched.
    if (!list) return nullptr;
    // The combo handle is stored before dropList is set, so ComboOf accepts the list from this
    // point on.
    SetWindowLongPtrW(list, 0, reinterpret_cast<LONG_PTR>(state.window));
    state.dropList = list;
    SyncScrollBar(state, list);
    ShowWindow(list, SW_SHOWNA);
    // Capture is taken last, once the list is visible and recognised, so every tap goes to
    // OnStylus.
    SetCapture(list);
    return list;
}

// Registered with style 0, not the default CS_DBLCLKS.
void RegisterComboDropList() { RegisterControlClass(kDropListClass, DropListProcedure, 0); }

}  // namespace platform::ui::controls
