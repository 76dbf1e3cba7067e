/*
 * Sets up and reads the engine's list-editing dialogs. SetUpEditDialog runs during WM_INITDIALOG:
 * it sizes the dialog, sets its title and builds its soft-key bar from the engine's resources,
 * with the back key routed to the dialog as WM_HOTKEY. The dialog procedure then passes messages
 * to EndOnOkBack, which sorts them through OkBackAction and ends the dialog with 1 or 2. A
 * language string is applied only when it is non-empty, so the resource's own text stays when the
 * language lacks one.
 */
#include "snacwire/EditDialogFrame.h"

#include <vector>

#include "core/CLocalizationManager.h"
#include "snacwire/resources/SnacwireIds.h"

HINSTANCE EngineResources() { return GetModuleHandleW(u"Snacwire.dll"); }

namespace {

// Only the button's text is changed (TBIF_TEXT). The button is found by its command id, passed as
// wParam.
void LabelKey(HWND bar, UINT command, int text) {
    CString caption = CLocalizationManager::GetString(text);
    if (caption.GetLength() == 0) return;  // no language loaded: the resource's caption stays
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(caption));
    SendMessageW(bar, TB_SETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

HWND SetUpEditDialog(HWND dialog, int title, const EditDialogKeys& keys, bool doneButton) {
    SHINITDLGINFO init{};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = dialog;
    init.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | (doneButton ? SHIDIF_DONEBUTTON : 0);
    SHInitDialog(&init);
    CString caption = CLocalizationManager::GetString(title);
    if (caption.GetLength() > 0) SetWindowTextW(dialog, caption);

    SHMENUBARINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = dialog;
    bar.nToolBarId = keys.bar;
    bar.hInstRes = EngineResources();
    // When the bar cannot be built, the caller gets null and no key is labelled.
    if (!SHCreateMenuBar(&bar)) return nullptr;
    LabelKey(bar.hwndMB, keys.leftCommand, keys.leftText);
    LabelKey(bar.hwndMB, keys.rightCommand, keys.rightText);
    // NODEFAULT stops the shell's own back handling, and NOTIFY delivers the key as WM_HOTKEY. The
    // same flags are given for both halves of the LPARAM, so press and release are both delivered.
    DWORD back = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
    SendMessageW(bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(back, back));
    return bar.hwndMB;
}

bool IsBackKeyDown(UINT message, LPARAM lParam) {
    // In WM_HOTKEY the high word is the key and the low word the modifiers. The release carries
    // MOD_KEYUP, so only the press counts and one press cannot end the dialog twice.
    return message == WM_HOTKEY && HIWORD(lParam) == VK_TBACK && !(LOWORD(lParam) & MOD_KEYUP);
}

OkBack OkBackAction(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsBackKeyDown(message, lParam)) return OkBack::Back;
    if (message != WM_COMMAND) return OkBack::None;
    switch (LOWORD(wParam)) {
    case IDM_BAR_OK:
    case IDOK: return OkBack::Accept;
    case IDM_BAR_BACK:
    case IDCANCEL: return OkBack::Back;
    default: return OkBack::None;
    }
}

// When `accept` declines, the dialog stays open, but TRUE is still returned so no default handling
// runs.
INT_PTR EndOnOkBack(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const std::function<bool()>& accept) {
    switch (OkBackAction(message, wParam, lParam)) {
    case OkBack::Accept:
        if (accept()) EndDialog(dialog, 1);
        return TRUE;
    case OkBack::Back:
        EndDialog(dialog, 2);
        return TRUE;
    default:
        // Other WM_HOTKEY messages, such as the back key's release, are reported as handled.
        // Everything else returns FALSE.
        return message == WM_HOTKEY;
    }
}

void SetLanguageText(HWND dialog, int control, int text) {
    CString caption = CLocalizationManager::GetString(text);
    if (caption.GetLength() == 0) return;
    if (control == 0)
        SetWindowTextW(dialog, caption);
    else
        SetDlgItemTextW(dialog, control, caption);
}

CString DialogText(HWND dialog, int control, int most) {
    // One extra slot holds the terminator. For example, most = 8 gives a 9-character buffer, so
    // longer text is cut to 8 characters.
    std::vector<WCHAR> text(static_cast<size_t>(most) + 1, 0);
    GetDlgItemTextW(dialog, control, text.data(), most + 1);
    return CString(text.data());
}

CString LanguageText(int id, const char16_t* fallback) {
    CString text = CLocalizationManager::GetString(id);
    return text.GetLength() > 0 ? text : CString(fallback);
}
