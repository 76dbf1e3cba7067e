/*
 * Prepares a dialog through the shell's dialog-init and menu-bar calls, then relabels the bar's
 * buttons from language strings looked up at run time; the two remaining helpers read a control's
 * text into a bounded buffer and read a hot-key message's key and modifier words.
 */
#include "snacwire/SettingsDialogFrame.h"

#include <vector>

#include "core/CLocalizationManager.h"

HINSTANCE SnacwireModule() { return GetModuleHandleW(u"Snacwire.dll"); }

HWND SetUpSettingsDialog(HWND dialog, UINT barId, std::initializer_list<SoftKeyLabel> keys, bool takeBackKey) {
    SHINITDLGINFO init{};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = dialog;
    init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN;
    SHInitDialog(&init);

    SHMENUBARINFO bar{};
    bar.cbSize = sizeof bar;
    bar.hwndParent = dialog;
    bar.nToolBarId = barId;
    bar.hInstRes = SnacwireModule();
    // Either a failed call or a missing bar window counts as failure, and then no key is
    // relabelled.
    if (!SHCreateMenuBar(&bar) || !bar.hwndMB) return nullptr;
    for (const SoftKeyLabel& key : keys) {
        CString label = CLocalizationManager::GetString(key.text);
        if (label.GetLength() == 0) continue;  // no language: the resource's own label stays
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_TEXT;
        info.pszText = label;
        SendMessageW(bar.hwndMB, TB_SETBUTTONINFO, static_cast<WPARAM>(key.command), reinterpret_cast<LPARAM>(&info));
    }
    if (takeBackKey)
        SendMessageW(bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK,
                     MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    return bar.hwndMB;
}

CString DialogItemText(HWND dialog, int id, int limit) {
    // The extra slot holds the terminator so `limit` characters fit, and the zeroed vector yields
    // an empty string if nothing is copied.
    std::vector<WCHAR> text(static_cast<size_t>(limit) + 1, 0);
    GetDlgItemTextW(dialog, id, text.data(), limit + 1);
    return CString(text.data());
}

bool IsBackKeyDown(WPARAM, LPARAM lParam) {
    // The high word is the virtual key and the low word the modifiers; a set key-up bit marks the
    // release.
    return HIWORD(lParam) == VK_TBACK && !(LOWORD(lParam) & MOD_KEYUP);
}
