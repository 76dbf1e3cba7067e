/*
 * Shows one of the three privacy lists in a modal page with two columns, identifier and contact
 * name. Init hands the dialog to the engine through SetPrivacyPage, and the engine's
 * kPrivacyPageReload message makes Fill rebuild the rows. WM_DESTROY clears that handle again. Add
 * and Delete never touch the view: they ask the engine, and the rows change only through a later
 * reload. Rows copies the list under its guard, so the view is filled without holding it.
 */
#include "snacwire/PrivacyListPage.h"

#include "core/CLocalizationManager.h"
#include "platform/Controls.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/EditDialogFrame.h"
#include "snacwire/PrivacyAddDialog.h"
#include "snacwire/resources/SnacwireIds.h"

namespace {

CString Text(int id) { return CLocalizationManager::GetString(id); }

const CICQContactList& ListOf(CSnacwire* engine) {
    return static_cast<const CICQContactList&>(engine->GetContactList());
}

// Any value other than Visible or Invisible maps to the ignore list.
const std::list<CICQCLItem*>& RecordsOf(const CICQContactList& list, CPrivacyListPage::List which) {
    switch (which) {
    case CPrivacyListPage::List::Visible: return list.visibleList;
    case CPrivacyListPage::List::Invisible: return list.invisibleList;
    default: return list.ignoreList;
    }
}

int ListName(CPrivacyListPage::List which) {
    switch (which) {
    case CPrivacyListPage::List::Visible: return IDS_PRIVACY_DELETE_VISIBLE;
    case CPrivacyListPage::List::Invisible: return IDS_PRIVACY_DELETE_INVISIBLE;
    default: return IDS_PRIVACY_DELETE_IGNORE;
    }
}

int PageTitle(CPrivacyListPage::List which) {
    switch (which) {
    case CPrivacyListPage::List::Visible: return IDS_PRIVACY_VISIBLE;
    case CPrivacyListPage::List::Invisible: return IDS_PRIVACY_INVISIBLE;
    default: return IDS_PRIVACY_IGNORE;
    }
}

// Reads a cell into a 512-character buffer. Entries come from a field limited to 255 characters.
CString RowText(HWND view, int row, int column) {
    WCHAR text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return CString(text);
}

}  // namespace

int CPrivacyListPage::Show(HWND owner) {
    return static_cast<int>(DialogBoxParamW(EngineResources(), MAKEINTRESOURCEW(IDD_PRIVACY_LIST), owner, Procedure,
                                            reinterpret_cast<LPARAM>(this)));
}

// The name stays empty when the identifier is not a contact in the list (FindItem returns null),
// and Delete then names the row by its identifier.
std::vector<CPrivacyListPage::Row> CPrivacyListPage::Rows() const {
    std::vector<Row> rows;
    const CICQContactList& list = ListOf(m_engine);
    ContactListGuard guard(list);
    for (CICQCLItem* record : RecordsOf(list, m_list)) {
        Row row{record->id, CString()};
        if (CICQCLItem* contact = list.FindItem(record->id)) row.name = contact->GetName();
        rows.push_back(row);
    }
    return rows;
}

// The columns are inserted with placeholder widths that Layout then sets. The page is handed to
// the engine only once it has been filled.
void CPrivacyListPage::Init(HWND dialog) {
    m_bar = SetUpEditDialog(dialog, PageTitle(m_list),
                            {IDR_BAR_PRIVACY_LIST, IDM_PRIVACY_LIST_ADD, IDS_KEY_LIST_ADD, IDM_PRIVACY_LIST_DELETE,
                             IDS_KEY_LIST_DELETE},
                            true);
    HWND view = GetDlgItem(dialog, IDC_PRIVACY_LIST_VIEW);
    SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const int headers[] = {IDS_PRIVACY_COL_ID, IDS_PRIVACY_COL_NAME};
    for (int column = 0; column < 2; ++column) {
        CString header = Text(headers[column]);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.cx = 100;
        info.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(header));
        SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
    }
    Layout(dialog);
    Fill(dialog);
    SetFocus(view);
    m_engine->SetPrivacyPage(dialog);
}

void CPrivacyListPage::Layout(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    HWND view = GetDlgItem(dialog, IDC_PRIVACY_LIST_VIEW);
    MoveWindow(view, 0, 0, client.right, client.bottom, TRUE);
    // Example: a client area 240 wide gives each column 119, leaving 2 pixels unused.
    int half = client.right / 2 - 1;
    SendMessageW(view, LVM_SETCOLUMNWIDTH, 0, half);
    SendMessageW(view, LVM_SETCOLUMNWIDTH, 1, half);
}

void CPrivacyListPage::Fill(HWND dialog) {
    HWND view = GetDlgItem(dialog, IDC_PRIVACY_LIST_VIEW);
    // The view is cleared first, so repeated reloads do not duplicate rows.
    SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
    int at = 0;
    for (Row& row : Rows()) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(row.id));
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // LVM_INSERTITEMW fills only the first column; the name is set on the same row as the
        // second subitem.
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(row.name));
        SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
        ++at;
    }
}

// After the dialog, only the engine call is made.
void CPrivacyListPage::Add(HWND dialog) {
    CPrivacyAddDlg add;
    if (add.Show(dialog) != 1) return;
    // The row appears once the server has taken the entry.
    switch (m_list) {
    case List::Visible: m_engine->AddContactToVisibleList(add.id); break;
    case List::Invisible: m_engine->AddContactToInvisibleList(add.id); break;
    case List::Ignore: m_engine->AddContactToIgnoreList(add.id); break;
    }
}

void CPrivacyListPage::Delete(HWND dialog) {
    HWND view = GetDlgItem(dialog, IDC_PRIVACY_LIST_VIEW);
    // Starting from -1 searches from the first row. With nothing selected the result is negative,
    // and the method returns.
    int row = static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0) return;
    CString id = RowText(view, row, 0);
    CString name = RowText(view, row, 1);
    // Someone who is no contact is named by the identifier.
    CString question = Text(IDS_PRIVACY_DELETE_Q1) + (name.GetLength() > 0 ? name : id) +
                       Text(IDS_PRIVACY_DELETE_Q2) + Text(ListName(m_list)) + CString(u"?");
    if (MessageBoxW(dialog, question, Text(IDS_PRIVACY_DELETE_CAPTION), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The identifier is taken from the view and matched again under the list guard. The loop does
    // not stop at a match, so with duplicate identifiers the last record is the one deleted.
    CICQCLItem* record = nullptr;
    {
        const CICQContactList& list = ListOf(m_engine);
        ContactListGuard guard(list);
        for (CICQCLItem* entry : RecordsOf(list, m_list))
            if (entry->id == id) record = entry;
    }
    if (!record) return;  // gone meanwhile
    // The engine finds the record by address again before it reads it.
    switch (m_list) {
    case List::Visible: m_engine->DeleteContactFromVisibleList(record); break;
    case List::Invisible: m_engine->DeleteContactFromInvisibleList(record); break;
    case List::Ignore: m_engine->DeleteContactFromIgnoreList(record); break;
    }
}

INT_PTR CALLBACK CPrivacyListPage::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CPrivacyListPage*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        reinterpret_cast<CPrivacyListPage*>(lParam)->Init(dialog);
        return FALSE;
    case WM_SIZE:
        if (self) self->Layout(dialog);
        return TRUE;
    case CSnacwire::kPrivacyPageReload:
        if (self) self->Fill(dialog);
        return TRUE;
    case WM_COMMAND:
        if (!self) return FALSE;
        switch (LOWORD(wParam)) {
        case IDM_PRIVACY_LIST_ADD: self->Add(dialog); return TRUE;
        case IDM_PRIVACY_LIST_DELETE: self->Delete(dialog); return TRUE;
        case IDOK:
        // OK and Cancel both end the page with 1, so its result never tells how it was closed.
        case IDCANCEL: EndDialog(dialog, 1); return TRUE;
        default: return FALSE;
        }
    case WM_HOTKEY:
        if (IsBackKeyDown(message, lParam)) EndDialog(dialog, 1);
        return TRUE;
    case WM_DESTROY:
        if (self) {
            // Clears the handle given to the engine in Init before the window goes away.
            self->m_engine->SetPrivacyPage(nullptr);
            if (self->m_bar) DestroyWindow(self->m_bar);
        }
        return FALSE;
    default:
        return FALSE;
    }
}
