// STATIC: a label (left, centred or right, wrapped at word boundaries) or
// an icon. It never takes the focus; with SS_NOTIFY a tap tells the parent.
#include <string>

#include "platform/ui/controls/StandardControlSupport.h"
#include "platform/ui/controls/StandardControls.h"

namespace platform::ui {
namespace {

// Draws a label or an icon, and tells the parent of taps when SS_NOTIFY is set. Its state holds
// only the icon; it is attached on WM_CREATE, where an SS_ICON control loads the icon from its
// numbered name, and freed on WM_NCDESTROY. Until the state exists, messages go to DefWindowProcW.
// Painting fills the client with the parent's brush from ControlColours, then places the icon or
// draws the text with its ampersands resolved by Shown. The text's alignment comes from the SS_
// type.
struct StaticState {
    HICON icon = nullptr;
};

DWORD StyleOf(HWND control) { return DWORD(GetWindowLongW(control, GWL_STYLE)); }

// Without SS_NOPREFIX an ampersand marks a mnemonic: it is not shown, and
// "&&" shows one ampersand. The device draws no underline for mnemonics.
std::u16string Shown(const std::u16string& text, bool prefixes) {
    if (!prefixes) return text;
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: "Save && &Quit" gives "Save & Quit". A lone trailing ampersand is dropped.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        else if (text[i] == u'&') continue;
        out += text[i];
    }
    return out;
}

std::u16string TextOf(HWND control) {
    int length = GetWindowTextLengthW(control);
    // The buffer has room for the terminator and is then cut to the count actually copied.
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

void Paint(HWND control, StaticState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    RECT client;
    GetClientRect(control, &client);
    HBRUSH background = ControlColours(control, dc, WM_CTLCOLORSTATIC, COLOR_STATIC);
    FillRect(dc, &client, background);
    DWORD style = StyleOf(control);
    DWORD kind = style & SS_TYPEMASK;
    if (kind == SS_ICON) {
        if (state.icon) {
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                x = (client.right - GetSystemMetrics(SM_CXICON)) / 2;
                y = (client.bottom - GetSystemMetrics(SM_CYICON)) / 2;
            }
            DrawIcon(dc, x, y, state.icon);
        }
    } else {
        std::u16string text = Shown(TextOf(control), !(style & SS_NOPREFIX));
        HGDIOBJ old = SelectObject(dc, ControlFont(control));
        SetBkMode(dc, TRANSPARENT);
        // DT_NOPREFIX because Shown has already resolved the ampersands; otherwise DrawTextW would
        // strip them a second time.
        UINT format = DT_NOPREFIX | DT_EXPANDTABS;
        if (kind == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
        else if (kind == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
        else if (kind == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
        else format |= DT_WORDBREAK;
        // With SS_CENTERIMAGE, text becomes one vertically centred line; the horizontal alignment
        // stays.
        if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        DrawTextW(dc, text.c_str(), int(text.size()), &client, format);
        SelectObject(dc, old);
    }
    EndPaint(control, &paint);
}

// A numbered icon named in a dialog template: "#130" or "130".
HICON IconFromName(HINSTANCE module, LPCWSTR name) {
    if (!name || !*name) return nullptr;
    const char16_t* digits = name[0] == u'#' ? name + 1 : name;
    UINT id = 0;
    for (const char16_t* c = digits; *c; ++c) {
        // Stopping once id passes 0xFFFF keeps long digit strings from overflowing. Example:
        // "#130" loads icon 130, while "0", "70000" and "#12a" give no icon.
        if (*c < u'0' || *c > u'9' || id > 0xFFFF) return nullptr;
        id = id * 10 + UINT(*c - u'0');
    }
    return id && id <= 0xFFFF ? LoadIconW(module, MAKEINTRESOURCEW(id)) : nullptr;
}

LRESULT CALLBACK StaticProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    StaticState* state = StateOf<StaticState>(control);
    if (!state && message != WM_CREATE) return DefWindowProcW(control, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: {
        state = AttachState<StaticState>(control);
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if ((DWORD(create->style) & SS_TYPEMASK) == SS_ICON) state->icon = IconFromName(create->hInstance, create->lpszName);
        return 0;
    }
    case WM_NCDESTROY: DetachState<StaticState>(control); return 0;
    case WM_PAINT: Paint(control, *state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        LRESULT done = DefWindowProcW(control, message, wParam, lParam);
        InvalidateRect(control, nullptr, TRUE);
        return done;
    }
    case WM_SETFONT:
        DefWindowProcW(control, message, wParam, lParam);
        // LOWORD of lParam is WM_SETFONT's redraw flag.
        if (LOWORD(lParam)) InvalidateRect(control, nullptr, TRUE);
        return 0;
    case WM_ENABLE: InvalidateRect(control, nullptr, TRUE); return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        HICON previous = state->icon;
        // STM_SETICON takes the icon in wParam and STM_SETIMAGE takes it in lParam. The previous
        // icon is handed back to the caller and is not destroyed here.
        state->icon = reinterpret_cast<HICON>(message == STM_SETICON ? wParam : WPARAM(lParam));
        InvalidateRect(control, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(state->icon);
    case WM_LBUTTONDOWN:
        if (StyleOf(control) & SS_NOTIFY) NotifyParent(control, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(control) & SS_NOTIFY) NotifyParent(control, STN_DBLCLK);
        return 0;
    // Tells dialog navigation that this is a static control.
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(control, message, wParam, lParam);
    }
}

}  // namespace

void RegisterStatic() { RegisterControlClass(WC_STATICW, StaticProcedure, CS_DBLCLKS); }

}  // namespace platform::ui
