#include "snacwire/AddGroupDialog.h"

#include "core/CLocalizationManager.h"
#include "platform/Controls.h"
#include "snacwire/EditDialogFrame.h"
#include "snacwire/resources/SnacwireIds.h"

int CAddGroupDlg::Show(HWND owner) {
    return static_cast<int>(DialogBoxParamW(EngineResources(), MAKEINTRESOURCEW(IDD_ADD_GROUP), owner, Procedure,
                                            reinterpret_cast<LPARAM>(this)));
}

bool CAddGroupDlg::Accept(HWND dialog) {
    CString typed = DialogText(dialog, IDC_ADD_GROUP_NAME, kMostCharacters);
    if (typed.Remove(u' ').GetLength() == 0) {
        MessageBoxW(dialog, CLocalizationManager::GetString(IDS_ADDGROUP_NO_NAME_TEXT),
                    CLocalizationManager::GetString(IDS_ADDGROUP_NO_NAME_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, IDC_ADD_GROUP_NAME));
        return false;
    }
    name = typed;
    return true;
}

INT_PTR CALLBACK CAddGroupDlg::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CAddGroupDlg*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        self = reinterpret_cast<CAddGroupDlg*>(lParam);
        self->m_bar = SetUpEditDialog(dialog, IDS_ADDGROUP_TITLE,
                                      {IDR_BAR_OK_BACK, IDM_BAR_OK, IDS_KEY_OK, IDM_BAR_BACK, IDS_KEY_BACK});
        SetLanguageText(dialog, IDC_ADD_GROUP_LABEL, IDS_ADDGROUP_NAME);
        SendDlgItemMessageW(dialog, IDC_ADD_GROUP_NAME, EM_LIMITTEXT, kMostCharacters, 0);
        SetFocus(GetDlgItem(dialog, IDC_ADD_GROUP_NAME));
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
