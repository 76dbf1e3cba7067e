// The search pages. The number and email pages stay up between searches:
// OK starts one and shows its results, the result page's back returns to
// the page, and back on the page ends it. The white-pages form likewise
// stays open after each search.
#include "snacwire/CSearchDialog.h"

#include <vector>

#include "core/CLocalizationManager.h"
#include "snacwire/CDataList.h"
#include "snacwire/CSearchResultPage.h"
#include "snacwire/DetailsMenuEntries.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/DetailsPageFrame.h"
#include "snacwire/resources/SnacwireIds.h"

using namespace details_ids;

// The age list shows an empty "any" entry first and then these seven ranges in array order, so
// ReadWhitePages maps list index i to kAgeRanges[i - 1]. For example, "30-39" is index 4, which
// gives kAgeRanges[3], minimum 30 and maximum 39.
const CSearchDialog::AgeRange CSearchDialog::kAgeRanges[7] = {
    {u"13-17", 13, 17}, {u"18-22", 18, 22}, {u"23-29", 23, 29}, {u"30-39", 30, 39},
    {u"40-49", 40, 49}, {u"50-59", 50, 59}, {u"60...", 60, kOpenAgeLimit},
};

namespace {

// White-pages controls.
constexpr int kOnlineOnly = 1101, kNick = 1103, kFirst = 1105, kLast = 1107, kEmail = 1109, kLanguage = 1111,
              kGender = 1113, kAge = 1115, kMarital = 1117, kCountry = 1122, kCity = 1124, kOccupation = 1126,
              kOrganization = 1128, kBackground = 1132, kInterests = 1134, kKeywords = 1136;
// The most characters EM_LIMITTEXT lets the user type into the typed-search box and into each
// white-pages text field.
constexpr int kFieldLimit = 255;

// The buffer is sized from the reported length plus one for the terminator, so an empty control
// still gets a one-element buffer.
CString WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
    GetWindowTextW(window, buffer.data(), length + 1);
    return CString(buffer.data());
}

CString ItemText(HWND dialog, int control) { return WindowText(GetDlgItem(dialog, control)); }

// Fills a drop-down list: the empty entry ("any", code 0), then the list.
void FillCodes(HWND combo, DataListKind kind) {
    // Index 0 is the empty entry with item data 0, so leaving the list untouched sends code 0 for
    // that field.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    SendMessageW(combo, CB_SETITEMDATA, 0, 0);
    for (const auto& [code, text] : DataList(kind).Entries()) {
        // A list entry with code 0 is skipped because the empty entry already stands for 0;
        // otherwise two entries would send the same code.
        if (code == 0) continue;
        LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(text)));
        // The code is attached at the index the add returned, not at a running count, so each
        // entry keeps its own code wherever it lands. A negative index means the add failed, and
        // no data is set.
        if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), code);
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// With no selection CB_GETCURSEL is negative and the result is 0, the same as choosing the empty
// entry.
long ChosenCode(HWND dialog, int control) {
    HWND combo = GetDlgItem(dialog, control);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return index < 0 ? 0 : static_cast<long>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The page's caption in the user's language (the template's without one).
void SetCaption(HWND dialog, int text) {
    // An empty localized string leaves the caption the dialog template already has.
    CString caption = CLocalizationManager::GetString(text);
    if (caption.GetLength()) SetWindowTextW(dialog, caption);
}

// Lives on OpenEntry's stack while the modal white-pages dialog runs; the dialog reaches it
// through GWL_USERDATA. tabs[g] holds the child windows shown together when tab g is selected.
struct WhitePagesRun {
    CSearchDialog* owner;
    std::vector<HWND> tabs[3];
};

}  // namespace

// These ids are the commands OpenEntry switches on.
CSearchDialog::CSearchDialog(CSnacwire* engine) : m_engine(engine) {
    AddItem(CLocalizationManager::GetString(IDS_SEARCH_BY_UIN), 10001);
    AddItem(CLocalizationManager::GetString(IDS_SEARCH_BY_EMAIL), 10002);
    AddItem(CLocalizationManager::GetString(IDS_SEARCH_WHITE_PAGES), 10003);
}

void CSearchDialog::OnSelect(CListMenuItem* item) {
    if (item) OpenEntry(static_cast<int>(item->m_id), GetHWND());
}

void CSearchDialog::OpenEntry(int command, HWND parent) {
    switch (command) {
    // The number and email pages share one dialog procedure; the page id passed here decides the
    // caption and the kind of search.
    case 10001: RunTypedSearch(kNumberSearchPage, parent); break;
    case 10002: RunTypedSearch(kEmailSearchPage, parent); break;
    case 10003: {
        // DialogBoxParamW is modal, so `run` outlives every message the dialog handles.
        WhitePagesRun run{this, {}};
        DialogBoxParamW(DetailsModule(), MAKEINTRESOURCEW(kWhitePagesPage), parent, WhitePagesProc,
                        reinterpret_cast<LPARAM>(&run));
        break;
    }
    default: break;
    }
}

// A new result page is built for each search; Run is modal, so control comes back here when the
// user leaves the results.
void CSearchDialog::ShowResults(HWND parent) {
    CSearchResultPage page(m_engine);
    page.Run(parent);
}

// ---------------------------------------------------------------- number and email

void CSearchDialog::RunTypedSearch(int dialog, HWND parent) {
    // Must be set before the dialog opens, because WM_INITDIALOG reads it for the caption and
    // StartTypedSearch reads it for the search kind.
    m_typedDialog = dialog;
    DialogBoxParamW(DetailsModule(), MAKEINTRESOURCEW(dialog), parent, TypedSearchProc, reinterpret_cast<LPARAM>(this));
}

bool CSearchDialog::StartTypedSearch(HWND dialog) {
    CString text = ItemText(dialog, kSearchText);
    // Only a return of 1 counts as a search that started; any other value keeps the user on the
    // page.
    if (m_typedDialog == kNumberSearchPage) return m_engine->FindByTypedNumber(text) == 1;
    CICQFindInfo find;
    find.kind = FindKind::ByEmail;
    find.email = text;
    return m_engine->Find(&find) == 1;
}

INT_PTR CALLBACK CSearchDialog::TypedSearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no stored pointer, so self is null; the
    // WM_COMMAND branch checks for that.
    auto* self = reinterpret_cast<CSearchDialog*>(GetWindowLongPtrW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        self = reinterpret_cast<CSearchDialog*>(lParam);
        SetWindowLongPtrW(dialog, GWL_USERDATA, lParam);
        InitDetailsPage(dialog, kOkBackBar, kCommandOk, IDS_KEY_OK, kCommandBack, IDS_KEY_BACK);
        SetCaption(dialog, self->m_typedDialog == kNumberSearchPage ? IDS_SEARCH_BY_UIN : IDS_SEARCH_BY_EMAIL);
        SendDlgItemMessageW(dialog, kSearchText, EM_LIMITTEXT, kFieldLimit, 0);
        ::SetFocus(GetDlgItem(dialog, kSearchText));
        // FALSE tells the dialog manager not to move focus, so the focus just given to the text
        // box stays there.
        return FALSE;
    case WM_COMMAND:
        if (!self) return FALSE;
        switch (LOWORD(wParam)) {
        case kCommandOk:
        case IDOK:
            // A refused search (not a number, offline, one still running)
            // leaves the page up to try again.
            if (self->StartTypedSearch(dialog)) self->ShowResults(dialog);
            return TRUE;
        case kCommandBack:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
        }
    case WM_HOTKEY:
        // The message is claimed whether or not it was the back key.
        if (IsBackKeyDown(lParam)) EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- white pages

void CSearchDialog::InitWhitePages(HWND dialog) {
    InitDetailsPage(dialog, kSearchBackBar, kCommandSearch, IDS_KEY_SEARCH, kCommandBack, IDS_KEY_BACK);
    SetCaption(dialog, IDS_SEARCH_WHITE_PAGES);
    // Only the free-text fields get a length cap; the drop-down lists cannot take typed text.
    for (int control : {kNick, kFirst, kLast, kEmail, kCity, kKeywords})
        SendDlgItemMessageW(dialog, control, EM_LIMITTEXT, kFieldLimit, 0);
    FillCodes(GetDlgItem(dialog, kLanguage), DataListKind::Languages);
    FillCodes(GetDlgItem(dialog, kGender), DataListKind::Genders);
    FillCodes(GetDlgItem(dialog, kMarital), DataListKind::MaritalStatuses);
    FillCodes(GetDlgItem(dialog, kCountry), DataListKind::Countries);
    FillCodes(GetDlgItem(dialog, kOccupation), DataListKind::Occupations);
    FillCodes(GetDlgItem(dialog, kOrganization), DataListKind::Groups);
    FillCodes(GetDlgItem(dialog, kBackground), DataListKind::PastBackgrounds);
    FillCodes(GetDlgItem(dialog, kInterests), DataListKind::Interests);
    // The age list stores no item data: ReadWhitePages turns the selected index into a range from
    // kAgeRanges.
    HWND ages = GetDlgItem(dialog, kAge);
    SendMessageW(ages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    for (const AgeRange& range : kAgeRanges) SendMessageW(ages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(range.text));
    SendMessageW(ages, CB_SETCURSEL, 0, 0);
}

CICQFindInfo CSearchDialog::ReadWhitePages(HWND dialog) const {
    CICQFindInfo find;
    find.kind = FindKind::WhitePages;
    find.onlineOnly = IsDlgButtonChecked(dialog, kOnlineOnly) == BST_CHECKED ? 1 : 0;
    find.nick = ItemText(dialog, kNick);
    find.firstName = ItemText(dialog, kFirst);
    find.lastName = ItemText(dialog, kLast);
    find.email = ItemText(dialog, kEmail);
    find.language = static_cast<BYTE>(ChosenCode(dialog, kLanguage));
    find.gender = static_cast<BYTE>(ChosenCode(dialog, kGender));
    find.maritalStatus = static_cast<BYTE>(ChosenCode(dialog, kMarital));
    LRESULT age = SendDlgItemMessageW(dialog, kAge, CB_GETCURSEL, 0, 0);
    // Index 0 (any) or no selection leaves minAge and maxAge as the find info's defaults. For
    // example, index 7 picks kAgeRanges[6], from 60 up to kOpenAgeLimit.
    if (age >= 1 && age <= 7) {
        find.minAge = kAgeRanges[age - 1].minimum;
        find.maxAge = kAgeRanges[age - 1].maximum;
    }
    find.country = static_cast<WORD>(ChosenCode(dialog, kCountry));
    find.city = ItemText(dialog, kCity);
    find.occupation = static_cast<WORD>(ChosenCode(dialog, kOccupation));
    find.organization = static_cast<WORD>(ChosenCode(dialog, kOrganization));
    find.pastBackground = static_cast<WORD>(ChosenCode(dialog, kBackground));
    find.interests = static_cast<WORD>(ChosenCode(dialog, kInterests));
    find.keywords = ItemText(dialog, kKeywords);
    return find;
}

INT_PTR CALLBACK CSearchDialog::WhitePagesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* run = reinterpret_cast<WhitePagesRun*>(GetWindowLongPtrW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<WhitePagesRun*>(lParam);
        SetWindowLongPtrW(dialog, GWL_USERDATA, lParam);
        run->owner->InitWhitePages(dialog);
        // Controls 11xx in three tab groups by their tens: 110x-111x, 112x, 113x.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            int id = GetDlgCtrlID(child);
            if (id == kTabs) continue;
            run->tabs[id >= 1131 ? 2 : id >= 1121 ? 1 : 0].push_back(child);
        }
        HWND tabs = GetDlgItem(dialog, kTabs);
        RECT client, tabRect;
        GetClientRect(dialog, &client);
        GetWindowRect(tabs, &tabRect);
        // The tab strip keeps its height but is moved to the bottom edge and stretched to the full
        // client width.
        MoveWindow(tabs, 0, client.bottom - (tabRect.bottom - tabRect.top), client.right, tabRect.bottom - tabRect.top, TRUE);
        int names[] = {kTabPerson, kTabPlace, kTabInterests};
        for (int i = 0; i < 3; ++i) {
            // `name` outlives the insert message, so the text pointer in the item stays valid
            // while the tab control copies it.
            CString name = ModuleString(names[i]);
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = name;
            SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
        // Only group 0 starts visible, matching the first tab, which the control selects on its
        // own.
        for (int group = 1; group < 3; ++group)
            for (HWND child : run->tabs[group]) ShowWindow(child, SW_HIDE);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (run && header && header->idFrom == static_cast<UINT_PTR>(kTabs) && header->code == TCN_SELCHANGE) {
            // A result of -1 (no tab selected) matches no group, so every group is hidden.
            auto shown = SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0);
            for (int group = 0; group < 3; ++group)
                for (HWND child : run->tabs[group]) ShowWindow(child, group == shown ? SW_SHOW : SW_HIDE);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (!run) return FALSE;
        switch (LOWORD(wParam)) {
        case kCommandSearch:
        case IDOK: {
            CICQFindInfo find = run->owner->ReadWhitePages(dialog);
            // The form stays open whatever the result, so the user can change a field and search
            // again.
            if (run->owner->m_engine->Find(&find) == 1) run->owner->ShowResults(dialog);
            return TRUE;
        }
        case kCommandBack:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
        }
    case WM_HOTKEY:
        if (IsBackKeyDown(lParam)) EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void CSnacwire::ShowSearchDialog() {
    CSearchDialog search(this);
    search.Show(OwnerWindow());
}

// The main menu's entry.
void ShowSearchMenu(CProtocol* protocol, CCLItem*) { static_cast<CSnacwire*>(protocol)->ShowSearchDialog(); }
