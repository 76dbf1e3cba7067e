// LISTBOX with one selection: entries with data, sorted or in the order
// given, drawn here or by the parent (LBS_OWNERDRAWFIXED), chosen by taps
// and keys; LBN_* go to the parent with LBS_NOTIFY.
#include <algorithm>

#include "platform/ui/controls/ItemList.h"

namespace platform::ui::controls {

namespace {

// Per-window state, attached at WM_CREATE and detached at WM_NCDESTROY; a selection of -1 means
// none, and `top` is the index of the entry in the first visible row.
struct ListBoxState {
    StateLife life;
    HWND window = nullptr;
    ItemList items;
    int selection = -1;
    int top = 0;
    int itemHeight = 0;  // 0: not measured yet
    bool hasFocus = false;
    bool scrollBarWanted = false;  // created with WS_VSCROLL: shown while the entries overflow
};

DWORD StyleOf(const ListBoxState& state) { return DWORD(GetWindowLongW(state.window, GWL_STYLE)); }
bool Notifies(const ListBoxState& state) { return (StyleOf(state) & LBS_NOTIFY) != 0; }

// Cached row height: the font's line height plus 2 (a 16-pixel font gives 18), or for owner-drawn
// lists whatever the parent writes into WM_MEASUREITEM, clamped to 1..255. WM_SETFONT resets the
// cache so the next call measures again.
int ItemHeight(ListBoxState& state) {
    if (state.itemHeight > 0) return state.itemHeight;
    int height = LineHeight(FontOf(state.window)) + 2;
    if (StyleOf(state) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        MEASUREITEMSTRUCT measure{ODT_LISTBOX, UINT(GetDlgCtrlID(state.window)), 0, 0, UINT(height), 0};
        if (HWND parent = GetParent(state.window))
            SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        height = int(std::clamp<UINT>(measure.itemHeight, 1u, 255u));
    }
    state.itemHeight = height;
    return height;
}

// Whole rows that fit the client height, never less than 1, so the paging keys and the scroll page
// always have a positive size; a 100-pixel client with 18-pixel rows gives 5.
int Rows(ListBoxState& state) {
    RECT client{};
    GetClientRect(state.window, &client);
    return std::max(1, int(client.bottom) / ItemHeight(state));
}

void UpdateScrollBar(ListBoxState& state) {
    int rows = Rows(state);
    // Clamping `top` happens even without a scroll bar, so after deletions or a resize the last
    // page stays full: 10 entries in 5 rows allow a top of at most 5.
    state.top = std::clamp(state.top, 0, std::max(0, state.items.Count() - rows));
    if (!state.scrollBarWanted) return;
    DWORD style = StyleOf(state);
    bool needed = state.items.Count() > rows || (style & LBS_DISABLENOSCROLL);
    // The style is rewritten only when the bar must appear or vanish; LBS_DISABLENOSCROLL keeps it
    // shown even when everything fits.
    if (needed != ((style & WS_VSCROLL) != 0)) {
        SetWindowLongW(state.window, GWL_STYLE, LONG(needed ? style | WS_VSCROLL : style & ~WS_VSCROLL));
        InvalidateRect(state.window, nullptr, FALSE);
    }
    if (!needed) return;
    // Range 0..count-1 with a page of `rows` makes the thumb's highest position match the largest
    // `top` that UpdateScrollBar allows.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, state.items.Count() - 1),
                    UINT(rows), state.top, 0};
    SetScrollInfo(state.window, SB_VERT, &info, TRUE);
}

// Called after anything that alters the count, the rows or `top`, so the scroll bar and the
// painted rows stay in step.
void Changed(ListBoxState& state) {
    UpdateScrollBar(state);
    InvalidateRect(state.window, nullptr, FALSE);
}

void ScrollTo(ListBoxState& state, int top) {
    top = std::clamp(top, 0, std::max(0, state.items.Count() - Rows(state)));
    // An unchanged top returns early, which avoids a needless repaint.
    if (top == state.top) return;
    state.top = top;
    Changed(state);
}

void EnsureVisible(ListBoxState& state, int index) {
    if (index < 0) return;
    int rows = Rows(state);
    // Scrolls as little as possible: an entry below the window becomes the last row, so with 5
    // rows, top 0 and index 12 the new top is 8.
    if (index < state.top) ScrollTo(state, index);
    else if (index >= state.top + rows) ScrollTo(state, index - rows + 1);
}

// Paints rows from `top` down until the client bottom or the last entry; owner-drawn lists get one
// WM_DRAWITEM per row with the entry's data and the selected, focus and disabled flags, and the
// others are filled and drawn here.
void Paint(ListBoxState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.window, &client);
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    bool ownerDrawn = (StyleOf(state) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    bool enabled = IsWindowEnabled(state.window);
    int height = ItemHeight(state);
    int y = 0;
    for (int i = state.top; i < state.items.Count() && y < client.bottom; ++i, y += height) {
        RECT row{0, y, client.right, y + height};
        bool selected = i == state.selection;
        if (ownerDrawn) {
            DRAWITEMSTRUCT draw{ODT_LISTBOX, UINT(GetDlgCtrlID(state.window)), UINT(i), ODA_DRAWENTIRE, 0,
                                state.window, dc, row, ULONG_PTR(state.items.At(size_t(i)).data)};
            if (selected) draw.itemState |= ODS_SELECTED;
            if (selected && state.hasFocus) draw.itemState |= ODS_FOCUS;
            if (!enabled) draw.itemState |= ODS_DISABLED;
            if (HWND parent = GetParent(state.window)) SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            continue;
        }
        FillSolid(dc, row, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW));
        COLORREF ink = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                       : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                  : GetSysColor(COLOR_WINDOWTEXT);
        DrawLine(dc, state.items.At(size_t(i)).text, RECT{row.left + 2, row.top, row.right - 2, row.bottom}, ink);
        if (selected && state.hasFocus) DrawFocusRect(dc, &row);
    }
    // WM_ERASEBKGND returns 1 without erasing, so the space below the last entry has to be filled
    // here.
    if (y < client.bottom) FillSolid(dc, RECT{0, y, client.right, client.bottom}, GetSysColor(COLOR_WINDOW));
    SelectObject(dc, old);
}

// A change the user made: told to the parent with LBS_NOTIFY.
void Choose(ListBoxState& state, int index) {
    if (state.items.Count() == 0) return;
    // Clamping makes keys that run past either end stop on the first or last entry.
    index = std::clamp(index, 0, state.items.Count() - 1);
    EnsureVisible(state, index);
    // The entry is scrolled into view even when it is already selected, but only a real change is
    // repainted and reported.
    if (index == state.selection) return;
    state.selection = index;
    InvalidateRect(state.window, nullptr, FALSE);
    if (Notifies(state)) Command(state.window, LBN_SELCHANGE);
}

void OnKeyDown(ListBoxState& state, UINT key) {
    // With no selection (-1) Down and Home pick 0, PageDown picks rows-1 and PageUp clamps to 0;
    // with 5 rows and entry 7 selected, PageUp picks 3 and PageDown 11.
    int rows = Rows(state), current = state.selection;
    switch (key) {
    case VK_UP: Choose(state, current < 0 ? 0 : current - 1); break;
    case VK_DOWN: Choose(state, current + 1); break;
    case VK_PRIOR: Choose(state, current - rows + 1); break;
    case VK_NEXT: Choose(state, current < 0 ? rows - 1 : current + rows - 1); break;
    case VK_HOME: Choose(state, 0); break;
    case VK_END: Choose(state, state.items.Count() - 1); break;
    default: break;
    }
}

// -1 for a point outside the client area or below the last entry.
int ItemFromPoint(ListBoxState& state, POINT at) {
    RECT client{};
    GetClientRect(state.window, &client);
    if (!Contains(client, at)) return -1;
    int index = state.top + int(at.y) / ItemHeight(state);
    return index < state.items.Count() ? index : -1;
}

// Selection set by the program: it is not reported to the parent, and an invalid index, -1
// included, clears the selection and returns LB_ERR.
LRESULT SetSelection(ListBoxState& state, WPARAM index) {
    bool valid = state.items.Valid(index);
    state.selection = valid ? int(index) : -1;
    if (valid) EnsureVisible(state, state.selection);
    InvalidateRect(state.window, nullptr, FALSE);
    return valid ? LRESULT(index) : LB_ERR;
}

LRESULT CALLBACK ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        ListBoxState* state = AttachState<ListBoxState>(window);
        state->window = window;
        // Whether WS_VSCROLL was present at creation is remembered, because UpdateScrollBar later
        // adds and removes that style itself.
        state->scrollBarWanted = (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0;
        UpdateScrollBar(*state);
        return 0;
    }
    ListBoxState* found = StateOf<ListBoxState>(window);
    // Messages that arrive before WM_CREATE or after the state is detached go to the default
    // procedure.
    if (!found) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<ListBoxState> use(found);
    ListBoxState& state = *found;
    // The style is read for each message, so LBS_SORT set later applies to later adds.
    bool sorted = (StyleOf(state) & LBS_SORT) != 0;
    switch (message) {
    case WM_NCDESTROY: DetachState<ListBoxState>(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    // Reporting the background as erased avoids flicker; Paint covers every pixel of the client
    // area.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Changed(state); return 0;
    case WM_SETFONT:
        DefWindowProcW(window, message, wParam, lParam);
        // Setting the height to 0 makes ItemHeight measure again with the new font.
        state.itemHeight = 0;
        Changed(state);
        return 0;
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
        state.hasFocus = true;
        InvalidateRect(window, nullptr, FALSE);
        if (Notifies(state)) Command(window, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.hasFocus = false;
        InvalidateRect(window, nullptr, FALSE);
        if (Notifies(state)) Command(window, LBN_KILLFOCUS);
        return 0;
    // Asks the dialog manager to pass arrow keys and characters to the list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != window) SetFocus(window);
        int index = ItemFromPoint(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (index < 0) return 0;
        Choose(state, index);
        // IsWindow is checked because Choose may have sent LBN_SELCHANGE to the parent, which can
        // destroy the list while handling it.
        if (message == WM_LBUTTONDBLCLK && IsWindow(window) && Notifies(state)) Command(window, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: OnKeyDown(state, UINT(wParam)); return 0;
    case WM_CHAR: {
        // Control characters are ignored.
        if (WCHAR(wParam) < 0x20) return 0;
        WCHAR prefix[2] = {WCHAR(wParam), 0};
        // Prefix search from just after the selection, so pressing the same letter again moves on
        // to the next entry that starts with it.
        int at = state.items.Find(WPARAM(INT_PTR(state.selection)), prefix, false);
        if (at >= 0) Choose(state, at);
        return 0;
    }
    case WM_VSCROLL: {
        int rows = Rows(state);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(state, state.top - 1); break;
        case SB_LINEDOWN: ScrollTo(state, state.top + 1); break;
        case SB_PAGEUP: ScrollTo(state, state.top - rows); break;
        case SB_PAGEDOWN: ScrollTo(state, state.top + rows); break;
        case SB_TOP: ScrollTo(state, 0); break;
        // Passing the count lets ScrollTo clamp it to the last full page.
        case SB_BOTTOM: ScrollTo(state, state.items.Count()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            // The tracked position lies in the range set by UpdateScrollBar and is clamped again
            // by ScrollTo.
            if (GetScrollInfo(window, SB_VERT, &info)) ScrollTo(state, info.nTrackPos);
            break;
        }
        default: break;
        }
        return 0;
    }

    case LB_ADDSTRING: {
        int at = state.items.Add(reinterpret_cast<LPCWSTR>(lParam), sorted);
        // A refused add (-2) leaves the selection alone; an entry inserted at or above the
        // selection pushes it down by one.
        FollowInsert(state.selection, at);
        Changed(state);
        return at;
    }
    case LB_INSERTSTRING: {
        int at = state.items.Insert(wParam, reinterpret_cast<LPCWSTR>(lParam));
        FollowInsert(state.selection, at);
        Changed(state);
        return at;
    }
    case LB_DELETESTRING: {
        int left = state.items.Delete(wParam);
        if (left < 0) return LB_ERR;
        // Deleting the selected entry clears the selection; deleting one above it moves it up by
        // one.
        FollowDelete(state.selection, int(wParam));
        Changed(state);
        return left;
    }
    case LB_RESETCONTENT:
        state.items.Clear();
        state.selection = -1;
        state.top = 0;
        Changed(state);
        return LB_OKAY;
    case LB_GETCOUNT: return state.items.Count();
    case LB_GETCURSEL: return state.selection;
    case LB_SETCURSEL: return SetSelection(state, wParam);
    case LB_GETSEL: return state.items.Valid(wParam) ? (int(wParam) == state.selection ? 1 : 0) : LB_ERR;
    case LB_SETSEL: return LB_ERR;  // a single-selection list takes LB_SETCURSEL
    case LB_GETTEXT: return state.items.GetText(wParam, reinterpret_cast<LPWSTR>(lParam));
    case LB_GETTEXTLEN: return state.items.TextLength(wParam);
    case LB_GETITEMDATA: return state.items.Valid(wParam) ? state.items.At(wParam).data : LB_ERR;
    case LB_SETITEMDATA: return state.items.SetData(wParam, lParam) ? LB_OKAY : LB_ERR;
    case LB_FINDSTRING: return state.items.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_FINDSTRINGEXACT: return state.items.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    case LB_SELECTSTRING: {
        int at = state.items.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        if (at >= 0) SetSelection(state, WPARAM(at));
        return at;
    }
    case LB_GETTOPINDEX: return state.top;
    case LB_SETTOPINDEX:
        if (!state.items.Valid(wParam)) return LB_ERR;
        ScrollTo(state, int(wParam));
        return LB_OKAY;
    case LB_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !state.items.Valid(wParam)) return LB_ERR;
        RECT client{};
        GetClientRect(window, &client);
        // Entries above the visible area give a negative y: with top 3, index 1 and 18-pixel rows
        // the rectangle starts at -36.
        int y = (int(wParam) - state.top) * ItemHeight(state);
        *rect = RECT{0, y, client.right, y + ItemHeight(state)};
        return LB_OKAY;
    }
    case LB_SETITEMHEIGHT:
        // Only the low word of lParam is used; 0 and anything over 255 are refused, which matches
        // ItemHeight's clamp.
        if (LOWORD(lParam) < 1 || LOWORD(lParam) > 255) return LB_ERR;
        state.itemHeight = LOWORD(lParam);
        Changed(state);
        return LB_OKAY;
    case LB_GETITEMHEIGHT: return ItemHeight(state);
    case LB_ITEMFROMPOINT: {
        // Low word: the nearest entry; high word 1 when the point lies outside.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int index = ItemFromPoint(state, at);
        if (index >= 0) return index;
        // The row under the point, clamped to the entries: with top 0, 5 entries, 18-pixel rows
        // and y 200 the row is 11, which clamps to 4.
        int nearest = std::clamp(state.top + int(at.y) / ItemHeight(state), 0, std::max(0, state.items.Count() - 1));
        return MAKELPARAM(nearest, 1);
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// Registers the procedure under the standard list box class name.
void RegisterListBox() { RegisterControlClass(WC_LISTBOXW, ListBoxProcedure); }

}  // namespace platform::ui::controls
