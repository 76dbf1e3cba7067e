// The summary control. Each line is a bold label followed on the same line
// by its value; a long value (the notes) wraps in the width left after the
// label, and the line is as high as the taller of the two.
#include "snacwire/CContactDetailsCtrl.h"

#include <mutex>

#include "core/CLocalizationManager.h"

namespace {

HFONT DetailsFont(LONG weight) {
    // The negative height asks for a character height of 12 logical units rather than a cell
    // height. Each call makes a new font that the caller must delete, as Paint does.
    return CreateFontW(-12, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
}

}  // namespace

bool CContactDetailsCtrl::Register(HINSTANCE module) {
    static std::once_flag once;
    static bool registered = false;
    // call_once registers the class once even when threads race. The result is kept in a static,
    // so later calls return the first attempt's outcome and a failed registration is not retried.
    std::call_once(once, [module] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = module;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        windowClass.lpszClassName = kClassName;
        registered = RegisterClassW(&windowClass) != 0;
    });
    return registered;
}

void CContactDetailsCtrl::SetLines(HWND window, const std::vector<SummaryLine>& lines) {
    // The per-window object lives in GWL_USERDATA from WM_CREATE to WM_DESTROY. A window without
    // one ignores the lines.
    auto* control = reinterpret_cast<CContactDetailsCtrl*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (!control) return;
    control->m_lines = lines;
    InvalidateRect(window, nullptr, TRUE);
}

void CContactDetailsCtrl::Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    // Both fonts are made for each paint and deleted at its end. The previous font is selected
    // back first, so neither is deleted while it is still selected.
    HFONT bold = DetailsFont(FW_BOLD);
    HFONT regular = DetailsFont(FW_NORMAL);
    HGDIOBJ previous = SelectObject(dc, bold);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    int y = 0;
    for (const SummaryLine& line : m_lines) {
        // Lines below the client area are not measured or drawn.
        if (y >= client.bottom) break;
        CString label = CLocalizationManager::GetString(line.label);
        SelectObject(dc, bold);
        RECT labelRect{0, y, client.right, y};
        // The DT_CALCRECT call grows the zero-high rect at y to the label's size, and the second
        // call draws into that rect.
        DrawTextW(dc, label, -1, &labelRect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        DrawTextW(dc, label, -1, &labelRect, DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, regular);
        int valueLeft = labelRect.right;
        // The value keeps at least 16 units of width, so a wider label is overlapped by it. With a
        // width of 200 and a label ending at 190, valueLeft is 184.
        if (valueLeft >= client.right - 16) valueLeft = client.right - 16;  // a label as wide as the page
        RECT valueRect{valueLeft, y, client.right, y};
        DrawTextW(dc, line.value, -1, &valueRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        // The measuring call may narrow the rect, so it is reset to the full width before the
        // value is drawn.
        valueRect.right = client.right;
        DrawTextW(dc, line.value, -1, &valueRect, DT_WORDBREAK | DT_NOPREFIX);
        // The line advances by the taller of label and value: a label 15 high beside a value
        // wrapped to 45 moves y by 45.
        int height = labelRect.bottom - labelRect.top;
        if (valueRect.bottom - valueRect.top > height) height = valueRect.bottom - valueRect.top;
        y += height;
    }
    SelectObject(dc, previous);
    DeleteObject(bold);
    DeleteObject(regular);
    EndPaint(window, &paint);
}

LRESULT CALLBACK CContactDetailsCtrl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<CContactDetailsCtrl*>(GetWindowLongPtrW(window, GWL_USERDATA));
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new CContactDetailsCtrl));
        // The object is made here, before any paint. At WM_DESTROY the slot is cleared before the
        // object is deleted, so no later message finds a freed pointer.
        return 0;
    case WM_PAINT:
        if (control) control->Paint(window);
        else ValidateRect(window, nullptr);
        return 0;
    case WM_DESTROY:
        SetWindowLongPtrW(window, GWL_USERDATA, 0);
        delete control;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
