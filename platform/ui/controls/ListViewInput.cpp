// The list view's selection and focus with their notifications, taps,
// keys and scrolling.
#include <algorithm>

#include "platform/ui/controls/ListViewState.h"

namespace platform::ui::controls {

namespace {

// One row's change, told to the parent before (it may refuse) and after.
bool ChangeOne(ListViewState& state, int index, UINT value, UINT mask) {
    // The index must be in range when called. Returns true when nothing changes or the change is
    // made, and false when the parent refuses or the row is gone.
    ListViewItem& item = state.items[size_t(index)];
    UINT before = item.state;
    UINT after = (before & ~mask) | (value & mask);
    if (after == before) return true;
    NMLISTVIEW change{};
    change.iItem = index;
    change.uNewState = after;
    change.uOldState = before;
    change.uChanged = LVIF_STATE;
    change.ptAction = POINT{0, 0};
    change.lParam = item.param;
    // A nonzero answer to LVN_ITEMCHANGING vetoes the change, and the row is left as it was.
    if (Notify(state.window, LVN_ITEMCHANGING, &change.hdr)) return false;
    // The parent may have changed the list while it was told.
    if (index >= int(state.items.size())) return false;
    state.items[size_t(index)].state = after;
    // focused follows the row that gains the focus bit and clears to -1 when that row loses it.
    // selectionMark moves to each newly selected row.
    if ((after & LVIS_FOCUSED) && !(before & LVIS_FOCUSED)) state.focused = index;
    if (!(after & LVIS_FOCUSED) && state.focused == index) state.focused = -1;
    if ((after & LVIS_SELECTED) && !(before & LVIS_SELECTED)) state.selectionMark = index;
    InvalidateRow(state, index);
    NMLISTVIEW changed = change;
    Notify(state.window, LVN_ITEMCHANGED, &changed.hdr);
    return true;
}

bool SingleSelection(ListViewState& state) { return (StyleOf(state) & LVS_SINGLESEL) != 0; }

}  // namespace

// Index -1 applies the change to every row and always returns TRUE. Otherwise it returns FALSE for
// a bad index, a refusal, or a row lost during the notifications.
BOOL ChangeItemState(ListViewState& state, int index, UINT value, UINT mask) {
    int count = int(state.items.size());
    if (index == -1) {
        // All rows; a single-selection list never selects more than one.
        if (SingleSelection(state) && (mask & value & LVIS_SELECTED)) mask &= ~LVIS_SELECTED;
        if (mask & value & LVIS_FOCUSED) mask &= ~LVIS_FOCUSED;  // only one row can have the focus
        for (int i = 0; i < int(state.items.size()); ++i) ChangeOne(state, i, value, mask);
        return TRUE;
    }
    if (index < 0 || index >= count) return FALSE;
    // Only one row holds the focus, and in a single-selection list only
    // one is selected: take them from the others first.
    UINT takeAway = 0;
    if (mask & value & LVIS_FOCUSED) takeAway |= LVIS_FOCUSED;
    if ((mask & value & LVIS_SELECTED) && SingleSelection(state)) takeAway |= LVIS_SELECTED;
    if (takeAway)
        for (int i = 0; i < int(state.items.size()); ++i)
            if (i != index && (state.items[size_t(i)].state & takeAway)) ChangeOne(state, i, 0, takeAway);
    // The notifications for the other rows may let the parent shrink the list, so the index is
    // checked again.
    if (index >= int(state.items.size())) return FALSE;
    return ChangeOne(state, index, value, mask) ? TRUE : FALSE;
}

// Selects and focuses one row and scrolls it into view. In a multi-selection list the others are
// cleared here; in a single-selection list ChangeItemState takes the old selection away.
void SelectOnly(ListViewState& state, int index) {
    if (index < 0 || index >= int(state.items.size())) return;
    if (!SingleSelection(state))
        for (int i = 0; i < int(state.items.size()); ++i)
            if (i != index && (state.items[size_t(i)].state & LVIS_SELECTED)) ChangeOne(state, i, 0, LVIS_SELECTED);
    ChangeItemState(state, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(state, index);
}

void ScrollTo(ListViewState& state, int top) {
    // The top row is clamped so the last page is full. With 50 rows and 10 per page it stays
    // within 0 to 40.
    int maxTop = std::max(0, int(state.items.size()) - RowsPerPage(state));
    top = std::clamp(top, 0, maxTop);
    if (top == state.top) return;
    state.top = top;
    UpdateScrollBar(state);
    InvalidateAll(state);
}

// Scrolls the least needed. With top 10 and 8 rows per page, row 20 scrolls to top 13 so it is the
// last visible row, and row 5 scrolls to top 5.
void EnsureVisible(ListViewState& state, int index) {
    if (index < 0 || index >= int(state.items.size())) return;
    int page = RowsPerPage(state);
    if (index < state.top)
        ScrollTo(state, index);
    else if (index >= state.top + page)
        ScrollTo(state, index - page + 1);
}

void Activate(ListViewState& state, int index, POINT at) {
    NMITEMACTIVATE activate{};
    activate.iItem = index;
    activate.ptAction = at;
    if (index >= 0 && index < int(state.items.size())) {
        activate.uNewState = state.items[size_t(index)].state;
        activate.lParam = state.items[size_t(index)].param;
    }
    Notify(state.window, LVN_ITEMACTIVATE, &activate.hdr);
}

void OnKeyDown(ListViewState& state, UINT key) {
    NMLVKEYDOWN down{};
    down.wVKey = WORD(key);
    Notify(state.window, LVN_KEYDOWN, &down.hdr);
    // The parent may destroy the window while handling LVN_KEYDOWN, so nothing further touches the
    // state then.
    if (!IsWindow(state.window)) return;
    int count = int(state.items.size());
    if (count == 0) return;
    int current = state.focused;
    int page = RowsPerPage(state);
    int target = current;
    switch (key) {
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : current + 1; break;
    // With top 10 and 8 per page, focus on 14 moves to the top row 10; from 10 it moves a page up
    // to 2. With no focus row, every arrow or page key goes to row 0.
    case VK_PRIOR: target = current < 0 ? 0 : (current == state.top ? current - page : state.top); break;
    case VK_NEXT: {
        int last = state.top + page - 1;
        // The last visible row is 17 here: focus on 14 moves to 17, and from 17 it moves a page
        // down to 25, which is clamped to the last row.
        target = current < 0 ? 0 : (current == last ? current + page : last);
        break;
    }
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_RETURN:
        // A parent that answers NM_RETURN with zero lets the focused row be activated.
        if (NotifySimple(state.window, NM_RETURN) == 0 && IsWindow(state.window) && state.focused >= 0)
            Activate(state, state.focused, POINT{0, 0});
        return;
    case VK_SPACE:
        if (current >= 0) SelectOnly(state, current);
        return;
    default: return;
    }
    target = std::clamp(target, 0, count - 1);
    // Reselecting happens when the target moved, or when it stayed on a row that is not selected,
    // so pressing Up on row 0 still selects it.
    if (target != current || !(state.items[size_t(target)].state & LVIS_SELECTED)) SelectOnly(state, target);
}

void OnStylusDown(ListViewState& state, POINT at, bool doubleTap) {
    // Taking the focus can run the parent's code, which may destroy the window.
    if (GetFocus() != state.window) SetFocus(state.window);
    if (!IsWindow(state.window)) return;
    int index = RowAt(state, at);
    if (index < 0) {
        // A tap below the rows drops the selection but keeps the focus row.
        ChangeItemState(state, -1, 0, LVIS_SELECTED);
        state.pressed = -1;
        NMITEMACTIVATE click{};
        click.iItem = -1;
        click.ptAction = at;
        Notify(state.window, doubleTap ? NM_DBLCLK : NM_CLICK, &click.hdr);
        return;
    }
    SelectOnly(state, index);
    state.pressed = index;
    // pressed encodes the tap: -1 is none, a row index is a single tap, and -2 - index is a double
    // tap. Row 3 gives -5, and OnStylusUp decodes -2 - (-5) = 3.
    if (doubleTap) state.pressed = -2 - index;  // the double tap's up activates, not a second click
    SetCapture(state.window);
}

void OnStylusUp(ListViewState& state, POINT at) {
    int pressed = state.pressed;
    state.pressed = -1;
    if (GetCapture() == state.window) ReleaseCapture();
    // Nothing to finish when the press was off the rows or capture was lost.
    if (pressed == -1) return;
    bool doubleTap = pressed <= -2;
    int index = doubleTap ? -2 - pressed : pressed;
    // A stylus lifted off the row it went down on is no tap.
    if (RowAt(state, at) != index) return;
    NMITEMACTIVATE click{};
    click.iItem = index;
    click.ptAction = at;
    if (index < int(state.items.size())) click.lParam = state.items[size_t(index)].param;
    Notify(state.window, doubleTap ? NM_DBLCLK : NM_CLICK, &click.hdr);
    if (!IsWindow(state.window)) return;
    bool oneTap = (state.exStyle & LVS_EX_ONECLICKACTIVATE) != 0;
    // A single tap activates only with LVS_EX_ONECLICKACTIVATE; a double tap always does.
    if (oneTap || doubleTap) Activate(state, index, at);
}

void OnVerticalScroll(ListViewState& state, WORD code) {
    int page = RowsPerPage(state);
    switch (code) {
    case SB_LINEUP: ScrollTo(state, state.top - 1); break;
    case SB_LINEDOWN: ScrollTo(state, state.top + 1); break;
    case SB_PAGEUP: ScrollTo(state, state.top - page); break;
    case SB_PAGEDOWN: ScrollTo(state, state.top + page); break;
    case SB_TOP: ScrollTo(state, 0); break;
    // The row count is passed and ScrollTo clamps it to the last full page.
    case SB_BOTTOM: ScrollTo(state, int(state.items.size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The 32-bit track position: the 16 bits of wParam cannot hold
        // the row of a long list.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        // GetScrollInfo's nTrackPos is used in place of the position in wParam.
        if (GetScrollInfo(state.window, SB_VERT, &info)) ScrollTo(state, info.nTrackPos);
        break;
    }
    default: break;
    }
}

}  // namespace platform::ui::controls
