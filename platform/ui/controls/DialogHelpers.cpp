// Dialog helpers for buttons and numbers in controls' texts.
#include <cstdint>
#include <string>

#include "platform/ui/controls/StandardControlSupport.h"

// Returns FALSE only when no child has this id; otherwise the check state is sent whether or not
// the child is a button.
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) return FALSE;
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    return button ? UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

// Returns FALSE and changes nothing when `check` names no child; otherwise walks the direct
// children and checks only `check` and clears every other id in [first, last].
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!GetDlgItem(dialog, check)) return FALSE;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id >= first && id <= last) SendMessageW(child, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// `translated` starts FALSE and turns TRUE only on a full parse; every failure returns 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    WCHAR buffer[64];
    int length = GetWindowTextW(item, buffer, 64);
    // GetWindowTextW with room for 64 units returns at most 63, so a text of 63 units may have
    // been cut and is refused.
    if (length <= 0 || length >= 63) return 0;
    int at = 0;
    while (at < length && (buffer[at] == u' ' || buffer[at] == u'\t')) ++at;
    bool negative = false;
    if (at < length && (buffer[at] == u'-' || buffer[at] == u'+')) {
        negative = buffer[at] == u'-';
        if (negative && !isSigned) return 0;
        ++at;
    }
    int64_t value = 0;
    int digits = 0;
    for (; at < length && buffer[at] >= u'0' && buffer[at] <= u'9'; ++at, ++digits) {
        value = value * 10 + (buffer[at] - u'0');
        // The bound of UINT32_MAX + 1 keeps the 64-bit total from overflowing while still letting
        // "-2147483648" reach the signed range check.
        if (value > int64_t(UINT32_MAX) + 1) return 0;
    }
    while (at < length && (buffer[at] == u' ' || buffer[at] == u'\t')) ++at;
    if (!digits || at != length) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : value > int64_t(UINT32_MAX)) return 0;
    if (translated) *translated = TRUE;
    // A signed negative comes back as its two's-complement bits: "-1" gives 0xFFFFFFFF and TRUE.
    return UINT(uint32_t(int64_t(value)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // Signed mode reads the bits as int32, so 0xFFFFFFFF is shown as "-1"; the ASCII digits widen
    // unit by unit into UTF-16.
    std::string digits = isSigned ? std::to_string(int32_t(value)) : std::to_string(value);
    std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}
