// ToolbarWindow32: a strip of picture buttons from an image list along an
// edge of the parent (CCS_TOP, CCS_BOTTOM, with CCS_VERT down the left or
// right side). A tap on an enabled button sends WM_COMMAND with its command
// to the parent; check buttons keep their checked state, check groups one
// checked button among them.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {

namespace {

// Length along the bar taken by a BTNS_SEP entry, in place of the button's width (or its height on
// a vertical bar).
constexpr int kSeparatorWidth = 8;
// Upper bound on the number of buttons. Insert refuses a whole batch that would push the total
// past it, so none of that batch is added.
constexpr size_t kMaxButtons = 1000;

// One button as the control keeps it, copied field by field from a caller's TBBUTTON. state and
// style hold TBSTATE_ and BTNS_ bits, and data is the caller's value handed back by TB_GETBUTTON
// and TBIF_LPARAM.
struct Button {
    int image = -1;
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = BTNS_BUTTON;
    DWORD_PTR data = 0;
    std::u16string text;
};

// Per-window state, attached at WM_CREATE and looked up by the window procedure for each later
// message.
struct ToolbarState {
    StateLife life;
    HWND window = nullptr;
    std::vector<Button> buttons;
    HIMAGELIST images = nullptr;
    // Image size used to centre each picture and, while button is zero, to derive the button size.
    // TB_SETIMAGELIST replaces it with the list's icon size.
    SIZE bitmap{16, 16};
    SIZE button{0, 0};  // 0: from the bitmap size
    // Set by TB_BUTTONSTRUCTSIZE. Insert uses it as the distance between entries of a caller's
    // array.
    UINT structSize = sizeof(TBBUTTON);
    // Only stored and handed back; nothing in drawing or layout reads it.
    DWORD extendedStyle = 0;
    // Cleared to -1 on release, on lost capture and on deletion. While set, Paint draws that
    // button sunken.
    int pressed = -1;  // the button under a stylus that is down
};

DWORD StyleOf(const ToolbarState& state) { return DWORD(GetWindowLongW(state.window, GWL_STYLE)); }
bool Vertical(const ToolbarState& state) { return (StyleOf(state) & CCS_VERT) != 0; }

// A size set through TB_SETBUTTONSIZE wins; otherwise the bitmap plus padding is used, so a 16x16
// bitmap gives 24x22 buttons.
SIZE ButtonSize(const ToolbarState& state) {
    return SIZE{state.button.cx > 0 ? state.button.cx : state.bitmap.cx + 8,
                state.button.cy > 0 ? state.button.cy : state.bitmap.cy + 6};
}

// Returns one rectangle per button in order, so rects[i] belongs to buttons[i]. Hidden buttons get
// an empty rectangle and take no room. Buttons start 1 pixel in. For example, a horizontal bar of
// 24x22 buttons holding a button, a separator and a button gives {1,1,25,23}, {25,1,33,23} and
// {33,1,57,23}.
std::vector<RECT> Layout(const ToolbarState& state) {
    SIZE size = ButtonSize(state);
    bool vertical = Vertical(state);
    std::vector<RECT> rects;
    int at = 1;
    for (const Button& button : state.buttons) {
        if (button.state & TBSTATE_HIDDEN) {
            rects.push_back(RECT{0, 0, 0, 0});
            continue;
        }
        // On a vertical bar a separator takes 8 pixels of height; otherwise it takes 8 of width.
        int extent = (button.style & BTNS_SEP) ? kSeparatorWidth : (vertical ? size.cy : size.cx);
        rects.push_back(vertical ? RECT{1, at, 1 + size.cx, at + extent} : RECT{at, 1, at + extent, 1 + size.cy});
        at += extent;
    }
    return rects;
}

// Linear search comparing the command as an int. With duplicate commands the lowest index wins;
// the result is -1 when none matches.
int IndexOfCommand(const ToolbarState& state, WPARAM command) {
    for (size_t i = 0; i < state.buttons.size(); ++i)
        if (state.buttons[i].command == int(INT_PTR(command))) return int(i);
    return -1;
}

// Invalidates without an erase. WM_ERASEBKGND returns 1 and Paint fills the whole client area
// itself.
void Redraw(ToolbarState& state) { InvalidateRect(state.window, nullptr, FALSE); }

// Places the bar along its parent's edge unless told not to (CCS_NORESIZE,
// CCS_NOPARENTALIGN), as wide (or, vertical, as tall) as the parent.
void AutoSize(ToolbarState& state) {
    DWORD style = StyleOf(state);
    HWND parent = GetParent(state.window);
    if (!parent || (style & (CCS_NORESIZE | CCS_NOPARENTALIGN))) return;
    RECT client{};
    GetClientRect(parent, &client);
    SIZE size = ButtonSize(state);
    // Height (or width) is the button, plus the 1-pixel margin Layout leaves on each side, plus 2
    // for a border. For example, 22 + 2 + 2 = 26 with WS_BORDER.
    int border = (style & WS_BORDER) ? 2 : 0;
    // The whole mask is compared because CCS_BOTTOM contains the CCS_TOP bit, so testing any
    // single bit would also catch a top bar.
    bool bottom = (style & CCS_BOTTOM) == CCS_BOTTOM;
    if (Vertical(state)) {
        int width = size.cx + 2 + border;
        int x = bottom ? int(client.right) - width : 0;  // CCS_RIGHT is CCS_VERT | CCS_BOTTOM
        MoveWindow(state.window, x, 0, width, client.bottom, TRUE);
    } else {
        int height = size.cy + 2 + border;
        int y = bottom ? int(client.bottom) - height : 0;
        MoveWindow(state.window, 0, y, client.right, height, TRUE);
    }
}

// Draws the background first, then a highlight divider along the top of a horizontal bar unless
// CCS_NODIVIDER is set, then each button at its Layout rectangle.
void Paint(ToolbarState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.window, &client);
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    if (!(StyleOf(state) & CCS_NODIVIDER) && !Vertical(state))
        FillSolid(dc, RECT{0, 0, client.right, 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
    std::vector<RECT> rects = Layout(state);
    // The control's font is selected for text buttons, and the previous object is restored after
    // the loop.
    HGDIOBJ old = SelectObject(dc, FontOf(state.window));
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        const Button& button = state.buttons[i];
        RECT box = rects[i];
        if (button.state & TBSTATE_HIDDEN) continue;
        if (button.style & BTNS_SEP) {
            // A separator is a 1-pixel shadow line through its middle: across the bar when
            // vertical, upright when horizontal.
            if (Vertical(state)) FillSolid(dc, RECT{box.left + 2, (box.top + box.bottom) / 2, box.right - 2, (box.top + box.bottom) / 2 + 1}, GetSysColor(COLOR_BTNSHADOW));
            else FillSolid(dc, RECT{(box.left + box.right) / 2, box.top + 2, (box.left + box.right) / 2 + 1, box.bottom - 2}, GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        // A button is sunken when it is checked, pressed by state bit, or held down by the stylus.
        // It gets shadow lines on its top and left edges, and its content moves 1 pixel down and
        // right. A checked button is also filled with the highlight colour.
        bool sunken = (button.state & (TBSTATE_CHECKED | TBSTATE_PRESSED)) || int(i) == state.pressed;
        if (sunken) {
            if (button.state & TBSTATE_CHECKED) FillSolid(dc, box, GetSysColor(COLOR_BTNHIGHLIGHT));
            FillSolid(dc, RECT{box.left, box.top, box.right, box.top + 1}, GetSysColor(COLOR_BTNSHADOW));
            FillSolid(dc, RECT{box.left, box.top, box.left + 1, box.bottom}, GetSysColor(COLOR_BTNSHADOW));
        }
        int offset = sunken ? 1 : 0;
        // A picture takes precedence over text. Text is drawn only when there is no image list or
        // the image index is negative.
        if (state.images && button.image >= 0) {
            int x = (box.left + box.right - state.bitmap.cx) / 2 + offset;
            int y = (box.top + box.bottom - state.bitmap.cy) / 2 + offset;
            ImageList_Draw(state.images, button.image, dc, x, y, ILD_TRANSPARENT);
        } else if (!button.text.empty()) {
            DrawLine(dc, button.text, RECT{box.left + 2 + offset, box.top + offset, box.right - 2, box.bottom},
                     GetSysColor(COLOR_BTNTEXT), DT_CENTER);
        }
        if (!(button.state & TBSTATE_ENABLED)) {
            // A disabled button: its picture veiled with every other pixel.
            for (int y = box.top + 1; y < box.bottom - 1; ++y)
                for (int x = box.left + 1 + (y & 1); x < box.right - 1; x += 2) SetPixel(dc, x, y, GetSysColor(COLOR_BTNFACE));
        }
    }
    SelectObject(dc, old);
}

// Hit test over the Layout rectangles. Separators are skipped, so a tap on one finds nothing; -1
// when no button contains the point.
int ButtonAt(ToolbarState& state, POINT at) {
    std::vector<RECT> rects = Layout(state);
    for (size_t i = 0; i < rects.size(); ++i)
        if (!(state.buttons[i].style & BTNS_SEP) && Contains(rects[i], at)) return int(i);
    return -1;
}

// Checks a check-group button and unchecks the others of its group (the
// neighbours with the group style).
void CheckInGroup(ToolbarState& state, int index) {
    // The group is the unbroken run of neighbours carrying the full BTNS_CHECKGROUP mask, bounded
    // by the bar's ends. A plain BTNS_CHECK neighbour ends the run.
    auto inGroup = [&](int i) { return i >= 0 && i < int(state.buttons.size()) && (state.buttons[size_t(i)].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; };
    for (int i = index - 1; inGroup(i); --i) state.buttons[size_t(i)].state &= BYTE(~TBSTATE_CHECKED);
    for (int i = index + 1; inGroup(i); ++i) state.buttons[size_t(i)].state &= BYTE(~TBSTATE_CHECKED);
    // The tapped button is checked last, so it ends up checked even if it already was; tapping a
    // group button never unchecks it.
    state.buttons[size_t(index)].state |= TBSTATE_CHECKED;
}

// The check state changes before WM_COMMAND is sent, so the parent's handler already sees the new
// state. The command goes in the low word with notification code 0, and the toolbar's handle goes
// in lParam.
void Click(ToolbarState& state, int index) {
    Button& button = state.buttons[size_t(index)];
    if ((button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) CheckInGroup(state, index);
    else if (button.style & BTNS_CHECK) button.state ^= TBSTATE_CHECKED;
    Redraw(state);
    HWND parent = GetParent(state.window);
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(button.command, 0), reinterpret_cast<LPARAM>(state.window));
}

Button FromTbButton(const TBBUTTON& source) {
    Button button;
    button.image = source.iBitmap;
    button.command = source.idCommand;
    button.state = source.fsState;
    button.style = source.fsStyle;
    button.data = source.dwData;
    // A string given as a pointer; small values index a string pool we do
    // not keep.
    if (source.iString > 0xFFFF) button.text = TextOf(reinterpret_cast<LPCWSTR>(source.iString));
    return button;
}

// Inserts count entries starting at the clamped position, keeping their order. With 3 buttons, an
// at of -5 inserts at the front and an at of 9 at the end. Returns FALSE for a null array, a
// negative count or too many buttons; a count of 0 succeeds and only redraws.
BOOL Insert(ToolbarState& state, int at, const TBBUTTON* buttons, int count) {
    if (!buttons || count < 0 || state.buttons.size() + size_t(count) > kMaxButtons) return FALSE;
    at = std::clamp(at, 0, int(state.buttons.size()));
    // The caller's structure size says how far apart its entries lie.
    size_t stride = std::max<size_t>(state.structSize, sizeof(TBBUTTON));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(buttons);
    for (int i = 0; i < count; ++i)
        state.buttons.insert(state.buttons.begin() + at + i, FromTbButton(*reinterpret_cast<const TBBUTTON*>(bytes + size_t(i) * stride)));
    Redraw(state);
    return TRUE;
}

// Serves both get and set. With TBIF_BYINDEX, which is an index; otherwise it is a command. A
// failed lookup gives -1 for get and FALSE for set. Get returns the button's index.
LRESULT ButtonInfo(ToolbarState& state, UINT message, WPARAM which, TBBUTTONINFOW* info) {
    if (!info || info->cbSize < sizeof(TBBUTTONINFOW)) return -1;
    int index = (info->dwMask & TBIF_BYINDEX) ? (which < state.buttons.size() ? int(which) : -1) : IndexOfCommand(state, which);
    if (index < 0) return message == TB_GETBUTTONINFOW ? -1 : FALSE;
    Button& button = state.buttons[size_t(index)];
    if (message == TB_GETBUTTONINFOW) {
        if (info->dwMask & TBIF_COMMAND) info->idCommand = button.command;
        if (info->dwMask & TBIF_IMAGE) info->iImage = button.image;
        if (info->dwMask & TBIF_STATE) info->fsState = button.state;
        if (info->dwMask & TBIF_STYLE) info->fsStyle = button.style;
        if (info->dwMask & TBIF_LPARAM) info->lParam = button.data;
        // Reports the extent along the bar: the height on a vertical bar, the width otherwise. Set
        // ignores TBIF_SIZE.
        if (info->dwMask & TBIF_SIZE) info->cx = WORD(Vertical(state) ? ButtonSize(state).cy : ButtonSize(state).cx);
        if (info->dwMask & TBIF_TEXT) CopyText(button.text, info->pszText, info->cchText);
        return index;
    }
    if (info->dwMask & TBIF_COMMAND) button.command = info->idCommand;
    if (info->dwMask & TBIF_IMAGE) button.image = info->iImage;
    if (info->dwMask & TBIF_STATE) button.state = info->fsState;
    if (info->dwMask & TBIF_STYLE) button.style = info->fsStyle;
    if (info->dwMask & TBIF_LPARAM) button.data = info->lParam;
    if (info->dwMask & TBIF_TEXT) button.text = TextOf(info->pszText);
    Redraw(state);
    return TRUE;
}

// TB_ENABLEBUTTON and its kin: one state bit of the button with a command.
LRESULT SetStateBit(ToolbarState& state, WPARAM command, BYTE bit, bool on) {
    // Other bits are kept; FALSE when no button has the command.
    int index = IndexOfCommand(state, command);
    if (index < 0) return FALSE;
    BYTE& value = state.buttons[size_t(index)].state;
    value = on ? BYTE(value | bit) : BYTE(value & ~bit);
    Redraw(state);
    return TRUE;
}

LRESULT StateBit(ToolbarState& state, WPARAM command, BYTE bit) {
    // Returns -1 when no button has the command, otherwise TRUE or FALSE for the bit.
    int index = IndexOfCommand(state, command);
    if (index < 0) return -1;
    return (state.buttons[size_t(index)].state & bit) ? TRUE : FALSE;
}

LRESULT CALLBACK ToolbarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // State is attached at WM_CREATE. Messages for a window without state go to DefWindowProcW.
    if (message == WM_CREATE) {
        ToolbarState* state = AttachState<ToolbarState>(window);
        state->window = window;
        AutoSize(*state);
        return 0;
    }
    ToolbarState* found = StateOf<ToolbarState>(window);
    if (!found) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<ToolbarState> use(found);
    ToolbarState& state = *found;
    switch (message) {
    // State is detached at WM_NCDESTROY, after which later messages find no state.
    case WM_NCDESTROY: DetachState<ToolbarState>(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    // Returning 1 reports the background as erased, since Paint fills it itself.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int index = ButtonAt(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Only an enabled button can be pressed. Capture makes sure the release is seen even if
        // the stylus leaves the bar.
        if (index < 0 || !(state.buttons[size_t(index)].state & TBSTATE_ENABLED)) return 0;
        state.pressed = index;
        SetCapture(window);
        Redraw(state);
        return 0;
    }
    case WM_LBUTTONUP: {
        int pressed = state.pressed;
        // pressed is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that follows finds
        // nothing to cancel.
        state.pressed = -1;
        if (GetCapture() == window) ReleaseCapture();
        Redraw(state);
        // A stylus lifted off the button it went down on is no tap.
        if (pressed >= 0 && pressed < int(state.buttons.size()) &&
            ButtonAt(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed)
            Click(state, pressed);
        return 0;
    }
    // Losing capture elsewhere cancels the press without a tap.
    case WM_CAPTURECHANGED:
        if (state.pressed >= 0) {
            state.pressed = -1;
            Redraw(state);
        }
        return 0;

    // Stored exactly as given; Insert never steps by less than sizeof(TBBUTTON).
    case TB_BUTTONSTRUCTSIZE: state.structSize = UINT(wParam); return 0;
    case TB_SETIMAGELIST: {
        HIMAGELIST previous = state.images;
        state.images = reinterpret_cast<HIMAGELIST>(lParam);
        int width = 0, height = 0;
        // The bitmap size is kept when the list is null or reports no icon size. The bar is not
        // re-laid out or resized here.
        if (state.images && ImageList_GetIconSize(state.images, &width, &height)) state.bitmap = SIZE{width, height};
        Redraw(state);
        // Returns the previous list to the caller.
        return reinterpret_cast<LRESULT>(previous);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(state.images);
    case TB_ADDBUTTONSW: return Insert(state, int(state.buttons.size()), reinterpret_cast<const TBBUTTON*>(lParam), int(wParam));
    case TB_INSERTBUTTONW: return Insert(state, int(INT_PTR(wParam)), reinterpret_cast<const TBBUTTON*>(lParam), 1);
    // Takes an index, not a command. The press is cancelled because the indexes after the deleted
    // button shift down.
    case TB_DELETEBUTTON:
        if (wParam >= state.buttons.size()) return FALSE;
        state.buttons.erase(state.buttons.begin() + ptrdiff_t(wParam));
        state.pressed = -1;
        Redraw(state);
        return TRUE;
    case TB_BUTTONCOUNT: return LRESULT(state.buttons.size());
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (!out || wParam >= state.buttons.size()) return FALSE;
        const Button& button = state.buttons[wParam];
        *out = TBBUTTON{};
        out->iBitmap = button.image;
        out->idCommand = button.command;
        out->fsState = button.state;
        out->fsStyle = button.style;
        out->dwData = button.data;
        return TRUE;
    }
    case TB_COMMANDTOINDEX: return IndexOfCommand(state, wParam);
    // These four set or clear one state bit of the button with command wParam; a nonzero low word
    // of lParam sets the bit.
    case TB_ENABLEBUTTON: return SetStateBit(state, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return SetStateBit(state, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return SetStateBit(state, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return SetStateBit(state, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED: return StateBit(state, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return StateBit(state, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED: return StateBit(state, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN: return StateBit(state, wParam, TBSTATE_HIDDEN);
    case TB_SETSTATE: {
        int index = IndexOfCommand(state, wParam);
        if (index < 0) return FALSE;
        // Replaces the whole state byte with the low byte of lParam's low word.
        state.buttons[size_t(index)].state = BYTE(LOWORD(lParam));
        Redraw(state);
        return TRUE;
    }
    case TB_GETSTATE: {
        int index = IndexOfCommand(state, wParam);
        return index < 0 ? -1 : state.buttons[size_t(index)].state;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        // TB_GETRECT looks a button up by command, TB_GETITEMRECT by index. A hidden button yields
        // an empty rectangle.
        int index = message == TB_GETRECT ? IndexOfCommand(state, wParam) : (wParam < state.buttons.size() ? int(wParam) : -1);
        if (!rect || index < 0) return FALSE;
        *rect = Layout(state)[size_t(index)];
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        // Both values must be positive as signed 16-bit numbers, so a width of 0xFFFF reads as -1
        // and is refused.
        if (short(LOWORD(lParam)) <= 0 || short(HIWORD(lParam)) <= 0) return FALSE;
        state.button = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Redraw(state);
        return TRUE;
    case TB_SETBITMAPSIZE:
        // Also changes the derived button size when no explicit button size is set.
        if (short(LOWORD(lParam)) <= 0 || short(HIWORD(lParam)) <= 0) return FALSE;
        state.bitmap = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Redraw(state);
        return TRUE;
    case TB_GETBUTTONSIZE: {
        SIZE size = ButtonSize(state);
        // Width in the low word, height in the high word.
        return MAKELPARAM(size.cx, size.cy);
    }
    case TB_AUTOSIZE:
        AutoSize(state);
        Redraw(state);
        return 0;
    case TB_SETSTYLE:
        // The toolbar's own style bits; the window keeps child and visible.
        SetWindowLongW(window, GWL_STYLE, LONG((StyleOf(state) & 0xFFFF0000u) | (DWORD(lParam) & 0xFFFFu)));
        Redraw(state);
        return 0;
    // Only the low 16 bits, matching what TB_SETSTYLE may change.
    case TB_GETSTYLE: return LRESULT(StyleOf(state) & 0xFFFF);
    case TB_GETBUTTONINFOW:
    case TB_SETBUTTONINFOW: return ButtonInfo(state, message, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam));
    case TB_SETEXTENDEDSTYLE: {
        // Returns the previous value; the new one is only stored.
        DWORD previous = state.extendedStyle;
        state.extendedStyle = DWORD(lParam);
        return LRESULT(previous);
    }
    case TB_GETEXTENDEDSTYLE: return LRESULT(state.extendedStyle);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// Registers the toolbar class name with ToolbarProcedure.
void RegisterToolbar() { RegisterControlClass(TOOLBARCLASSNAMEW, ToolbarProcedure, 0); }

}  // namespace platform::ui::controls
