/*
 * Puts the authorization question to the user as a modal dialog. The object reaches Procedure as
 * the init parameter and is kept in DWL_USER. WM_INITDIALOG fills the text from id and the check
 * box from canAdd and addToList. The OK/back handler writes the box's state back into addToList.
 */
#include "snacwire/AuthorizationDialog.h"

#include "core/CLocalizationManager.h"
#include "platform/Controls.h"
#include "snacwire/EditDialogFrame.h"
#include "snacwire/resources/SnacwireIds.h"

int CAuthorizationRequestDlg::Show(HWND owner) {
    return static_cast<int>(DialogBoxParamW(EngineResources(), MAKEINTRESOURCEW(IDD_AUTHORIZATION_REQUEST), owner,
                                            Procedure, reinterpret_cast<LPARAM>(this)));
}

INT_PTR CALLBACK CAuthorizationRequestDlg::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CAuthorizationRequestDlg*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        self = reinterpret_cast<CAuthorizationRequestDlg*>(lParam);
        self->m_bar = SetUpEditDialog(dialog, IDS_AUTHREQ_TITLE,
                                      {IDR_BAR_OK_BACK, IDM_BAR_OK, IDS_KEY_OK, IDM_BAR_BACK, IDS_KEY_BACK});
        CString text = LanguageText(IDS_AUTHREQ_FROM, u"Authorization request from") + CString(u": ") + self->id;
        SetDlgItemTextW(dialog, IDC_AUTHORIZATION_TEXT, text);
        SetLanguageText(dialog, IDC_AUTHORIZATION_ADD, IDS_AUTHREQ_ADD);
        // The box is checked only when the asker can be added and addToList asks for it. It is
        // disabled when canAdd is false.
        CheckDlgButton(dialog, IDC_AUTHORIZATION_ADD, self->canAdd && self->addToList ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, IDC_AUTHORIZATION_ADD), self->canAdd ? TRUE : FALSE);
        SetFocus(GetDlgItem(dialog, IDC_AUTHORIZATION_ADD));
        // Returning FALSE keeps the focus on the check box set just above.
        return FALSE;
    }
    case WM_COMMAND:
    case WM_HOTKEY:
        if (!self) return FALSE;
        return EndOnOkBack(dialog, message, wParam, lParam, [&] {
            // canAdd is folded in, so a disabled box can never produce addToList 1. Returning true
            // lets the dialog end.
            self->addToList = self->canAdd && IsDlgButtonChecked(dialog, IDC_AUTHORIZATION_ADD) == BST_CHECKED;
            return true;
        });
    case WM_DESTROY:
        if (self && self->m_bar) DestroyWindow(self->m_bar);
        return FALSE;
    default:
        return FALSE;
    }
}
