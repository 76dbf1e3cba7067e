#include "snacwire/PrivacyAddDialog.h"

#include "core/CLocalizationManager.h"
#include "platform/Controls.h"
#include "snacwire/EditDialogFrame.h"
#include "snacwire/resources/SnacwireIds.h"

int CPrivacyAddDlg::Show(HWND owner) {
    return static_cast<int>(DialogBoxParamW(EngineResources(), MAKEINTRESOURCEW(IDD_PRIVACY_ADD), owner, Procedure,
                                            reinterpret_cast<LPARAM>(this)));
}

bool CPrivacyAddDlg::Accept(HWND dialog) {
    CString typed = DialogText(dialog, IDC_PRIVACY_ADD_ID, kMostCharacters);
    // An empty entry would list nobody: asked again, as the add-contact dialog does.
    if (typed.Remove(u' ').GetLength() == 0) {
        MessageBoxW(dialog, CLocalizationManager::GetString(IDS_ADDCONTACT_NO_UIN_TEXT),
                    CLocalizationManager::GetString(IDS_ADDCONTACT_NO_UIN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, IDC_PRIVACY_ADD_ID));
        return false;
    }
    id = typed;
    return true;
}

INT_PTR CALLBACK CPrivacyAddDlg::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CPrivacyAddDlg*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        self = reinterpret_cast<CPrivacyAddDlg*>(lParam);
        self->m_bar = SetUpEditDialog(dialog, IDS_PRIVACY_COL_ID,
                                      {IDR_BAR_OK_BACK, IDM_BAR_OK, IDS_KEY_OK, IDM_BAR_BACK, IDS_KEY_BACK});
        SetLanguageText(dialog, IDC_PRIVACY_ADD_LABEL, IDS_ADDCONTACT_UIN);
        SendDlgItemMessageW(dialog, IDC_PRIVACY_ADD_ID, EM_LIMITTEXT, kMostCharacters, 0);
        SetFocus(GetDlgItem(dialog, IDC_PRIVACY_ADD_ID));
        return FALSE;
    case WM_COMMAND:
    case WM_HOTKEY:
        if (!self) return FALSE;
        switch (OkBackAction(message, wParam, lParam)) {
        case OkBack::Accept:
            if (self->Accept(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case OkBack::Back:
            EndDialog(dialog, 2);
            return TRUE;
        default:
            return message == WM_HOTKEY;
        }
    case WM_DESTROY:
        if (self && self->m_bar) DestroyWindow(self->m_bar);
        return FALSE;
    default:
        return FALSE;
    }
}
