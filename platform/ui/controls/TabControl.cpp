// SysTabControl32 with its tabs along the bottom edge, as on the device
// (whatever TCS_BOTTOM says); the pages above them belong to the parent.
// A tap or the left and right keys change the tab: TCN_SELCHANGING (the
// parent may refuse), then TCN_SELCHANGE.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {

namespace {

// Keeps the tabs in a TabState attached on WM_CREATE. Layout places the tabs left to right in a
// strip along the client's bottom, measuring them afresh on each call. Paint, HitTest and
// TCM_GETITEMRECT all use Layout, so no layout is cached. Choose is the user's path: it notifies
// and can be refused. TCM_SETCURSEL changes silently. Insertions and deletions keep the selection
// on the same tab or clear it, and focus follows the selection.
constexpr int kTabPadding = 6;
// Once this many tabs exist, TCM_INSERTITEMW returns -1.
constexpr size_t kMaxTabs = 1000;

struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

struct TabState {
    StateLife life;
    HWND window = nullptr;
    std::vector<Tab> tabs;
    int selection = -1;
    int focus = -1;
    HIMAGELIST images = nullptr;
    bool hasFocus = false;
};

int StripHeight(HWND window) { return LineHeight(FontOf(window)) + 6; }

// Text width plus padding on both sides, plus 18 for an image when both an image list and an index
// exist; TCS_FIXEDWIDTH only raises the result to 48. Example: 30-pixel text with an image gives
// 30 + 12 + 18 = 60.
int TabWidth(TabState& state, const Tab& tab, HDC dc) {
    SIZE size{};
    if (!tab.text.empty()) GetTextExtentPoint32W(dc, tab.text.c_str(), int(tab.text.size()), &size);
    int width = int(size.cx) + 2 * kTabPadding;
    if (state.images && tab.image >= 0) width += 16 + 2;
    if (DWORD(GetWindowLongW(state.window, GWL_STYLE)) & TCS_FIXEDWIDTH) width = std::max(width, 48);
    return width;
}

// Each tab's rectangle, left to right along the bottom.
std::vector<RECT> Layout(TabState& state) {
    // Nothing wraps: x keeps growing, so tabs past client.right get rectangles beyond the window.
    RECT client{};
    GetClientRect(state.window, &client);
    int strip = StripHeight(state.window);
    // A memory DC with the window's font selected lets Layout measure outside painting.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    std::vector<RECT> rects;
    int x = 0;
    for (const Tab& tab : state.tabs) {
        int width = TabWidth(state, tab, dc);
        rects.push_back(RECT{x, client.bottom - strip, x + width, client.bottom});
        x += width;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return rects;
}

void Paint(TabState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.window, &client);
    int strip = StripHeight(state.window);
    COLORREF face = GetSysColor(COLOR_BTNFACE), frame = GetSysColor(COLOR_WINDOWFRAME);
    // The page area, framed, and the strip below it.
    FillSolid(dc, RECT{0, 0, client.right, client.bottom - strip}, GetSysColor(COLOR_WINDOW));
    FillSolid(dc, RECT{0, client.bottom - strip, client.right, client.bottom}, face);
    FillSolid(dc, RECT{0, client.bottom - strip, client.right, client.bottom - strip + 1}, frame);
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    std::vector<RECT> rects = Layout(state);
    bool enabled = IsWindowEnabled(state.window);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT box = rects[i];
        bool selected = int(i) == state.selection;
        // The chosen tab joins the page: white, open at its top.
        if (selected) {
            // The selected tab's fill covers the frame line at the strip's top, so it opens into
            // the page; the other three sides are framed.
            FillSolid(dc, RECT{box.left, box.top, box.right, box.bottom - 1}, GetSysColor(COLOR_WINDOW));
            FillSolid(dc, RECT{box.left, box.top, box.left + 1, box.bottom}, frame);
            FillSolid(dc, RECT{box.right - 1, box.top, box.right, box.bottom}, frame);
            FillSolid(dc, RECT{box.left, box.bottom - 1, box.right, box.bottom}, frame);
        } else {
            // An unselected tab gets only a shadow divider on its right edge, 3 pixels short at
            // each end.
            FillSolid(dc, RECT{box.right - 1, box.top + 3, box.right, box.bottom - 3}, GetSysColor(COLOR_BTNSHADOW));
        }
        int left = box.left + kTabPadding;
        const Tab& tab = state.tabs[i];
        if (state.images && tab.image >= 0) {
            // Images are centred as 16 pixels tall, and the 18 pixels skipped match TabWidth's
            // allowance.
            ImageList_Draw(state.images, tab.image, dc, left, (box.top + box.bottom - 16) / 2, ILD_TRANSPARENT);
            left += 18;
        }
        DrawLine(dc, tab.text, RECT{left, box.top, box.right - kTabPadding + 2, box.bottom},
                 enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
        if (selected && state.hasFocus) {
            RECT focus{box.left + 2, box.top + 2, box.right - 2, box.bottom - 3};
            DrawFocusRect(dc, &focus);
        }
    }
    SelectObject(dc, old);
}

void Redraw(TabState& state) { InvalidateRect(state.window, nullptr, FALSE); }

// A change the user asked for.
void Choose(TabState& state, int index) {
    // Out-of-range indexes and the current tab are ignored, so pressing left at the first tab does
    // nothing. A nonzero answer to TCN_SELCHANGING refuses the change.
    if (index < 0 || index >= int(state.tabs.size()) || index == state.selection) return;
    if (NotifySimple(state.window, TCN_SELCHANGING)) return;
    // The parent's handler may have destroyed the control or removed tabs, so both are checked
    // again.
    if (!IsWindow(state.window) || index >= int(state.tabs.size())) return;
    state.selection = state.focus = index;
    Redraw(state);
    NotifySimple(state.window, TCN_SELCHANGE);
}

int HitTest(TabState& state, POINT at) {
    std::vector<RECT> rects = Layout(state);
    for (size_t i = 0; i < rects.size(); ++i)
        if (Contains(rects[i], at)) return int(i);
    return -1;
}

void ApplyItem(Tab& tab, const TCITEMW& item) {
    if (item.mask & TCIF_TEXT) tab.text = TextOf(item.pszText);
    if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
    if (item.mask & TCIF_PARAM) tab.param = item.lParam;
    // Only the bits in dwStateMask change. Example: state 3, mask 1 and dwState 0 give 2.
    if (item.mask & TCIF_STATE) tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

LRESULT CALLBACK TabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        AttachState<TabState>(window)->window = window;
        return 0;
    }
    TabState* found = StateOf<TabState>(window);
    if (!found) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<TabState> use(found);
    TabState& state = *found;
    int count = int(state.tabs.size());
    switch (message) {
    case WM_NCDESTROY: DetachState<TabState>(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_ENABLE: Redraw(state); return 0;
    case WM_SETFONT:
        DefWindowProcW(window, message, wParam, lParam);
        Redraw(state);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state.hasFocus = message == WM_SETFOCUS;
        Redraw(state);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int index = HitTest(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (index < 0) return 0;
        // SetFocus can run the parent's code, hence the IsWindow check before choosing.
        if (!(GetWindowLongW(window, GWL_STYLE) & TCS_FOCUSNEVER) && GetFocus() != window) SetFocus(window);
        if (!IsWindow(window)) return 0;
        Choose(state, index);
        // NM_CLICK follows every tap on a tab, even on the current tab or a refused change.
        if (IsWindow(window)) NotifySimple(window, NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        NMHDR header{};
        struct {
            NMHDR hdr;
            WORD wVKey;
            UINT flags;
        } key{header, WORD(wParam), 0};
        // The parent sees the key before the control acts on it; flags are always 0.
        Notify(window, TCN_KEYDOWN, &key.hdr);
        if (!IsWindow(window)) return 0;
        // With no selection, right chooses the first tab (-1 + 1 = 0) and left is ignored.
        if (wParam == VK_LEFT) Choose(state, state.selection - 1);
        if (wParam == VK_RIGHT) Choose(state, state.selection + 1);
        return 0;
    }

    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        int at = int(INT_PTR(wParam));
        if (!item || at < 0 || state.tabs.size() >= kMaxTabs) return -1;
        // Past the end means append: with 3 tabs, position 10 becomes 3.
        at = std::min(at, count);
        Tab tab;
        ApplyItem(tab, *item);
        state.tabs.insert(state.tabs.begin() + at, tab);
        // The first tab is chosen at once; later ones keep the chosen tab.
        if (state.selection < 0) state.selection = state.focus = 0;
        else if (at <= state.selection) ++state.selection, state.focus = state.selection;
        Redraw(state);
        return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        // Casting to WPARAM makes a negative index huge, so one comparison rejects both ends.
        if (!item || wParam >= WPARAM(count)) return FALSE;
        Tab& tab = state.tabs[wParam];
        if (message == TCM_SETITEMW) {
            ApplyItem(tab, *item);
            Redraw(state);
            return TRUE;
        }
        if (item->mask & TCIF_TEXT) CopyText(tab.text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
        if (item->mask & TCIF_PARAM) item->lParam = tab.param;
        if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
        return TRUE;
    }
    case TCM_DELETEITEM: {
        if (wParam >= WPARAM(count)) return FALSE;
        int index = int(wParam);
        state.tabs.erase(state.tabs.begin() + index);
        // Deleting the selected tab leaves none selected; deleting an earlier tab shifts the index
        // down by one.
        if (state.selection == index) state.selection = -1;
        else if (state.selection > index) --state.selection;
        state.focus = state.selection;
        Redraw(state);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        state.tabs.clear();
        state.selection = state.focus = -1;
        Redraw(state);
        return TRUE;
    case TCM_GETCURSEL: return state.selection;
    case TCM_SETCURSEL: {
        // A program's own change: no notifications.
        if (wParam >= WPARAM(count)) return -1;
        int previous = state.selection;
        state.selection = state.focus = int(wParam);
        Redraw(state);
        return previous;
    }
    case TCM_GETCURFOCUS: return state.focus;
    case TCM_SETCURFOCUS:
        // Unlike TCM_SETCURSEL, this goes through Choose, so the parent is notified and can
        // refuse; it always returns 0.
        if (wParam < WPARAM(count)) Choose(state, int(wParam));
        return 0;
    case TCM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || wParam >= WPARAM(count)) return FALSE;
        *rect = Layout(state)[wParam];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        int index = HitTest(state, info->pt);
        info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return index;
    }
    case TCM_ADJUSTRECT: {
        // FALSE: the window's rectangle to the page area; TRUE: back.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        int strip = StripHeight(window);
        // Only the bottom edge moves, by the strip height. Example: with a strip of 19, FALSE
        // turns bottom 200 into 181, and TRUE turns it back to 200.
        rect->bottom += wParam ? strip : -strip;
        return 0;
    }
    case TCM_SETIMAGELIST: {
        HIMAGELIST previous = state.images;
        // Only the handle is kept; the previous one goes back to the caller, and none is destroyed
        // with the control.
        state.images = reinterpret_cast<HIMAGELIST>(lParam);
        Redraw(state);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(state.images);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterTabControl() { RegisterControlClass(WC_TABCONTROLW, TabProcedure); }

}  // namespace platform::ui::controls
