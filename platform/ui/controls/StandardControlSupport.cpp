// What every control shares.
#include "platform/ui/controls/StandardControlSupport.h"

#include <mutex>

#include "platform/ui/shell/ScreenConfig.h"

namespace platform::ui {

// Shared helpers for the controls. Classes get one pointer-sized window slot for private state.
// WM_COMMAND notices and colour requests go out only when the control is a child with a parent.
// The default font is made once on first use and kept. Lengths given at 96 dpi are scaled, and
// each fill makes and deletes its own brush.
void RegisterControlClass(LPCWSTR name, WNDPROC procedure, UINT classStyle) {
    WNDCLASSW windowClass{};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = kControlExtraBytes;
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    // A pop-up or top-level control has no parent to notify.
    if (!parent || !(GetWindowLongW(control, GWL_STYLE) & WS_CHILD)) return;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ControlColours(HWND control, HDC dc, UINT message, int fallback) {
    // The system colours are set before asking, so a parent that only returns a brush still gets
    // readable text.
    SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(fallback));
    HWND parent = GetParent(control);
    if (parent && (GetWindowLongW(control, GWL_STYLE) & WS_CHILD)) {
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
        if (brush) return brush;
    }
    return GetSysColorBrush(fallback);
}

HFONT DefaultControlFont() {
    static HFONT font = [] {
        int dpi = Screen().dpi;
        // A negative height asks for the character height of 8 points; adding 36 rounds to the
        // nearest pixel. Example: 96 dpi gives -(768 + 36) / 72 = -11.
        return CreateFontW(-(8 * dpi + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    }();
    return font;
}

HFONT ControlFont(HWND control) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    return font ? font : DefaultControlFont();
}

// The division truncates: at 120 dpi, 10 becomes 12 and 3 becomes 3.
int Scaled(int pixels) { return pixels * Screen().dpi / 96; }

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FrameRectangle(HDC dc, const RECT& r, COLORREF colour) {
    FillColour(dc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
    FillColour(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillColour(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
    FillColour(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

}  // namespace platform::ui
