// BUTTON: push and default push buttons, check boxes (two- and
// three-state), radio buttons (auto ones checked within their WS_GROUP
// group) and group boxes. A tap, Space, or Enter reaching the button
// clicks it; a click sends BN_CLICKED to the parent.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/StandardControlSupport.h"
#include "platform/ui/controls/StandardControls.h"

namespace platform::ui {
namespace {

// Per-window state, attached at WM_CREATE and detached at WM_NCDESTROY. check holds a BST_* value;
// pushed selects the pressed look; spaceDown makes a Space key-up click only after this button saw
// the matching key-down.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;  // the stylus went down on the button
    bool spaceDown = false;
};

DWORD StyleOf(HWND button) { return DWORD(GetWindowLongW(button, GWL_STYLE)); }
// The style is read anew on each call, so a BM_SETSTYLE change takes effect at once.
DWORD KindOf(HWND button) { return StyleOf(button) & BS_TYPEMASK; }

bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }

// Reads the caption and drops mnemonic markers: "&&" becomes "&", "&File" becomes "File", and a
// lone trailing "&" disappears.
std::u16string TextOf(HWND button) {
    int length = GetWindowTextLengthW(button);
    // Room for the terminator, then cut to the count GetWindowTextW reports as copied.
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(button, text.data(), length + 1)));
    // Mnemonic ampersands are not shown.
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        else if (text[i] == u'&') continue;
        out += text[i];
    }
    return out;
}

// An unchanged value causes no repaint; a changed one repaints with erase.
void SetCheck(HWND button, ButtonState& state, UINT check) {
    if (state.check == check) return;
    state.check = check;
    InvalidateRect(button, nullptr, TRUE);
}

// The other auto radio buttons of the button's group: the siblings from
// the group's first member (WS_GROUP) up to the next WS_GROUP.
void ClearGroup(HWND button) {
    HWND parent = GetParent(button);
    if (!parent) return;
    std::vector<HWND> siblings;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        siblings.push_back(child);
    // Children come top of the z-order first; creation order is the reverse.
    std::reverse(siblings.begin(), siblings.end());
    // A button its parent does not list has no group to clear.
    auto at = std::find(siblings.begin(), siblings.end(), button);
    if (at == siblings.end()) return;
    // The loop below walks back to the nearest WS_GROUP sibling, or to the first sibling if none
    // has that style.
    auto start = at;
    while (start != siblings.begin() && !(GetWindowLongW(*start, GWL_STYLE) & WS_GROUP)) --start;
    for (auto it = start; it != siblings.end(); ++it) {
        // The group ends at the next WS_GROUP sibling after its first member.
        if (it != start && (GetWindowLongW(*it, GWL_STYLE) & WS_GROUP)) break;
        // Only the other auto radio buttons are unchecked, and through BM_SETCHECK, so each one
        // repaints itself; plain radio buttons keep their check.
        if (*it != button && (DWORD(GetWindowLongW(*it, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The auto kinds change their check before BN_CLICKED goes out, so a parent that reads BM_GETCHECK
// in its handler sees the new value. Push buttons and the non-auto kinds only notify.
void Click(HWND button, ButtonState& state) {
    switch (KindOf(button)) {
    case BS_AUTOCHECKBOX: SetCheck(button, state, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    // Cycles unchecked (0), checked (1), indeterminate (2), then back to 0.
    case BS_AUTO3STATE: SetCheck(button, state, (state.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(button, state, BST_CHECKED);
        ClearGroup(button);
        break;
    default: break;
    }
    NotifyParent(button, BN_CLICKED);
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    int size = box.right - box.left;
    // Draws max(2, size/6) strokes, each one pixel lower, to thicken the tick. For a 13-pixel box:
    // 2 strokes from (left+2, top+5) down to (left+5, top+7), then up to (right-2, top+2), the
    // second stroke one pixel below.
    for (int stroke = 0; stroke < std::max(2, size / 6); ++stroke) {
        int x = box.left + size / 5, y = box.top + size / 2 + stroke - 1;
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, box.left + size * 2 / 5, y + size / 5);
        LineTo(dc, box.right - size / 5, box.top + size / 4 + stroke - 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Paint(HWND button, ButtonState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(button, &paint);
    RECT client;
    GetClientRect(button, &client);
    DWORD kind = KindOf(button), style = StyleOf(button);
    bool enabled = IsWindowEnabled(button);
    // The parent can pick the brush through WM_CTLOLORBTN; the default is the face colour for push
    // buttons and the window colour for the rest.
    HBRUSH background = ControlColours(button, dc, WM_CTLCOLORBTN, IsPush(kind) ? COLOR_BTNFACE : COLOR_WINDOW);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(button));
    SetBkMode(dc, TRANSPARENT);
    // The DC's text colour is read after ControlColours, so whatever colour that call leaves is
    // used while the button is enabled.
    COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF frame = GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT);
    std::u16string caption = TextOf(button);
    // A BS_PUSHLIKE check box or radio button is drawn as a push button, shown down while it is
    // checked.
    if (IsPush(kind) || (style & BS_PUSHLIKE)) {
        bool down = state.pushed || ((style & BS_PUSHLIKE) && state.check == BST_CHECKED);
        FillRect(dc, &client, down ? GetSysColorBrush(COLOR_HIGHLIGHT) : background);
        FrameRectangle(dc, client, frame);
        // The default push button gets a second frame, one pixel inside the first.
        if (kind == BS_DEFPUSHBUTTON) FrameRectangle(dc, RECT{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, frame);
        SetTextColor(dc, down ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT label = client;
        DrawTextW(dc, caption.c_str(), int(caption.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (state.focused) {
            RECT focus{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
            DrawFocusRect(dc, &focus);
        }
    } else if (kind == BS_GROUPBOX) {
        FillRect(dc, &client, background);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        // The frame starts half a text line down, so the caption sits across its top edge.
        int middle = metrics.tmHeight / 2;
        FrameRectangle(dc, RECT{client.left, client.top + middle, client.right, client.bottom}, GetSysColor(COLOR_BTNSHADOW));
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &extent);
        if (!caption.empty()) {
            // The caption area, Scaled(6) in from the left and 4 scaled pixels wider than the
            // text, is filled with the background to cut the frame; the text starts Scaled(2)
            // inside it.
            RECT label{client.left + Scaled(6), client.top, client.left + Scaled(10) + extent.cx, client.top + metrics.tmHeight};
            FillRect(dc, &label, background);
            SetTextColor(dc, text);
            label.left += Scaled(2);
            DrawTextW(dc, caption.c_str(), int(caption.size()), &label, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        }
    } else {
        FillRect(dc, &client, background);
        // A Scaled(13) square, centred vertically, on the right with BS_LEFTTEXT and on the left
        // otherwise.
        int size = Scaled(13);
        int top = (client.bottom - size) / 2;
        bool leftText = style & BS_LEFTTEXT;
        RECT box = leftText ? RECT{client.right - size, top, client.right, top + size} : RECT{0, top, size, top + size};
        COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if (IsRadio(kind)) {
            HPEN pen = CreatePen(PS_SOLID, 1, frame);
            HBRUSH fill = CreateSolidBrush(GetSysColor(state.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
            HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
            SelectObject(dc, oldBrush);
            DeleteObject(fill);
            if (state.check == BST_CHECKED) {
                HBRUSH dot = CreateSolidBrush(mark);
                HGDIOBJ previous = SelectObject(dc, dot);
                // For a 13-pixel box the inset is 4, which leaves a 5-pixel dot.
                int inset = size / 4 + 1;
                Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
                SelectObject(dc, previous);
                DeleteObject(dot);
            }
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        } else {
            // The indeterminate state fills the box with the face colour and draws the mark in
            // grey.
            FillColour(dc, box, GetSysColor(state.pushed || state.check == BST_INDETERMINATE ? COLOR_BTNFACE : COLOR_WINDOW));
            FrameRectangle(dc, box, frame);
            if (state.check != BST_UNCHECKED) DrawCheckMark(dc, box, state.check == BST_CHECKED ? mark : GetSysColor(COLOR_GRAYTEXT));
        }
        RECT label = leftText ? RECT{0, 0, box.left - Scaled(4), client.bottom}
                              : RECT{box.right + Scaled(4), 0, client.right, client.bottom};
        SetTextColor(dc, text);
        UINT align = DT_NOPREFIX | (leftText ? DT_RIGHT : DT_LEFT);
        // BS_MULTILINE: the caption wraps at words within the label's width,
        // the lines centred as a block beside the box.
        UINT format = align | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_VCENTER | DT_SINGLELINE);
        RECT extent = label;
        // Measures on a copy, so label keeps its full width for the real draw.
        DrawTextW(dc, caption.c_str(), int(caption.size()), &extent, format | DT_CALCRECT);
        int height = extent.bottom - extent.top;
        if (style & BS_MULTILINE) {
            // The measured block is centred in the client height and clamped to the client area
            // when it is taller.
            label.top = std::max(0, (int(client.bottom) - height) / 2);
            label.bottom = std::min(int(client.bottom), int(label.top) + height);
        }
        DrawTextW(dc, caption.c_str(), int(caption.size()), &label, format);
        // The focus rectangle surrounds the text itself, not the whole label. Its width is the
        // smaller of the measured and the available width, and it hugs the right edge when the
        // text is on the left.
        if (state.focused && !caption.empty()) {
            height = std::min(height, int(client.bottom));
            int width = std::min(int(extent.right - extent.left), int(label.right - label.left));
            int left = leftText ? label.right - width : label.left;
            RECT focus{left - 1, (client.bottom - height) / 2 - 1, left + width + 1, (client.bottom + height) / 2 + 1};
            DrawFocusRect(dc, &focus);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(button, &paint);
}

void SetPushed(HWND button, ButtonState& state, bool pushed) {
    if (state.pushed == pushed) return;
    state.pushed = pushed;
    // No erase: WM_ERASEBKGND does nothing, and Paint fills the whole client area itself.
    InvalidateRect(button, nullptr, FALSE);
}

bool Inside(HWND button, LPARAM lParam) {
    RECT client;
    GetClientRect(button, &client);
    // GET_X_LPARAM sign-extends, so a point left of or above the button under capture is negative
    // and counts as outside.
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

LRESULT DialogCode(HWND button) {
    DWORD kind = KindOf(button);
    if (kind == BS_GROUPBOX) return DLGC_STATIC;
    if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
}

LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* state = StateOf<ButtonState>(button);
    // Messages before WM_CREATE, such as WM_NCCREATE, have no state yet and go to the default
    // procedure.
    if (!state && message != WM_CREATE) return DefWindowProcW(button, message, wParam, lParam);
    bool groupBox = state && KindOf(button) == BS_GROUPBOX;
    switch (message) {
    case WM_CREATE: AttachState<ButtonState>(button); return 0;
    case WM_NCDESTROY: DetachState<ButtonState>(button); return 0;
    case WM_PAINT: Paint(button, *state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DialogCode(button);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (groupBox) return 0;
        // Focus comes before capture, and a double click is handled as another press.
        if (GetFocus() != button) SetFocus(button);
        SetCapture(button);
        state->tracking = true;
        SetPushed(button, *state, true);
        return 0;
    case WM_MOUSEMOVE:
        // While tracking, the pressed look follows the pointer: it goes up when the pointer slides
        // off and down again when it comes back.
        if (state->tracking) SetPushed(button, *state, Inside(button, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!state->tracking) return 0;
        state->tracking = false;
        // A click needs the release inside the button while it still looks pressed. It is sent
        // after ReleaseCapture, so the parent's handler runs without the button holding the
        // capture.
        bool click = state->pushed && Inside(button, lParam);
        SetPushed(button, *state, false);
        ReleaseCapture();
        if (click) Click(button, *state);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window taking the capture; losing it to another window cancels the press
        // without a click.
        if (state->tracking && reinterpret_cast<HWND>(lParam) != button) {
            state->tracking = false;
            SetPushed(button, *state, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (groupBox) return 0;
        if (wParam == VK_SPACE) {
            state->spaceDown = true;
            SetPushed(button, *state, true);
        } else if (wParam == VK_RETURN) {
            // The action key clicks a button that has it (in a dialog the
            // dialog manager handles Enter before).
            Click(button, *state);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && state->spaceDown) {
            state->spaceDown = false;
            SetPushed(button, *state, false);
            Click(button, *state);
        }
        return 0;
    case WM_SETFOCUS:
        state->focused = true;
        InvalidateRect(button, nullptr, FALSE);
        if (StyleOf(button) & BS_NOTIFY) NotifyParent(button, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        // Dropping a pending Space press on focus loss stops a later key-up from clicking.
        state->spaceDown = false;
        SetPushed(button, *state, false);
        InvalidateRect(button, nullptr, FALSE);
        if (StyleOf(button) & BS_NOTIFY) NotifyParent(button, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(button, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
        LRESULT done = DefWindowProcW(button, message, wParam, lParam);
        InvalidateRect(button, nullptr, TRUE);
        return done;
    }
    case WM_SETFONT:
        DefWindowProcW(button, message, wParam, lParam);
        // The low word of lParam is the redraw flag.
        if (LOWORD(lParam)) InvalidateRect(button, nullptr, TRUE);
        return 0;
    // Push buttons and group boxes always report unchecked.
    case BM_GETCHECK: return IsCheck(KindOf(button)) || IsRadio(KindOf(button)) ? state->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        DWORD kind = KindOf(button);
        if (!IsCheck(kind) && !IsRadio(kind)) return 0;
        UINT check = UINT(wParam);
        // Only three-state kinds keep BST_INDETERMINATE; the others turn it into checked. Any
        // value above 2 is then clamped to 2.
        if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) check = BST_CHECKED;
        SetCheck(button, *state, std::min<UINT>(check, BST_INDETERMINATE));
        return 0;
    }
    case BM_GETSTATE:
        return LRESULT(state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0));
    case BM_SETSTATE: SetPushed(button, *state, wParam != 0); return 0;
    case BM_SETSTYLE: {
        // Only the low 16 bits, the button style, are replaced; window style bits such as WS_GROUP
        // in the high word stay.
        DWORD style = (StyleOf(button) & ~0xFFFFu) | DWORD(LOWORD(wParam));
        SetWindowLongW(button, GWL_STYLE, LONG(style));
        if (LOWORD(lParam)) InvalidateRect(button, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        // Group boxes and disabled buttons ignore BM_CLICK.
        if (!groupBox && IsWindowEnabled(button)) Click(button, *state);
        return 0;
    default: return DefWindowProcW(button, message, wParam, lParam);
    }
}

}  // namespace

// CS_DBLCLKS makes a quick second tap arrive as WM_LBUTTONDBLCLK, which the procedure treats as
// another press.
void RegisterButton() { RegisterControlClass(WC_BUTTONW, ButtonProcedure, CS_DBLCLKS); }

}  // namespace platform::ui
