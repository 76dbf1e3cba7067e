/*
 * Shows a modal dialog built from the engine's resources, passing `this` through DialogBoxParamW
 * so that Procedure can store it in the window's user slot on WM_INITDIALOG and read it back on
 * later messages. OK and Back both go through EndOnOkBack. Accept runs only for OK, and only a
 * true result from it sets `text`. The Layout given to the constructor decides every resource and
 * string the dialog uses.
 */
#include "snacwire/OneFieldDialog.h"

#include "core/CLocalizationManager.h"
#include "platform/Controls.h"
#include "snacwire/EditDialogFrame.h"
#include "snacwire/resources/SnacwireIds.h"

int COneFieldDlg::Show(HWND owner) {
    return static_cast<int>(DialogBoxParamW(EngineResources(), MAKEINTRESOURCEW(m_layout.dialog), owner, Procedure,
                                            reinterpret_cast<LPARAM>(this)));
}

bool COneFieldDlg::Accept(HWND dialog) {
    CString typed = DialogText(dialog, m_layout.field, kMostCharacters);
    // A field holding only spaces counts as empty: the box is shown, focus goes back to the field,
    // and false is returned so the caller does not close the dialog.
    if (typed.Remove(u' ').GetLength() == 0) {
        MessageBoxW(dialog, CLocalizationManager::GetString(m_layout.emptyText),
                    CLocalizationManager::GetString(m_layout.emptyCaption), MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, m_layout.field));
        return false;
    }
    text = typed;
    return true;
}

INT_PTR CALLBACK COneFieldDlg::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no pointer yet, so every later case checks
    // `self` before using it.
    auto* self = reinterpret_cast<COneFieldDlg*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        self = reinterpret_cast<COneFieldDlg*>(lParam);
        self->m_bar = SetUpEditDialog(dialog, self->m_layout.title,
                                      {IDR_BAR_OK_BACK, IDM_BAR_OK, IDS_KEY_OK, IDM_BAR_BACK, IDS_KEY_BACK});
        SetLanguageText(dialog, self->m_layout.labelControl, self->m_layout.label);
        SendDlgItemMessageW(dialog, self->m_layout.field, EM_LIMITTEXT, kMostCharacters, 0);
        SetFocus(GetDlgItem(dialog, self->m_layout.field));
        // Returns FALSE because focus has already been set by hand; TRUE would let the dialog
        // manager move it.
        return FALSE;
    case WM_COMMAND:
    case WM_HOTKEY:
        if (!self) return FALSE;
        return EndOnOkBack(dialog, message, wParam, lParam, [&] { return self->Accept(dialog); });
    case WM_DESTROY:
        if (self && self->m_bar) DestroyWindow(self->m_bar);
        return FALSE;
    default:
        return FALSE;
    }
}
