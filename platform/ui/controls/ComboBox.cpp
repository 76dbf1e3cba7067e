// COMBOBOX as a drop-down list (CBS_DROPDOWNLIST): a field showing the
// chosen entry and an arrow; a tap or F4 drops the list over the other
// windows (ComboDropList.cpp), the arrow keys change the entry in place.
// Other combo styles behave as a drop-down list too.
#include <algorithm>

#include "platform/ui/controls/ComboBoxState.h"

namespace platform::ui::controls {

namespace {

// F4 drops and closes the list, as on the desktop.
constexpr UINT kF4Key = 0x73;

// The field is one text line plus 6 pixels, whatever height the window was created with.
int FieldHeight(HWND window) { return LineHeight(FontOf(window)) + 6; }

// Keeps the width and position and sets only the height.
void FitFieldHeight(ComboBoxState& state) {
    RECT rect{};
    GetWindowRect(state.window, &rect);
    SetWindowPos(state.window, nullptr, 0, 0, rect.right - rect.left, FieldHeight(state.window),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Redraw(ComboBoxState& state) {
    InvalidateRect(state.window, nullptr, FALSE);
    if (state.dropList) InvalidateRect(state.dropList, nullptr, FALSE);
}

// The arrow button is one scroll-bar width wide at the right edge, its left side kept at x >= 1
// for narrow windows. A one-pixel frame-colour line separates it from the field.
void Paint(ComboBoxState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.window, &client);
    bool enabled = IsWindowEnabled(state.window);
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    FrameSolid(dc, client, GetSysColor(COLOR_WINDOWFRAME));
    RECT button{std::max<LONG>(1, client.right - 1 - arrow), 1, client.right - 1, client.bottom - 1};
    RECT field{1, 1, button.left, client.bottom - 1};
    // The field is highlighted only while it has focus and the list is closed.
    bool marked = state.hasFocus && !state.dropList;
    FillSolid(dc, field, marked ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW));
    FillSolid(dc, button, GetSysColor(COLOR_BTNFACE));
    FillSolid(dc, RECT{button.left, 1, button.left + 1, client.bottom - 1}, GetSysColor(COLOR_WINDOWFRAME));
    // The arrow: a small triangle pointing down.
    COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // Three rows 5, 3 and 1 pixels wide, each centred on cx.
    for (int row = 0; row < 3; ++row) FillSolid(dc, RECT{cx - 2 + row, cy + row, cx + 3 - row, cy + row + 1}, ink);
    // With no valid selection, such as -1, the field is left empty.
    if (state.items.Valid(WPARAM(state.selection))) {
        HGDIOBJ old = SelectObject(dc, FontOf(state.window));
        COLORREF colour = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                          : marked ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : GetSysColor(COLOR_WINDOWTEXT);
        DrawLine(dc, state.items.At(size_t(state.selection)).text, RECT{field.left + 2, field.top, field.right - 1, field.bottom},
                 colour);
        SelectObject(dc, old);
    }
}

void ChooseInPlace(ComboBoxState& state, int index) {
    // A target past either end is clamped. CBN_SELCHANGE goes out only when the entry really
    // changes: with selection 0, Up gives -1, which clamps to 0, so nothing is sent.
    index = std::clamp(index, 0, state.items.Count() - 1);
    if (state.items.Count() == 0 || index == state.selection) return;
    state.selection = index;
    Redraw(state);
    Command(state.window, CBN_SELCHANGE);
}

void MoveHighlight(ComboBoxState& state, int index) {
    if (state.items.Count() == 0) return;
    state.highlighted = std::clamp(index, 0, state.items.Count() - 1);
    int rows = DropListRows(state);
    if (state.highlighted < state.listTop) state.listTop = state.highlighted;
    // Scrolls so the highlighted row stays visible: with 5 rows and listTop 0, highlighting 7 sets
    // listTop to 3.
    if (state.highlighted >= state.listTop + rows) state.listTop = state.highlighted - rows + 1;
    Redraw(state);
}

void OnKeyDown(ComboBoxState& state, UINT key) {
    bool dropped = state.dropList != nullptr;
    int current = dropped ? state.highlighted : state.selection;
    // Page Up and Page Down move one page of list rows while the list is dropped, and one entry in
    // place.
    int page = dropped ? DropListRows(state) : 1;
    int target;
    switch (key) {
    case VK_UP: target = current - 1; break;
    case VK_DOWN: target = current + 1; break;
    case VK_PRIOR: target = current - page; break;
    case VK_NEXT: target = current + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = state.items.Count() - 1; break;
    case kF4Key:
        if (dropped) CloseUp(state, true);
        else DropDown(state);
        return;
    case VK_RETURN:
        if (dropped) CloseUp(state, true);
        return;
    case VK_ESCAPE:
        if (dropped) CloseUp(state, false);
        return;
    default: return;
    }
    // With no current entry, Up and Down both go to the first entry.
    if (current < 0 && (key == VK_DOWN || key == VK_UP)) target = 0;
    if (dropped)
        MoveHighlight(state, target);
    else
        ChooseInPlace(state, target);
}

// A typed letter picks the next entry that starts with it.
void OnChar(ComboBoxState& state, WCHAR character) {
    // Control characters such as Backspace or Tab pick nothing.
    if (character < 0x20) return;
    WCHAR prefix[2] = {character, 0};
    int start = state.dropList ? state.highlighted : state.selection;
    // The current entry is passed to Find as the starting point; a negative result means no match.
    int found = state.items.Find(WPARAM(INT_PTR(start)), prefix, false);
    if (found < 0) return;
    if (state.dropList)
        MoveHighlight(state, found);
    else
        ChooseInPlace(state, found);
}

// An invalid index, including -1 passed as WPARAM, clears the selection and returns CB_ERR. No
// CBN_SELCHANGE is sent.
LRESULT SetSelection(ComboBoxState& state, WPARAM index) {
    bool valid = state.items.Valid(index);
    state.selection = valid ? int(index) : -1;
    state.highlighted = state.selection;
    Redraw(state);
    return valid ? LRESULT(index) : CB_ERR;
}

LRESULT CALLBACK ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        ComboBoxState* state = AttachState<ComboBoxState>(window);
        state->window = window;
        // The height given at creation is kept as the height of the dropped list before
        // FitFieldHeight shrinks the window to one field.
        state->dropHeight = reinterpret_cast<const CREATESTRUCTW*>(lParam)->cy;
        FitFieldHeight(*state);
        return 0;
    }
    ComboBoxState* found = StateOf<ComboBoxState>(window);
    if (!found) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<ComboBoxState> use(found);
    ComboBoxState& state = *found;
    DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
    bool sorted = (style & CBS_SORT) != 0;
    switch (message) {
    case WM_DESTROY:
        if (state.dropList) {
            HWND list = state.dropList;
            // dropList is cleared before DestroyWindow, so code that runs during the destruction
            // already sees the list as closed.
            state.dropList = nullptr;
            DestroyWindow(list);
        }
        return 0;
    case WM_NCDESTROY: DetachState<ComboBoxState>(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        DefWindowProcW(window, message, wParam, lParam);
        FitFieldHeight(state);
        Redraw(state);
        return 0;
    case WM_ENABLE: Redraw(state); return 0;
    case WM_SETFOCUS:
        state.hasFocus = true;
        Redraw(state);
        Command(window, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing focus closes the list without taking the highlighted entry.
        CloseUp(state, false);
        state.hasFocus = false;
        Redraw(state);
        Command(window, CBN_KILLFOCUS);
        return 0;
    // While the list is dropped, every key, Enter and Escape included, comes to the combo instead
    // of the dialog manager.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (state.dropList ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != window) SetFocus(window);
        // SetFocus can run handlers that destroy the window or move focus elsewhere; in either
        // case the tap is ignored.
        if (!IsWindow(window) || GetFocus() != window) return 0;
        if (state.dropList)
            CloseUp(state, false);
        else
            DropDown(state);
        return 0;
    case WM_KEYDOWN: OnKeyDown(state, UINT(wParam)); return 0;
    case WM_CHAR: OnChar(state, WCHAR(wParam)); return 0;
    case WM_GETTEXT: {
        if (!state.items.Valid(WPARAM(state.selection))) return CopyText(u"", reinterpret_cast<LPWSTR>(lParam), int(wParam));
        return CopyText(state.items.At(size_t(state.selection)).text, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    }
    // With no selection this returns 0, not an error.
    case WM_GETTEXTLENGTH: return std::max(0, state.items.TextLength(WPARAM(state.selection)));
    case WM_SETTEXT: return TRUE;  // a drop-down list shows only its entries

    case CB_ADDSTRING: {
        int at = state.items.Add(reinterpret_cast<LPCWSTR>(lParam), sorted);
        FollowInsert(state.selection, at);
        Redraw(state);
        return at;
    }
    case CB_INSERTSTRING: {
        int at = state.items.Insert(wParam, reinterpret_cast<LPCWSTR>(lParam));
        FollowInsert(state.selection, at);
        Redraw(state);
        return at;
    }
    case CB_DELETESTRING: {
        int left = state.items.Delete(wParam);
        if (left < 0) return CB_ERR;
        int index = int(wParam);
        FollowDelete(state.selection, index);
        // After a delete, the highlight is pulled back onto the last remaining entry, or -1 when
        // the list is empty.
        if (state.highlighted >= state.items.Count()) state.highlighted = state.items.Count() - 1;
        Redraw(state);
        return left;
    }
    case CB_RESETCONTENT:
        CloseUp(state, false);
        state.items.Clear();
        state.selection = state.highlighted = -1;
        state.listTop = 0;
        Redraw(state);
        return CB_OKAY;
    case CB_GETCOUNT: return state.items.Count();
    case CB_GETCURSEL: return state.selection;
    case CB_SETCURSEL: return SetSelection(state, wParam);
    case CB_GETLBTEXT: return state.items.GetText(wParam, reinterpret_cast<LPWSTR>(lParam));
    case CB_GETLBTEXTLEN: return state.items.TextLength(wParam);
    case CB_GETITEMDATA: return state.items.Valid(wParam) ? state.items.At(wParam).data : CB_ERR;
    case CB_SETITEMDATA: return state.items.SetData(wParam, lParam) ? CB_OKAY : CB_ERR;
    case CB_FINDSTRING: return state.items.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_FINDSTRINGEXACT: return state.items.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    case CB_SELECTSTRING: {
        int at = state.items.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        if (at >= 0) SetSelection(state, WPARAM(at));
        return at;
    }
    case CB_SHOWDROPDOWN:
        if (wParam) DropDown(state);
        else CloseUp(state, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return state.dropList ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return CB_ERR;
        GetWindowRect(window, rect);
        // The reported rectangle is at least as tall as the height given at creation.
        rect->bottom = rect->top + std::max<LONG>(state.dropHeight, rect->bottom - rect->top);
        return TRUE;
    }
    case CB_SETITEMHEIGHT:
        // Heights must be 1 to 255; for the field (wParam -1) a valid height is accepted but not
        // used.
        if (int(lParam) < 1 || int(lParam) > 255) return CB_ERR;
        if (INT_PTR(wParam) == -1) return CB_OKAY;  // the field follows its font
        state.itemHeight = int(lParam);
        return CB_OKAY;
    case CB_GETITEMHEIGHT: return INT_PTR(wParam) == -1 ? FieldHeight(window) : ComboItemHeight(state);
    case CB_LIMITTEXT:
    case CB_SETEDITSEL: return TRUE;
    case CB_GETEDITSEL: return CB_ERR;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int ComboItemHeight(ComboBoxState& state) {
    // Without a height set through CB_SETITEMHEIGHT, a row is one text line plus 2 pixels.
    return state.itemHeight > 0 ? state.itemHeight : LineHeight(FontOf(state.window)) + 2;
}

void DropDown(ComboBoxState& state) {
    if (state.dropList || !IsWindowEnabled(state.window)) return;
    Command(state.window, CBN_DROPDOWN);
    // A CBN_DROPDOWN handler may destroy the combo or drop the list itself, so both are checked
    // again.
    if (!IsWindow(state.window) || state.dropList) return;
    RECT field{};
    GetWindowRect(state.window, &field);
    int height = ComboItemHeight(state);
    int fieldHeight = int(field.bottom - field.top);
    // The list holds at least one entry and no more than the height asked
    // for at creation leaves below the field.
    int room = std::max(height, state.dropHeight - fieldHeight);
    // Example: dropHeight 120, field 20, rows 16: room is 100, so at most 6 rows; with 3 entries
    // the list is 3 rows, 50 pixels with its border.
    int rows = std::clamp(state.items.Count(), 1, std::max(1, room / height));
    int listHeight = rows * height + 2;
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT at{field.left, field.bottom, field.right, field.bottom + listHeight};
    // The list opens above the field only when it would pass the bottom of the screen and fits
    // above.
    if (at.bottom > screenHeight && field.top - listHeight >= 0) at = RECT{field.left, field.top - listHeight, field.right, field.top};
    state.highlighted = state.selection;
    // The selection is put in the top row where possible, clamped so the last page stays full; no
    // selection (-1) starts at the top.
    state.listTop = std::clamp(state.selection, 0, std::max(0, state.items.Count() - rows));
    state.dropList = CreateDropList(state, at);
    Redraw(state);
}

// Sends CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP, then CBN_SELCHANGE if the entry
// changed. The window is checked after each one, since a parent handler may destroy it. window is
// copied first so it stays usable after state is gone.
void CloseUp(ComboBoxState& state, bool choose) {
    if (!state.dropList) return;
    HWND list = state.dropList;
    state.dropList = nullptr;
    // Releases a capture held by the list before the list is destroyed.
    if (GetCapture() == list) ReleaseCapture();
    DestroyWindow(list);
    HWND window = state.window;
    bool changed = choose && state.items.Valid(WPARAM(state.highlighted)) && state.highlighted != state.selection;
    if (changed) state.selection = state.highlighted;
    Redraw(state);
    Command(window, choose ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(window)) return;
    Command(window, CBN_CLOSEUP);
    if (changed && IsWindow(window)) Command(window, CBN_SELCHANGE);
}

void RegisterComboBox() {
    RegisterControlClass(WC_COMBOBOXW, ComboBoxProcedure);
    // The drop list's own class is registered together with the combo box.
    RegisterComboDropList();
}

}  // namespace platform::ui::controls
