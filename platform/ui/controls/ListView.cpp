// SysListView32: a list of rows in report view with columns, one
// selection, owner-drawn rows, colours and image lists. This file holds the
// items and columns and the window procedure; drawing and input live in
// ListViewPaint.cpp and ListViewInput.cpp.
#include <algorithm>

#include "platform/ui/controls/ListViewState.h"

namespace platform::ui::controls {

namespace {

// More rows than this are refused as out of memory would be on the device.
constexpr size_t kMaxItems = 1000000;

// The WPARAM is read as a signed pointer-sized value, so a wParam of -1 gives a negative index and
// null. The returned pointer is into the row vector and holds only until rows are inserted or
// erased.
ListViewItem* ItemAt(ListViewState& state, WPARAM index) {
    int at = int(INT_PTR(index));
    return at >= 0 && at < int(state.items.size()) ? &state.items[size_t(at)] : nullptr;
}

// Only sub-items 0 to 255 are kept; others are dropped silently. The text vector grows to sub + 1,
// so setting sub-item 3 on a row with one text leaves sub-items 1 and 2 as empty strings.
void SetSubItemText(ListViewItem& item, int sub, LPCWSTR text) {
    if (sub < 0 || sub > 255) return;
    if (item.texts.size() <= size_t(sub)) item.texts.resize(size_t(sub) + 1);
    item.texts[size_t(sub)] = TextOf(text);
}

// Returns the new row's index, or -1 for a null request, a sub-item other than 0, or a full list.
// An iItem past the end appends and a negative one inserts at the front: with 3 rows, iItem 10
// gives 3.
LRESULT InsertItem(ListViewState& state, const LVITEMW* request) {
    if (!request || request->iSubItem != 0 || state.items.size() >= kMaxItems) return -1;
    int at = std::clamp(request->iItem, 0, int(state.items.size()));
    ListViewItem item;
    if (request->mask & LVIF_TEXT) SetSubItemText(item, 0, request->pszText);
    if (request->mask & LVIF_IMAGE) item.image = request->iImage;
    if (request->mask & LVIF_PARAM) item.param = request->lParam;
    if (request->mask & LVIF_INDENT) item.indent = std::max(0, request->iIndent);
    // Only bits set in both state and stateMask are applied: state SELECTED|FOCUSED with mask
    // SELECTED applies SELECTED alone. They are applied after insertion through ChangeItemState,
    // so the parent hears of them and the focus and single-selection rules hold.
    UINT wanted = (request->mask & LVIF_STATE) ? (request->state & request->stateMask) : 0;
    state.items.insert(state.items.begin() + at, std::move(item));
    // Rows at or after the new one move down by one.
    if (state.focused >= at) ++state.focused;
    if (state.selectionMark >= at) ++state.selectionMark;
    NMLISTVIEW inserted{};
    inserted.iItem = at;
    Notify(state.window, LVN_INSERTITEM, &inserted.hdr);
    // The parent may have removed rows while handling LVN_INSERTITEM, so the index is checked
    // again before the state is applied.
    if (wanted && at < int(state.items.size())) ChangeItemState(state, at, wanted, wanted);
    UpdateScrollBar(state);
    InvalidateAll(state);
    return at;
}

// Text may go to any sub-item, but image, param, indent and state are taken only when iSubItem is
// 0. For other sub-items those fields are ignored.
BOOL SetItem(ListViewState& state, const LVITEMW* request) {
    if (!request) return FALSE;
    ListViewItem* item = ItemAt(state, WPARAM(request->iItem));
    if (!item || request->iSubItem < 0) return FALSE;
    if (request->mask & LVIF_TEXT) SetSubItemText(*item, request->iSubItem, request->pszText);
    if (request->iSubItem == 0) {
        if (request->mask & LVIF_IMAGE) item->image = request->iImage;
        if (request->mask & LVIF_PARAM) item->param = request->lParam;
        if (request->mask & LVIF_INDENT) item->indent = std::max(0, request->iIndent);
        // State goes through ChangeItemState so the parent is notified and may refuse; that
        // refusal does not change the TRUE returned below.
        if (request->mask & LVIF_STATE) ChangeItemState(state, request->iItem, request->state, request->stateMask);
    }
    InvalidateRow(state, request->iItem);
    return TRUE;
}

// A sub-item that never got text reads as an empty string, and state is returned masked by the
// caller's stateMask.
BOOL GetItem(ListViewState& state, LVITEMW* request) {
    if (!request) return FALSE;
    ListViewItem* item = ItemAt(state, WPARAM(request->iItem));
    if (!item || request->iSubItem < 0) return FALSE;
    if (request->mask & LVIF_TEXT) {
        const std::u16string empty;
        size_t sub = size_t(request->iSubItem);
        CopyText(sub < item->texts.size() ? item->texts[sub] : empty, request->pszText, request->cchTextMax);
    }
    if (request->mask & LVIF_IMAGE) request->iImage = item->image;
    if (request->mask & LVIF_PARAM) request->lParam = item->param;
    if (request->mask & LVIF_INDENT) request->iIndent = item->indent;
    if (request->mask & LVIF_STATE) request->state = item->state & request->stateMask;
    return TRUE;
}

// The parent is told before the row goes, with its index and param. Focus and selection mark are
// then kept on the same rows: with focus on 5, deleting row 2 moves focus to 4, and deleting row 5
// clears it to -1.
BOOL DeleteItem(ListViewState& state, WPARAM which) {
    ListViewItem* item = ItemAt(state, which);
    if (!item) return FALSE;
    int index = int(INT_PTR(which));
    NMLISTVIEW deleted{};
    deleted.iItem = index;
    deleted.lParam = item->param;
    Notify(state.window, LVN_DELETEITEM, &deleted.hdr);
    // The parent may have shrunk the list while handling LVN_DELETEITEM, so the index is checked
    // again before erasing.
    if (index >= int(state.items.size())) return FALSE;
    state.items.erase(state.items.begin() + index);
    if (state.focused == index) state.focused = -1;
    else if (state.focused > index) --state.focused;
    if (state.selectionMark == index) state.selectionMark = -1;
    else if (state.selectionMark > index) --state.selectionMark;
    UpdateScrollBar(state);
    InvalidateAll(state);
    return TRUE;
}

// Always returns TRUE. Focus, selection mark and scroll position are reset with the rows.
BOOL DeleteAllItems(ListViewState& state) {
    NMLISTVIEW all{};
    all.iItem = -1;
    // A parent that answers TRUE does not want a notification per row.
    if (!Notify(state.window, LVN_DELETEALLITEMS, &all.hdr)) {
        // The notifications go through a copy, so the indices and params sent stay fixed even if
        // the parent changes the list in its handler.
        std::vector<ListViewItem> items = state.items;
        for (size_t i = 0; i < items.size(); ++i) {
            NMLISTVIEW deleted{};
            deleted.iItem = int(i);
            deleted.lParam = items[i].param;
            Notify(state.window, LVN_DELETEITEM, &deleted.hdr);
        }
    }
    state.items.clear();
    state.focused = state.selectionMark = -1;
    state.top = 0;
    UpdateScrollBar(state);
    InvalidateAll(state);
    return TRUE;
}

// Searches forward from the row after start, or backward from the row before it with LVNI_ABOVE.
// Returns -1 when no row matches.
LRESULT GetNextItem(ListViewState& state, int start, UINT flags) {
    int count = int(state.items.size());
    UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED);
    // Only the focused and selected bits are tested. With neither flag, wanted is 0 and every row
    // matches, so the next row in the search direction is returned.
    auto matches = [&](int i) { return (state.items[size_t(i)].state & wanted) == wanted; };
    if (flags & LVNI_ABOVE) {
        // Start is capped at count, so start 5 checks rows 4 down to 0, and a start past the end
        // checks from the last row.
        for (int i = std::min(start, count) - 1; i >= 0; --i)
            if (matches(i)) return i;
        return -1;
    }
    // A start of -1 begins at row 0, which is how a search from the first row is asked for.
    for (int i = std::max(start + 1, 0); i < count; ++i)
        if (matches(i)) return i;
    return -1;
}

// Looks at most count rows, beginning after start. With 5 rows, start 3 and LVFI_WRAP the order is
// 4, 0, 1, 2, 3; without LVFI_WRAP only row 4 is tried.
LRESULT FindItem(ListViewState& state, int start, const LVFINDINFOW* find) {
    if (!find) return -1;
    int count = int(state.items.size());
    std::u16string wanted = TextOf(find->psz);
    for (int step = 0; step < count; ++step) {
        int i = start + 1 + step;
        if (i >= count) {
            if (!(find->flags & LVFI_WRAP)) break;
            i -= count;
        }
        const ListViewItem& item = state.items[size_t(i)];
        // LVFI_PARAM matches on lParam alone and never looks at the text.
        if (find->flags & LVFI_PARAM) {
            if (item.param == find->lParam) return i;
            continue;
        }
        // Only sub-item 0's text is compared: SameTextNoCase for a whole match, or
        // StartsWithNoCase with LVFI_PARTIAL.
        const std::u16string text = item.texts.empty() ? std::u16string() : item.texts[0];
        bool partial = (find->flags & LVFI_PARTIAL) != 0;
        if (partial ? StartsWithNoCase(text, wanted) : SameTextNoCase(text, wanted)) return i;
    }
    return -1;
}

// Returns the index used, or -1 for a null request or at 256 columns. A position past the end
// appends.
LRESULT InsertColumn(ListViewState& state, WPARAM at, const LVCOLUMNW* request) {
    if (!request || state.columns.size() >= 256) return -1;
    int index = std::clamp(int(INT_PTR(at)), 0, int(state.columns.size()));
    ListViewColumn column;
    if (request->mask & LVCF_TEXT) column.text = TextOf(request->pszText);
    if (request->mask & LVCF_WIDTH) column.width = std::max(0, request->cx);
    // Only the low two bits of fmt are kept, the alignment bits that painting reads.
    if (request->mask & LVCF_FMT) column.format = request->fmt & 3;
    // Without LVCF_SUBITEM a column shows the sub-item equal to its insertion index: a column
    // inserted at 2 shows sub-item 2.
    column.subItem = (request->mask & LVCF_SUBITEM) ? std::max(0, request->iSubItem) : index;
    state.columns.insert(state.columns.begin() + index, column);
    InvalidateAll(state);
    return index;
}

BOOL SetColumn(ListViewState& state, WPARAM at, const LVCOLUMNW* request) {
    size_t index = size_t(at);
    // The WPARAM is taken as unsigned, so a negative index becomes huge and fails the range check.
    if (!request || index >= state.columns.size()) return FALSE;
    ListViewColumn& column = state.columns[index];
    if (request->mask & LVCF_TEXT) column.text = TextOf(request->pszText);
    if (request->mask & LVCF_WIDTH) column.width = std::max(0, request->cx);
    if (request->mask & LVCF_FMT) column.format = request->fmt & 3;
    if (request->mask & LVCF_SUBITEM) column.subItem = std::max(0, request->iSubItem);
    InvalidateAll(state);
    return TRUE;
}

BOOL GetColumn(ListViewState& state, WPARAM at, LVCOLUMNW* request) {
    size_t index = size_t(at);
    if (!request || index >= state.columns.size()) return FALSE;
    const ListViewColumn& column = state.columns[index];
    // Like SetColumn, only fields named in mask are read back.
    if (request->mask & LVCF_TEXT) CopyText(column.text, request->pszText, request->cchTextMax);
    if (request->mask & LVCF_WIDTH) request->cx = column.width;
    if (request->mask & LVCF_FMT) request->fmt = column.format;
    if (request->mask & LVCF_SUBITEM) request->iSubItem = column.subItem;
    return TRUE;
}

// Measures with the control's font in a temporary memory DC, restoring the old object and deleting
// the DC afterwards. Empty text returns 0 without creating a DC.
int TextWidth(HWND window, const std::u16string& text) {
    if (text.empty()) return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(window));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return int(size.cx);
}

// An ordinary width is stored as given, with negatives raised to 0. The two autosize codes measure
// the widest text in the column's sub-item, and the header text too with LVSCW_AUTOSIZE_USEHEADER.
BOOL SetColumnWidth(ListViewState& state, WPARAM at, int width) {
    size_t index = size_t(at);
    if (index >= state.columns.size()) return FALSE;
    ListViewColumn& column = state.columns[index];
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        bool byHeader = width == LVSCW_AUTOSIZE_USEHEADER;
        int widest = byHeader ? TextWidth(state.window, column.text) : 0;
        for (const ListViewItem& item : state.items)
            if (size_t(column.subItem) < item.texts.size())
                widest = std::max(widest, TextWidth(state.window, item.texts[size_t(column.subItem)]));
        // Adds 8 pixels of margin, plus 18 for the icon in column 0 when small images are set. A
        // widest text of 60 in column 0 with images gives 86.
        width = widest + 8 + (index == 0 && state.smallImages ? 18 : 0);
        // The last column, sized by its header, fills what is left.
        if (byHeader && index + 1 == state.columns.size()) {
            RECT client{};
            GetClientRect(state.window, &client);
            // The other columns' total is the full total less this column's old width. With a
            // client 240 wide, a total of 200 and this column 50, the others take 150, so this
            // column becomes at least 90.
            width = std::max<int>(width, int(client.right) - (TotalColumnWidth(state) - column.width));
        }
    }
    column.width = std::max(0, width);
    InvalidateAll(state);
    return TRUE;
}

// On input rect->left carries the LVIR_ code. LVIR_ICON gets an 18-pixel-wide strip, or a
// zero-wide one without small images. LVIR_LABEL runs from after the icon to column 0's right
// edge. Any other code returns the whole row.
BOOL GetItemRect(ListViewState& state, WPARAM at, RECT* rect) {
    if (!rect || !ItemAt(state, at)) return FALSE;
    int code = int(rect->left);
    RECT row = RowRect(state, int(INT_PTR(at)));
    if (code == LVIR_ICON) row.right = row.left + (state.smallImages ? 18 : 0);
    else if (code == LVIR_LABEL && !state.columns.empty()) {
        row.left += state.smallImages ? 18 : 0;
        row.right = state.columns[0].width;
    }
    *rect = row;
    return TRUE;
}

// Fills iItem, iSubItem and flags and returns the row, or -1 off the rows. Every hit on a row
// reports LVHT_ONITEMLABEL, whatever part of the row is under the point.
LRESULT HitTest(ListViewState& state, LVHITTESTINFO* info, bool subItems) {
    if (!info) return -1;
    info->iItem = RowAt(state, info->pt);
    info->iSubItem = 0;
    if (info->iItem < 0) {
        RECT client{};
        GetClientRect(state.window, &client);
        // Above the client area is LVHT_ABOVE, at or below its bottom is LVHT_BELOW, and anything
        // else off the rows is LVHT_NOWHERE.
        info->flags = info->pt.y < 0 ? LVHT_ABOVE : info->pt.y >= client.bottom ? LVHT_BELOW : LVHT_NOWHERE;
        return -1;
    }
    info->flags = LVHT_ONITEMLABEL;
    if (subItems) {
        int x = 0;
        // Finds the first column whose right edge lies past the point. A point right of every
        // column leaves iSubItem at 0.
        for (size_t c = 0; c < state.columns.size(); ++c) {
            x += state.columns[c].width;
            if (info->pt.x < x) {
                info->iSubItem = int(c);
                break;
            }
        }
    }
    return info->iItem;
}

// Stores the list in the slot named by which and returns the list it replaced. An unknown which
// changes nothing and returns null.
HIMAGELIST SetImageList(ListViewState& state, int which, HIMAGELIST list) {
    HIMAGELIST* slot = which == LVSIL_NORMAL ? &state.normalImages
                       : which == LVSIL_SMALL ? &state.smallImages
                       : which == LVSIL_STATE ? &state.stateImages
                                              : nullptr;
    if (!slot) return nullptr;
    HIMAGELIST previous = *slot;
    *slot = list;
    // A new small list can change the row height, so rowHeight is set to 0 for RowHeight to
    // measure again. Owner-drawn fixed lists keep the height the parent gave.
    if (which == LVSIL_SMALL && !(StyleOf(state) & LVS_OWNERDRAWFIXED)) state.rowHeight = 0;
    UpdateScrollBar(state);
    InvalidateAll(state);
    return previous;
}

LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        // State is attached at WM_CREATE and starts with the system window and text colours.
        // Messages that come before it, or after WM_NCDESTROY detaches it, fall through to
        // DefWindowProcW.
        ListViewState* state = AttachState<ListViewState>(window);
        state->window = window;
        state->background = GetSysColor(COLOR_WINDOW);
        state->text = GetSysColor(COLOR_WINDOWTEXT);
        return 0;
    }
    ListViewState* state = StateOf<ListViewState>(window);
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<ListViewState> use(state);
    ListViewState& lv = *state;
    switch (message) {
    case WM_NCDESTROY:
        DetachState<ListViewState>(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(lv, dc, paint.rcPaint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_SIZE:
        UpdateScrollBar(lv);
        InvalidateAll(lv);
        return 0;
    case WM_SETFONT:
        DefWindowProcW(window, message, wParam, lParam);
        lv.rowHeight = 0;  // measured again when next needed
        // -1 tells HeaderHeight to measure again, just as 0 does for RowHeight.
        lv.headerHeight = -1;
        // LOWORD(lParam) is WM_SETFONT's redraw flag.
        if (LOWORD(lParam)) InvalidateAll(lv);
        return 0;
    case WM_SETREDRAW:
        // While redraw is off, InvalidateRow, InvalidateAll and UpdateScrollBar do nothing.
        // Turning it back on brings the scroll bar and window up to date in one step.
        lv.redraw = wParam != 0;
        if (lv.redraw) {
            UpdateScrollBar(lv);
            InvalidateAll(lv);
        }
        return 0;
    case WM_SETFOCUS:
        lv.hasFocus = true;
        if (lv.focused < 0 && !lv.items.empty()) lv.focused = -1;
        NotifySimple(window, NM_SETFOCUS);
        InvalidateAll(lv);
        return 0;
    case WM_KILLFOCUS:
        lv.hasFocus = false;
        NotifySimple(window, NM_KILLFOCUS);
        InvalidateAll(lv);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: OnKeyDown(lv, UINT(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // GET_X_LPARAM and GET_Y_LPARAM sign-extend, so points left of or above the window arrive
        // negative and RowAt rejects them.
        OnStylusDown(lv, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP: OnStylusUp(lv, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    // Losing capture cancels a pending tap, so a later WM_LBUTTONUP finds pressed at -1 and does
    // nothing.
    case WM_CAPTURECHANGED: lv.pressed = -1; return 0;
    case WM_VSCROLL: OnVerticalScroll(lv, LOWORD(wParam)); return 0;

    case LVM_GETBKCOLOR: return LRESULT(lv.background);
    case LVM_SETBKCOLOR:
        // CLR_NONE falls back to the system window colour, so the background always holds a real
        // colour.
        lv.background = COLORREF(lParam) == CLR_NONE ? GetSysColor(COLOR_WINDOW) : COLORREF(lParam);
        InvalidateAll(lv);
        return TRUE;
    case LVM_GETTEXTCOLOR: return LRESULT(lv.text);
    case LVM_SETTEXTCOLOR: lv.text = COLORREF(lParam); InvalidateAll(lv); return TRUE;
    case LVM_GETTEXTBKCOLOR: return LRESULT(lv.textBackground);
    case LVM_SETTEXTBKCOLOR: lv.textBackground = COLORREF(lParam); InvalidateAll(lv); return TRUE;
    // wParam picks the list the same way SetImageList does; an unknown value returns null.
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == WPARAM(LVSIL_NORMAL) ? lv.normalImages
                                         : wParam == WPARAM(LVSIL_SMALL) ? lv.smallImages
                                         : wParam == WPARAM(LVSIL_STATE) ? lv.stateImages
                                                                          : nullptr);
    case LVM_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(SetImageList(lv, int(wParam), reinterpret_cast<HIMAGELIST>(lParam)));
    case LVM_GETITEMCOUNT: return LRESULT(lv.items.size());
    case LVM_SETITEMCOUNT:
        // Only reserves room, capped at kMaxItems; no rows are made, and a zero or negative count
        // is ignored.
        if (INT_PTR(wParam) > 0) lv.items.reserve(std::min<size_t>(size_t(wParam), kMaxItems));
        return TRUE;
    case LVM_INSERTITEMW: return InsertItem(lv, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetItem(lv, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW: return GetItem(lv, reinterpret_cast<LVITEMW*>(lParam));
    // The row comes from wParam here, not from request->iItem, and only text is set.
    case LVM_SETITEMTEXTW: {
        auto* request = reinterpret_cast<const LVITEMW*>(lParam);
        ListViewItem* item = ItemAt(lv, wParam);
        if (!request || !item || request->iSubItem < 0) return FALSE;
        SetSubItemText(*item, request->iSubItem, request->pszText);
        InvalidateRow(lv, int(INT_PTR(wParam)));
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* request = reinterpret_cast<LVITEMW*>(lParam);
        ListViewItem* item = ItemAt(lv, wParam);
        if (!request) return 0;
        const std::u16string empty;
        // A bad row or sub-item still writes an empty string to the caller's buffer.
        if (!item || request->iSubItem < 0) return CopyText(empty, request->pszText, request->cchTextMax);
        size_t sub = size_t(request->iSubItem);
        return CopyText(sub < item->texts.size() ? item->texts[sub] : empty, request->pszText, request->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        auto* request = reinterpret_cast<const LVITEMW*>(lParam);
        if (!request) return FALSE;
        // Row -1 applies the state to every row; see ChangeItemState.
        return ChangeItemState(lv, int(INT_PTR(wParam)), request->state, request->stateMask);
    }
    case LVM_GETITEMSTATE: {
        ListViewItem* item = ItemAt(lv, wParam);
        // lParam is the mask of state bits to return.
        return item ? LRESULT(item->state & UINT(lParam)) : 0;
    }
    case LVM_DELETEITEM: return DeleteItem(lv, wParam);
    case LVM_DELETEALLITEMS: return DeleteAllItems(lv);
    // Only the low word of lParam carries the LVNI_ flags.
    case LVM_GETNEXTITEM: return GetNextItem(lv, int(INT_PTR(wParam)), UINT(LOWORD(lParam)));
    case LVM_FINDITEMW: return FindItem(lv, int(INT_PTR(wParam)), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(lv.items.begin(), lv.items.end(), [](const ListViewItem& i) { return i.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK: return lv.selectionMark;
    case LVM_SETSELECTIONMARK: {
        int previous = lv.selectionMark;
        // Clamped to -1 through the last row: with 5 rows, 9 becomes 4. The old mark is returned.
        lv.selectionMark = std::clamp(int(lParam), -1, int(lv.items.size()) - 1);
        return previous;
    }
    case LVM_INSERTCOLUMNW: return InsertColumn(lv, wParam, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_SETCOLUMNW: return SetColumn(lv, wParam, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_GETCOLUMNW: return GetColumn(lv, wParam, reinterpret_cast<LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN:
        // Removing a column leaves the other columns' subItem values and the rows' texts as they
        // were.
        if (wParam >= lv.columns.size()) return FALSE;
        lv.columns.erase(lv.columns.begin() + ptrdiff_t(wParam));
        InvalidateAll(lv);
        return TRUE;
    case LVM_GETCOLUMNWIDTH: return wParam < lv.columns.size() ? lv.columns[wParam].width : 0;
    // The low word is read as a signed short so LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER keep
    // their negative values.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(lv, wParam, int(short(LOWORD(lParam))));
    case LVM_GETHEADER: return 0;  // the header is drawn by the list itself
    case LVM_GETITEMRECT: return GetItemRect(lv, wParam, reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !ItemAt(lv, wParam)) return FALSE;
        // On input rect->top carries the sub-item index. An index past the columns returns the
        // whole row.
        size_t sub = size_t(rect->top);
        RECT row = RowRect(lv, int(INT_PTR(wParam)));
        if (sub < lv.columns.size()) {
            int x = 0;
            for (size_t c = 0; c < sub; ++c) x += lv.columns[c].width;
            row.left = x;
            row.right = x + lv.columns[sub].width;
        }
        *rect = row;
        return TRUE;
    }
    case LVM_HITTEST: return HitTest(lv, reinterpret_cast<LVHITTESTINFO*>(lParam), false);
    case LVM_SUBITEMHITTEST: return HitTest(lv, reinterpret_cast<LVHITTESTINFO*>(lParam), true);
    case LVM_ENSUREVISIBLE:
        if (!ItemAt(lv, wParam)) return FALSE;
        EnsureVisible(lv, int(INT_PTR(wParam)));
        return TRUE;
    case LVM_SCROLL: {
        // lParam is a pixel distance, rounded away from zero to whole rows. With rows 20 high, 30
        // scrolls 2 rows and -30 scrolls -2; ScrollTo then clamps the result.
        int rows = int(lParam) / RowHeight(lv);
        if (int(lParam) % RowHeight(lv)) rows += int(lParam) > 0 ? 1 : -1;
        ScrollTo(lv, lv.top + rows);
        return TRUE;
    }
    case LVM_GETTOPINDEX: return lv.top;
    case LVM_GETCOUNTPERPAGE: return RowsPerPage(lv);
    case LVM_REDRAWITEMS: {
        // The range is clamped to existing rows, and rows outside the client area are skipped by
        // InvalidateRow.
        int first = std::max(0, int(INT_PTR(wParam))), last = std::min(int(lParam), int(lv.items.size()) - 1);
        for (int i = first; i <= last; ++i) InvalidateRow(lv, i);
        return TRUE;
    }
    case LVM_UPDATE:
        InvalidateRow(lv, int(INT_PTR(wParam)));
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD previous = lv.exStyle;
        // A zero wParam means every bit. With exStyle 0x21, mask 0x01 and lParam 0 the result is
        // 0x20, and the old style is returned.
        DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFFu;
        lv.exStyle = (lv.exStyle & ~mask) | (DWORD(lParam) & mask);
        InvalidateAll(lv);
        return LRESULT(previous);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return LRESULT(lv.exStyle);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// Registers ListViewProcedure under WC_LISTVIEWW so windows of that class are handled by it.
void RegisterListView() { RegisterControlClass(WC_LISTVIEWW, ListViewProcedure); }

}  // namespace platform::ui::controls
