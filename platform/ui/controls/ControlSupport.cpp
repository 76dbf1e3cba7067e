/*
 * Shared helpers for the list and common controls. They register window classes with one pointer
 * of extra bytes for each control's state, copy text into bounded buffers and send WM_NOTIFY and
 * WM_COMMAND to a control's parent. They also measure fonts and draw solid fills, frames and
 * single lines. Every case-insensitive compare goes through FoldCase, so a change there changes
 * sorting, prefix search and equality alike.
 */
#include "platform/ui/controls/ControlSupport.h"

#include <algorithm>
#include <cstring>

namespace platform::ui::controls {

void RegisterControlClass(LPCWSTR name, WNDPROC procedure, UINT style) {
    WNDCLASSW windowClass{};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    // Room for one pointer at offset 0, where AttachState and StateOf keep the state.
    windowClass.cbWndExtra = kStateExtraBytes;
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
}

std::u16string TextOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

int CopyText(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size < 1) return 0;
    // Example: 10 characters into a 4-slot buffer copies 3 and writes the terminator at index 3. A
    // size of 1 copies nothing and leaves an empty string.
    int count = std::min<int>(int(std::min<size_t>(text.size(), 0x7FFFFFFF)), size - 1);
    std::memcpy(buffer, text.data(), size_t(count) * sizeof(WCHAR));
    buffer[count] = 0;
    return count;
}

// Only hwndFrom, idFrom and code are set, so fields after the header in the caller's larger struct
// stay as the caller filled them. With no parent, nothing is sent and 0 is returned.
LRESULT Notify(HWND control, UINT code, NMHDR* header) {
    header->hwndFrom = control;
    header->idFrom = UINT_PTR(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    return parent ? SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

LRESULT NotifySimple(HWND control, UINT code) {
    NMHDR header{};
    return Notify(control, code, &header);
}

void Command(HWND control, WORD code) {
    // The id goes in the low word and the code in the high word. With no parent, no message is
    // sent.
    HWND parent = GetParent(control);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

HFONT FontOf(HWND control) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int LineHeight(HFONT font) {
    // Measures in a memory DC compatible with the screen and restores the old font before deleting
    // the DC. The result is at least 1, so it can serve as a divisor.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(1, metrics.tmHeight);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    // A fresh brush is made per call and deleted at once, so nothing is held between paints.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF colour) {
    // Four 1-pixel strips just inside the rectangle's edges; the corners are painted twice.
    FillSolid(dc, RECT{rect.left, rect.top, rect.right, rect.top + 1}, colour);
    FillSolid(dc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    FillSolid(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    FillSolid(dc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void DrawLine(HDC dc, const std::u16string& text, RECT rect, COLORREF colour, UINT align) {
    // Empty text or a zero width returns before the text colour and background mode are set on the
    // DC.
    if (text.empty() || rect.right <= rect.left) return;
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), int(text.size()), &rect,
              align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

bool Contains(const RECT& rect, POINT point) {
    // Half-open: points on the right and bottom edges count as outside.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

char16_t FoldCase(char16_t c) {
    // Upper-case letters in three ranges shift by 0x20, with one code point inside the second
    // range left out, and a fourth range shifts by 0x50. 'A' (0x41) becomes 0x61, and all other
    // characters are unchanged.
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0410 && c <= 0x042F))
        return char16_t(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F) return char16_t(c + 0x50);
    return c;
}

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
    // The first differing folded character decides. If one string is a prefix of the other, the
    // shorter comes first: "Ab" sorts before "abc", and "abc" before "ABD".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return FoldCase(a[i]) < FoldCase(b[i]);
    return a.size() < b.size();
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    // A prefix longer than the text cannot match, and an empty prefix matches any text.
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
    return true;
}

bool SameTextNoCase(const std::u16string& a, const std::u16string& b) {
    // With equal lengths, a prefix match covers the whole string.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

}  // namespace platform::ui::controls
