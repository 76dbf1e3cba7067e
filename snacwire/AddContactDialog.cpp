/*
 * Runs the add-contact dialog modally. Show hands the object to Procedure as the init parameter,
 * and Procedure stores it in the window's DWL_USER slot at WM_INITDIALOG and reads it back for
 * later messages. Init fills the controls from the public members, Accept copies the entries back
 * into them on OK, and the command bar made in Init is destroyed with the window. So the members
 * must be set before Show and hold the user's choice only after an accepted run.
 */
#include "snacwire/AddContactDialog.h"

#include "core/CLocalizationManager.h"
#include "platform/Controls.h"
#include "snacwire/EditDialogFrame.h"
#include "snacwire/resources/SnacwireIds.h"

int CAddContactDlg::Show(HWND owner) {
    // The object's address is the init parameter. DialogBoxParamW's result is returned as it is:
    // the value the dialog ends with, or -1 when the dialog cannot be created.
    return static_cast<int>(DialogBoxParamW(EngineResources(), MAKEINTRESOURCEW(IDD_ADD_CONTACT), owner, Procedure,
                                            reinterpret_cast<LPARAM>(this)));
}

void CAddContactDlg::Init(HWND dialog) {
    m_bar = SetUpEditDialog(dialog, IDS_ADDCONTACT_TITLE,
                            {IDR_BAR_OK_BACK, IDM_BAR_OK, IDS_KEY_OK, IDM_BAR_BACK, IDS_KEY_BACK});
    SetLanguageText(dialog, IDC_ADD_CONTACT_GROUP_LABEL, IDS_ADDCONTACT_GROUP);
    SetLanguageText(dialog, IDC_ADD_CONTACT_UIN_LABEL, IDS_ADDCONTACT_UIN);
    SetLanguageText(dialog, IDC_ADD_CONTACT_NICK_LABEL, IDS_ADDCONTACT_NICK);

    HWND list = GetDlgItem(dialog, IDC_ADD_CONTACT_GROUPS);
    int preset = 0;
    // Each group is added in list order, and a match with the preset gives its index. With groups
    // {A, B, C} and preset B, preset becomes 1; with no match the first group stays selected.
    for (size_t at = 0; at < groups.size(); ++at) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(groups[at])));
        if (groups[at] == group && preset == 0) preset = static_cast<int>(at);
    }
    // An empty list gets no selection, so LB_GETCURSEL in Accept returns a negative value and the
    // preset group is kept.
    if (!groups.empty()) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(preset), 0);
    // The spinner counts the groups now that the list holds them.
    SendDlgItemMessageW(dialog, IDC_ADD_CONTACT_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(list), 0);

    // Both edits take at most kMostCharacters (255) characters, the same count Accept reads back
    // with DialogText.
    SendDlgItemMessageW(dialog, IDC_ADD_CONTACT_UIN, EM_LIMITTEXT, kMostCharacters, 0);
    SendDlgItemMessageW(dialog, IDC_ADD_CONTACT_NICK, EM_LIMITTEXT, kMostCharacters, 0);
    SetDlgItemTextW(dialog, IDC_ADD_CONTACT_UIN, id);
    SetDlgItemTextW(dialog, IDC_ADD_CONTACT_NICK, nick);
    if (renaming) {
        // The record's group and number are what is being renamed.
        EnableWindow(list, FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_ADD_CONTACT_SPIN), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_ADD_CONTACT_UIN), FALSE);
    }
    // The focus goes to the nick when renaming or when a number is preset, and otherwise to the
    // number field. Procedure returns FALSE from WM_INITDIALOG so the system keeps this focus.
    SetFocus(GetDlgItem(dialog, renaming || id.GetLength() > 0 ? IDC_ADD_CONTACT_NICK : IDC_ADD_CONTACT_UIN));
}

bool CAddContactDlg::Accept(HWND dialog) {
    CString number = DialogText(dialog, IDC_ADD_CONTACT_UIN, kMostCharacters);
    // Spaces are removed before the check, so a number made only of spaces counts as missing.
    if (number.Remove(u' ').GetLength() == 0) {
        MessageBoxW(dialog, CLocalizationManager::GetString(IDS_ADDCONTACT_NO_UIN_TEXT),
                    CLocalizationManager::GetString(IDS_ADDCONTACT_NO_UIN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, IDC_ADD_CONTACT_UIN));
        return false;
    }
    // The members are written only after the check passes, so a refused OK leaves them unchanged.
    id = number;
    nick = DialogText(dialog, IDC_ADD_CONTACT_NICK, kMostCharacters);
    int chosen = static_cast<int>(SendDlgItemMessageW(dialog, IDC_ADD_CONTACT_GROUPS, LB_GETCURSEL, 0, 0));
    // A selection outside the group list, such as none, keeps the preset group.
    if (chosen >= 0 && static_cast<size_t>(chosen) < groups.size()) group = groups[static_cast<size_t>(chosen)];
    return true;
}

INT_PTR CALLBACK CAddContactDlg::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // This is null until WM_INITDIALOG stores the pointer, so any message that arrives earlier
    // sees no object. That is why the later cases check it.
    auto* self = reinterpret_cast<CAddContactDlg*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        reinterpret_cast<CAddContactDlg*>(lParam)->Init(dialog);
        return FALSE;  // the focus is set
    case WM_COMMAND:
    case WM_HOTKEY:
        if (!self) return FALSE;
        // Accept is the OK check, and a false from it keeps the dialog open.
        return EndOnOkBack(dialog, message, wParam, lParam, [&] { return self->Accept(dialog); });
    case WM_DESTROY:
        // The command bar is a separate window made in Init, so it has to be destroyed along with
        // the dialog.
        if (self && self->m_bar) DestroyWindow(self->m_bar);
        return FALSE;
    default:
        return FALSE;
    }
}
