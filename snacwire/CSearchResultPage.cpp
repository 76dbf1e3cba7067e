// The result page. It shows a copy of the engine's results and asks for a
// fresh copy each time the engine posts WM_USER + 1, so the loop filing
// results never waits for the page and the page never reads the list the
// loop writes.
#include "snacwire/CSearchResultPage.h"

#include <cstdio>

#include "core/CLocalizationManager.h"
#include "snacwire/CDataList.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/DetailsPageFrame.h"
#include "snacwire/DetailsText.h"
#include "snacwire/resources/SnacwireIds.h"

using namespace details_ids;

namespace {

constexpr UINT kResultsChanged = WM_USER + 1;
constexpr int kColumns = 8;
// Column widths in pixels: status, number, nick, first, last, email,
// gender, age.
constexpr int kColumnWidths[kColumns] = {50, 70, 70, 70, 70, 110, 50, 35};

CString Number(unsigned long value) {
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%lu", value);
    return CString(digits, length, 1252);
}

}  // namespace

std::vector<CString> CSearchResultPage::RowTexts(const CUserInfo& person) {
    // The directory reports 1 for a person online, 0 offline, 2 for one
    // whose presence is not shown.
    CString status;
    if (person.status == 1) status = CLocalizationManager::GetString(IDS_STATUS_ONLINE);
    else if (person.status == 0) status = CLocalizationManager::GetString(IDS_STATUS_OFFLINE);
    return {status,
            Number(person.number),
            person.nick,
            person.firstName,
            person.lastName,
            person.email,
            DataList(DataListKind::Genders).Lookup(person.gender),
            person.age ? Number(person.age) : CString()};
}

void CSearchResultPage::Run(HWND parent) {
    DialogBoxParamW(DetailsModule(), MAKEINTRESOURCEW(kResultPage), parent, DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CSearchResultPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<CSearchResultPage*>(GetWindowLongPtrW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, GWL_USERDATA, lParam);
        reinterpret_cast<CSearchResultPage*>(lParam)->Init(dialog);
        return TRUE;
    case kResultsChanged:
        if (page) page->Reload();
        return TRUE;
    case WM_COMMAND:
        if (!page) return FALSE;
        switch (LOWORD(wParam)) {
        case kCommandResultDetails: page->ShowDetails(); return TRUE;
        case kCommandResultAdd: page->AddSelected(); return TRUE;
        case kCommandBack:
        case IDCANCEL:
        case IDOK:
            page->Close();
            return TRUE;
        default: return FALSE;
        }
    case WM_HOTKEY:
        if (page && IsBackKeyDown(lParam)) page->Close();
        return TRUE;
    default:
        return FALSE;
    }
}

void CSearchResultPage::Init(HWND dialog) {
    m_window = dialog;
    HWND bar = InitDetailsPage(dialog, kResultBar, kCommandResultMenu, 0, kCommandBack, IDS_KEY_BACK);
    // The left key's menu entries in the user's language.
    if (HMENU menu = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, kCommandResultMenu))) {
        CString details = CLocalizationManager::GetString(IDS_KEY_RESULT_DETAILS);
        CString add = CLocalizationManager::GetString(IDS_KEY_RESULT_ADD);
        if (details.GetLength()) ModifyMenuW(menu, kCommandResultDetails, MF_BYCOMMAND | MF_STRING, kCommandResultDetails, details);
        if (add.GetLength()) ModifyMenuW(menu, kCommandResultAdd, MF_BYCOMMAND | MF_STRING, kCommandResultAdd, add);
    }
    m_list = GetDlgItem(dialog, kResultList);
    RECT client;
    GetClientRect(dialog, &client);
    MoveWindow(m_list, 0, 0, client.right, client.bottom, TRUE);
    SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int column = 0; column < kColumns; ++column) {
        CString title = CLocalizationManager::GetString(IDS_RESULT_COL_STATUS + column);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        info.cx = kColumnWidths[column];
        info.pszText = title;
        info.iSubItem = column;
        SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
    }
    // From here on the engine posts each new result to the page.
    m_engine->SetResultWindow(dialog);
    Reload();
}

void CSearchResultPage::Reload() {
    CUserInfo selected;
    bool hadSelection = Selected(selected);
    m_rows = m_engine->GetSerachResult();
    SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        std::vector<CString> texts = RowTexts(m_rows[row]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = texts[0];
        int index = static_cast<int>(SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (index < 0) continue;
        for (int column = 1; column < kColumns; ++column) {
            LVITEMW cell{};
            cell.iSubItem = column;
            cell.pszText = texts[static_cast<size_t>(column)];
            SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
        }
        // The row the user had chosen stays chosen; else the first.
        if ((hadSelection && m_rows[row].number == selected.number) || (!hadSelection && row == 0)) {
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
        }
    }
}

bool CSearchResultPage::Selected(CUserInfo& person) const {
    if (!m_list) return false;
    auto row = static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return false;
    person = m_rows[static_cast<size_t>(row)];
    return true;
}

void CSearchResultPage::ShowDetails() {
    CUserInfo person;
    if (!Selected(person) || person.number == 0) return;
    // A detail-only item receives the details while they show; it goes
    // under the lock the replies are filed under.
    CICQCLItem* item = m_engine->AddDetailOnlyItem(person.number);
    m_engine->ShowContactDetails(item, m_window);
    m_engine->RemoveDetailOnlyItem(item);
}

void CSearchResultPage::AddSelected() {
    CUserInfo person;
    if (Selected(person)) m_engine->AddFoundContact(person);
}

void CSearchResultPage::Close() {
    m_engine->SetResultWindow(nullptr);
    EndDialog(m_window, 0);
}
