/*
 * Sets up the details and search pages: a full-screen dialog, a soft-key bar loaded from the
 * engine library whose two buttons get captions in the user's language, and the back key taken
 * over by the page. Also provides the check for a back-key press and the loader for module
 * strings.
 */
#include "snacwire/DetailsPageFrame.h"

#include "core/CLocalizationManager.h"

HINSTANCE DetailsModule() { return GetModuleHandleW(u"Snacwire.dll"); }

namespace {

void Relabel(HWND bar, int command, int text) {
    if (!text) return;
    CString caption = CLocalizationManager::GetString(text);
    if (caption.GetLength() == 0) return;  // no language library: keep the resource's
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = caption;
    SendMessageW(bar, TB_SETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

HWND InitDetailsPage(HWND dialog, int bar, int leftCommand, int leftText, int rightCommand, int rightText) {
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&init);
    SHMENUBARINFO info{};
    info.cbSize = sizeof(info);
    info.hwndParent = dialog;
    info.nToolBarId = static_cast<UINT>(bar);
    info.hInstRes = DetailsModule();
    if (!SHCreateMenuBar(&info)) return nullptr;
    Relabel(info.hwndMB, leftCommand, leftText);
    Relabel(info.hwndMB, rightCommand, rightText);
    // The back key loses its default action, and its press and release are sent to the page as
    // WM_HOTKEY.
    SendMessageW(info.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    return info.hwndMB;
}

// The high word is the virtual key and the low word holds the modifiers; MOD_KEYUP marks the
// release, which is ignored.
bool IsBackKeyDown(LPARAM lParam) { return HIWORD(lParam) == VK_TBACK && !(LOWORD(lParam) & MOD_KEYUP); }

CString ModuleString(int id) {
    WCHAR buffer[128];
    // Strings longer than the 128-character buffer come back cut short; a missing string gives an
    // empty CString.
    int length = LoadStringW(DetailsModule(), static_cast<UINT>(id), buffer, 128);
    return length > 0 ? CString(buffer) : CString();
}
