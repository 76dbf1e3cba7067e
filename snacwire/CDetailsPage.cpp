// The details pages. Each page dialog holds its fields in up to three tab
// groups: controls 1101-1119 belong to the first tab, 1121-1129 to the
// second, 1131-1139 to the third; the tab control (1190) switches between
// them. A page works on its own copy of the details; nothing reaches the
// engine unless the user presses OK on an editing page.
#include "snacwire/CDetailsPage.h"

#include <cstdio>

#include "core/CLocalizationManager.h"
#include "snacwire/CContactDetailsCtrl.h"
#include "snacwire/DetailsPageFrame.h"
#include "snacwire/DetailsText.h"
#include "snacwire/resources/SnacwireIds.h"

using namespace details_ids;

namespace {

// Controls made at run time in place of a template's: the read-only text
// of a coded field, the birthday's date picker.
constexpr int kReplacementOffset = 200;
// The birthday field 1110 is replaced on editing pages, so the picker's id is 1310; Collect finds
// the picker by this id.
constexpr int kDatePicker = 1110 + kReplacementOffset;
// The longest text a field takes: what a save sends of it.
constexpr int kFieldLimit = 255;
// Only the notes field takes up to 1000 characters; every other text field is limited to
// kFieldLimit.
constexpr int kNotesLimit = 1000;

// Maps a control id to its tab index. Replacement ids above 1200 are first shifted back, e.g. 1332
// becomes 1132 and then tab 2. The third range runs to 1140 for the work homepage, and every other
// id, labels included, falls on tab 0.
int TabOfControl(int control) {
    if (control > 1200) control -= kReplacementOffset;
    if (control >= 1121 && control <= 1129) return 1;
    if (control >= 1131 && control <= 1140) return 2;
    return 0;
}

CString Number(long value) {
    char digits[24];
    // Formats in ASCII digits, which code page 1252 converts unchanged.
    int length = std::snprintf(digits, sizeof digits, "%ld", value);
    return CString(digits, length, 1252);
}

CString WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
    // Asks for one more unit than the length, to hold the terminating null.
    GetWindowTextW(window, buffer.data(), length + 1);
    return CString(buffer.data());
}

// A number typed into an ES_NUMBER edit: digits only, capped at `limit`.
long TypedNumber(const CString& text, long limit) {
    long value = 0;
    for (const WCHAR* c = text; *c; ++c) {
        // A sign, a blank or any other non-digit makes the whole entry 0.
        if (*c < u'0' || *c > u'9') return 0;
        value = value * 10 + (*c - u'0');
        // Stops once the value passes the cap, e.g. with limit 65535, "99999" returns 65535 at the
        // fifth digit.
        if (value > limit) return limit;
    }
    return value;
}

}  // namespace

CDetailsPage::CDetailsPage(int dialog, const CICQCLItem& item, const CFullUserInfo& info, bool editing)
    : m_dialog(dialog), m_item(item), m_info(info), m_editing(editing) {
    // The summary and the technical report are never edited.
    if (dialog == kSummaryPage || dialog == kTechnicalPage) m_editing = false;
    // Runs after m_dialog and m_item are set, because the field list depends on the page and the
    // general page copies the item's id.
    DescribeFields();
}

int CDetailsPage::DialogOfCommand(int command) {
    static const int kDialogs[] = {kSummaryPage,   kGeneralPage,    kHomePage,  kWorkPage,     kPersonalPage,
                                   kInterestsPage, kBackgroundPage, kNotesPage, kTechnicalPage};
    // Commands 10001..10009 index kDialogs in menu order, e.g. 10003 gives kHomePage.
    if (command < 10001 || command > 10009) return 0;
    return kDialogs[command - 10001];
}

bool CDetailsPage::Run(HWND parent) {
    // The summary page's control class is registered before its dialog is created.
    if (m_dialog == kSummaryPage) CContactDetailsCtrl::Register(DetailsModule());
    INT_PTR result = DialogBoxParamW(DetailsModule(), MAKEINTRESOURCEW(m_dialog), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // Only the OK path of an editing page ends the dialog with 1, after Collect has written the
    // controls back into m_info.
    return result == 1;
}

// ---------------------------------------------------------------- the fields of each page

void CDetailsPage::TextField(int control, CString CFullUserInfo::*member) {
    Field field{control, Kind::Text};
    // The member pointer is captured, so one getter and setter pair serves every plain text field.
    field.text = [member](const CFullUserInfo& info) { return info.*member; };
    field.setText = [member](CFullUserInfo& info, const CString& text) { info.*member = text; };
    m_fields.push_back(std::move(field));
}

void CDetailsPage::CodeField(int control, DataListKind list, std::function<long(const CFullUserInfo&)> value,
                             std::function<void(CFullUserInfo&, long)> setValue) {
    Field field{control, Kind::Code, list};
    field.value = std::move(value);
    field.setValue = std::move(setValue);
    m_fields.push_back(std::move(field));
}

// Reads the member widened to long, and stores a chosen code cast back to the member's type, WORD
// or BYTE.
#define CODE(control, list, member, type)                                            \
    CodeField(control, list, [](const CFullUserInfo& i) { return long(i.member); }, \
              [](CFullUserInfo& i, long v) { i.member = static_cast<type>(v); })

void CDetailsPage::DescribeFields() {
    using L = DataListKind;
    using I = CFullUserInfo;
    // The summary and technical pages fall to default and get no fields; InitSummary and
    // InitTechnical fill them instead.
    switch (m_dialog) {
    case kGeneralPage: {
        m_tabNames = {kTabMain, kTabEmail};
        Field number{1102, Kind::ReadOnlyText};
        // Copied into the lambda: the number field of the general page shows the item's id, not a
        // value from the details.
        CString id = m_item.id;
        number.text = [id](const CFullUserInfo&) { return id; };
        m_fields.push_back(number);
        TextField(1104, &I::nick);
        TextField(1106, &I::firstName);
        TextField(1108, &I::lastName);
        TextField(1122, &I::email);
        Field hidden{1123, Kind::Check};
        // Checked: the address is not published.
        hidden.value = [](const CFullUserInfo& i) { return i.publishEmail == 0 ? 1L : 0L; };
        // The mapping is inverted: clearing the box publishes the address (publishEmail 1).
        hidden.setValue = [](CFullUserInfo& i, long checked) { i.publishEmail = checked ? 0 : 1; };
        m_fields.push_back(hidden);
        // The further addresses are only shown; Collect leaves them untouched.
        m_fields.push_back(Field{1125, Kind::Emails});
        break;
    }
    case kHomePage:
        m_tabNames = {kTabAddress, kTabPhone, kTabOrigin};
        CODE(1102, L::Countries, homeCountry, WORD);
        TextField(1104, &I::homeCity);
        TextField(1106, &I::homeState);
        TextField(1108, &I::homeZip);
        TextField(1110, &I::homeStreet);
        TextField(1122, &I::homePhone);
        TextField(1124, &I::homeFax);
        TextField(1126, &I::cellular);
        CODE(1132, L::Countries, originCountry, WORD);
        TextField(1134, &I::originCity);
        TextField(1136, &I::originState);
        break;
    case kWorkPage:
        m_tabNames = {kTabAddress, kTabPhone, kTabCompany};
        CODE(1102, L::Countries, workCountry, WORD);
        TextField(1104, &I::workCity);
        TextField(1106, &I::workState);
        TextField(1108, &I::workZip);
        TextField(1110, &I::workStreet);
        TextField(1122, &I::workPhone);
        TextField(1124, &I::workFax);
        TextField(1132, &I::company);
        TextField(1134, &I::department);
        CODE(1136, L::Occupations, occupation, WORD);
        TextField(1138, &I::position);
        TextField(1140, &I::workHomepage);
        break;
    case kPersonalPage: {
        m_tabNames = {kTabPersonal, kTabLanguages};
        CODE(1102, L::Genders, gender, BYTE);
        // Age is a typed number; Collect caps it at 0xFFFF so that it fits the WORD.
        Field age{1104, Kind::Number};
        age.value = [](const CFullUserInfo& i) { return long(i.age); };
        age.setValue = [](CFullUserInfo& i, long v) { i.age = static_cast<WORD>(v); };
        m_fields.push_back(age);
        CODE(1106, L::MaritalStatuses, maritalStatus, BYTE);
        TextField(1108, &I::homepage);
        // Needs no getter or setter: InitFields and Collect read and write the three birth fields
        // directly.
        m_fields.push_back(Field{1110, Kind::Birthday});
        CODE(1122, L::Languages, languages[0], BYTE);
        CODE(1124, L::Languages, languages[1], BYTE);
        CODE(1126, L::Languages, languages[2], BYTE);
        break;
    }
    case kInterestsPage:
        m_tabNames = {kTabFirstTwo, kTabLastTwo};
        // Two to a tab: a category list and its keywords.
        for (int slot = 0; slot < CFullUserInfo::kInterests; ++slot) {
            // Slots 0 and 1 go to 1102 and 1105 on tab 0, and slots 2 and 3 to 1122 and 1125 on
            // tab 1; each keywords edit has the next id.
            int base = slot < 2 ? 1102 + slot * 3 : 1122 + (slot - 2) * 3;
            CodeField(base, L::Interests, [slot](const CFullUserInfo& i) { return long(i.interests[slot].category); },
                      [slot](CFullUserInfo& i, long v) { i.interests[slot].category = static_cast<WORD>(v); });
            Field keywords{base + 1, Kind::Text};
            keywords.text = [slot](const CFullUserInfo& i) { return i.interests[slot].keywords; };
            keywords.setText = [slot](CFullUserInfo& i, const CString& t) { i.interests[slot].keywords = t; };
            m_fields.push_back(std::move(keywords));
        }
        break;
    case kBackgroundPage:
        m_tabNames = {kTabBackground, kTabAffiliations};
        for (int slot = 0; slot < 3; ++slot) {
            for (int group = 0; group < 2; ++group) {
                // Background codes take 1101, 1103 and 1105, and affiliations take 1121, 1123 and
                // 1125, each with its keywords one id higher; e.g. slot 2 of group 1 gives 1125
                // and 1126.
                int base = (group == 0 ? 1101 : 1121) + slot * 2;
                DataListKind list = group == 0 ? L::PastBackgrounds : L::Groups;
                // There are two accessors because the setters need a mutable entry and the getters
                // must work on a const one.
                auto pick = [slot, group](CFullUserInfo& i) -> CUserCategory& {
                    return group == 0 ? i.pastBackgrounds[slot] : i.affiliations[slot];
                };
                auto read = [slot, group](const CFullUserInfo& i) -> const CUserCategory& {
                    return group == 0 ? i.pastBackgrounds[slot] : i.affiliations[slot];
                };
                CodeField(base, list, [read](const CFullUserInfo& i) { return long(read(i).category); },
                          [pick](CFullUserInfo& i, long v) { pick(i).category = static_cast<WORD>(v); });
                Field keywords{base + 1, Kind::Text};
                keywords.text = [read](const CFullUserInfo& i) { return read(i).keywords; };
                keywords.setText = [pick](CFullUserInfo& i, const CString& t) { pick(i).keywords = t; };
                m_fields.push_back(std::move(keywords));
            }
        }
        break;
    case kNotesPage:
        // The notes page names no tabs, so m_tabNames stays empty.
        TextField(1101, &I::notes);
        break;
    default:
        break;
    }
}

#undef CODE

// ---------------------------------------------------------------- the dialog

INT_PTR CALLBACK CDetailsPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is zero until WM_INITDIALOG stores it, so messages sent before that see a null
    // page.
    auto* page = reinterpret_cast<CDetailsPage*>(GetWindowLongPtrW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        page = reinterpret_cast<CDetailsPage*>(lParam);
        // The page pointer comes from the last argument of DialogBoxParamW.
        SetWindowLongPtrW(dialog, GWL_USERDATA, lParam);
        page->Init(dialog);
        return TRUE;
    case WM_COMMAND:
        if (!page) return FALSE;
        switch (LOWORD(wParam)) {
        case kCommandOk:
        case IDOK:
            // On a read-only page, OK just closes with 0, like Back.
            if (page->m_editing) {
                page->Collect();
                EndDialog(dialog, 1);
            } else {
                EndDialog(dialog, 0);
            }
            return TRUE;
        case kCommandBack:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HOTKEY:
        // The back key ends the dialog without saving; every hot-key message is reported as
        // handled.
        if (IsBackKeyDown(lParam)) EndDialog(dialog, 0);
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only a selection change of the tab control switches the fields shown.
        if (page && header && header->idFrom == static_cast<UINT_PTR>(kTabs) && header->code == TCN_SELCHANGE)
            page->ShowTab(static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CDetailsPage::Init(HWND dialog) {
    m_window = dialog;
    if (m_editing)
        InitDetailsPage(dialog, kOkBackBar, kCommandOk, IDS_KEY_OK, kCommandBack, IDS_KEY_BACK);
    else
        InitDetailsPage(dialog, kTechnicalBar, kCommandBack, m_dialog == kTechnicalPage ? IDS_KEY_TECH_BACK : IDS_KEY_BACK,
                        0, 0);
    // The caption names the page as its menu entry does.
    for (int entry = 0; entry < 9; ++entry) {
        CString caption = CLocalizationManager::GetString(IDS_DETAILS_SUMMARY + entry);
        if (DialogOfCommand(10001 + entry) == m_dialog && caption.GetLength()) SetWindowTextW(dialog, caption);
    }
    // These two pages have no fields or tabs, so setup ends here.
    if (m_dialog == kSummaryPage) return InitSummary();
    if (m_dialog == kTechnicalPage) return InitTechnical();
    InitFields();
    InitTabs();
}

void CDetailsPage::InitSummary() {
    HWND control = GetDlgItem(m_window, kSummaryControl);
    RECT client;
    GetClientRect(m_window, &client);
    // Fills the client area, leaving a 2-pixel margin on each side.
    MoveWindow(control, 2, 2, client.right - 4, client.bottom - 4, TRUE);
    CContactDetailsCtrl::SetLines(control, SummaryLines(m_item.id, m_info));
}

void CDetailsPage::InitTechnical() {
    SetWindowTextW(m_window, CLocalizationManager::GetString(IDS_TECH_CAPTION));
    SetDlgItemTextW(m_window, kTechnicalLabel, CLocalizationManager::GetString(IDS_TECH_LABEL));
    // The text fills the page below its label.
    RECT client, label;
    GetClientRect(m_window, &client);
    GetWindowRect(GetDlgItem(m_window, kTechnicalLabel), &label);
    POINT below{label.left, label.bottom};
    ScreenToClient(m_window, &below);
    HWND text = GetDlgItem(m_window, kTechnicalText);
    MoveWindow(text, 0, below.y + 2, client.right, client.bottom - below.y - 2, TRUE);
    // TechnicalText reads the item, so the page's copy of the details is put into it first.
    m_item.fullInfo = m_info;
    SetWindowTextW(text, TechnicalText(m_item));
}

HWND CDetailsPage::ReplaceWith(HWND original, const char16_t* windowClass, DWORD style, const CString& text) {
    RECT rect;
    GetWindowRect(original, &rect);
    POINT topLeft{rect.left, rect.top};
    ScreenToClient(m_window, &topLeft);
    // One line high: a drop-down list's template height includes its list.
    RECT line{0, 0, 0, 12};
    MapDialogRect(m_window, &line);
    int id = GetDlgCtrlID(original);
    // The original is hidden, disabled and dropped from m_children, so ShowTab never shows it
    // again.
    ShowWindow(original, SW_HIDE);
    EnableWindow(original, FALSE);
    std::erase_if(m_children, [original](const Child& child) { return child.window == original; });
    // The replacement sits at the original's top-left with the original's width and is one line
    // high. It takes id + 200, which TabOfControl maps back to the original's tab.
    HWND replacement = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, topLeft.x, topLeft.y,
                                       rect.right - rect.left, line.bottom, m_window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id + kReplacementOffset)),
                                       DetailsModule(), nullptr);
    // Gives the new control the dialog's font, which it does not take by itself.
    SendMessageW(replacement, WM_SETFONT, SendMessageW(m_window, WM_GETFONT, 0, 0), 0);
    m_children.push_back({replacement, TabOfControl(id)});
    return replacement;
}

void CDetailsPage::InitFields() {
    // Every control of the template, with its tab.
    for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id != kTabs) m_children.push_back({child, TabOfControl(id)});
    }
    for (const Field& field : m_fields) {
        HWND control = GetDlgItem(m_window, field.control);
        // A field whose control the template lacks is skipped.
        if (!control) continue;
        switch (field.kind) {
        case Kind::Text:
            SendMessageW(control, EM_LIMITTEXT, field.control == 1101 && m_dialog == kNotesPage ? kNotesLimit : kFieldLimit,
                         0);
            SetWindowTextW(control, field.text(m_info));
            // On read-only pages, text stays visible and selectable but cannot be changed.
            if (!m_editing) SendMessageW(control, EM_SETREADONLY, TRUE, 0);
            break;
        case Kind::ReadOnlyText:
            SetWindowTextW(control, field.text(m_info));
            SendMessageW(control, EM_SETREADONLY, TRUE, 0);
            break;
        case Kind::Number: {
            long value = field.value(m_info);
            // An age of 0 shows as an empty field rather than "0".
            SetWindowTextW(control, value ? Number(value) : CString());
            if (!m_editing) SendMessageW(control, EM_SETREADONLY, TRUE, 0);
            break;
        }
        case Kind::Code: {
            long code = field.value(m_info);
            // The list is loaded on first use by DataList.
            const CDataList& list = DataList(field.list);
            if (!m_editing) {
                // Shown as the list's text in a read-only field.
                ReplaceWith(control, WC_EDITW, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, list.Lookup(code));
                break;
            }
            // The empty first entry stands for "not given" (code 0).
            SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
            SendMessageW(control, CB_SETITEMDATA, 0, 0);
            int selected = 0;
            for (const auto& [entryCode, text] : list.Entries()) {
                // Code 0 is already covered by the empty first entry.
                if (entryCode == 0) continue;
                LRESULT index = SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(text)));
                // A negative index is a combo-box error, and that entry is left out.
                if (index < 0) continue;
                SendMessageW(control, CB_SETITEMDATA, static_cast<WPARAM>(index), entryCode);
                if (entryCode == code) selected = static_cast<int>(index);
            }
            // E.g. a stored code 77 with no list entry adds an item "77" carrying data 77 and
            // selects it, so Collect writes 77 back.
            if (code != 0 && selected == 0 && list.Lookup(code).GetLength() == 0) {
                // A code the list does not know is kept as its number, so
                // saving the page does not lose it.
                LRESULT index = SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(Number(code))));
                SendMessageW(control, CB_SETITEMDATA, static_cast<WPARAM>(index), code);
                selected = static_cast<int>(index);
            }
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
            break;
        }
        case Kind::Check:
            SendMessageW(control, BM_SETCHECK, field.value(m_info) ? BST_CHECKED : BST_UNCHECKED, 0);
            // On read-only pages, the box is disabled so its state cannot change.
            if (!m_editing) EnableWindow(control, FALSE);
            break;
        case Kind::Birthday: {
            // A date counts as given only when day, month and year are all nonzero.
            bool known = m_info.birthDay && m_info.birthMonth && m_info.birthYear;
            if (!m_editing) {
                SetWindowTextW(control, known ? BirthdayText(m_info) : CString());
                SendMessageW(control, EM_SETREADONLY, TRUE, 0);
                break;
            }
            // The picker gets id 1310, kDatePicker; DTS_SHOWNONE lets the user leave the date
            // empty.
            HWND picker = ReplaceWith(control, DATETIMEPICK_CLASSW, WS_TABSTOP | DTS_SHOWNONE, CString());
            SYSTEMTIME date{};
            date.wYear = m_info.birthYear;
            date.wMonth = m_info.birthMonth;
            date.wDay = m_info.birthDay;
            // A missing date, or one the picker rejects such as 30 February, is shown as none.
            if (!known || !SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date)))
                SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0);
            break;
        }
        case Kind::Emails: {
            CString all;
            for (const CString& address : m_info.emails) {
                // Addresses are shown one per line, separated by CR LF.
                if (all.GetLength()) all += CString(u"\r\n");
                all += address;
            }
            SetWindowTextW(control, all);
            break;
        }
        }
    }
}

void CDetailsPage::InitTabs() {
    HWND tabs = GetDlgItem(m_window, kTabs);
    if (!tabs) return;
    RECT client, tabRect;
    GetClientRect(m_window, &client);
    GetWindowRect(tabs, &tabRect);
    int height = tabRect.bottom - tabRect.top;
    // The tab control keeps its height and is laid along the bottom at full width.
    MoveWindow(tabs, 0, client.bottom - height, client.right, height, TRUE);
    for (size_t i = 0; i < m_tabNames.size(); ++i) {
        CString name = ModuleString(m_tabNames[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = name;
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // Starts on the first tab, hiding the controls of the other tabs.
    ShowTab(0);
}

void CDetailsPage::ShowTab(int tab) {
    // Each recorded control is shown only when its tab is the selected one; labels follow the same
    // rule.
    for (const Child& child : m_children) ShowWindow(child.window, child.tab == tab ? SW_SHOW : SW_HIDE);
}

// Runs only from OK on an editing page, so code fields are still combo boxes and the birthday is
// the picker.
void CDetailsPage::Collect() {
    for (const Field& field : m_fields) {
        HWND control = GetDlgItem(m_window, field.control);
        if (!control) continue;
        switch (field.kind) {
        case Kind::Text:
            field.setText(m_info, WindowText(control));
            break;
        case Kind::Number:
            // Capped at 0xFFFF to fit the WORD age; any non-digit gives 0.
            field.setValue(m_info, TypedNumber(WindowText(control), 0xFFFF));
            break;
        case Kind::Code: {
            LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
            // No selection gives 0. Otherwise the item data is the code, including the number
            // added for an unknown code.
            field.setValue(m_info, index < 0 ? 0 : static_cast<long>(SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)));
            break;
        }
        case Kind::Check:
            field.setValue(m_info, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
            break;
        case Kind::Birthday: {
            SYSTEMTIME date{};
            // The original birthday control is hidden, so the picker is found by its replacement
            // id.
            HWND picker = GetDlgItem(m_window, kDatePicker);
            // An empty picker (GDT_NONE) or a failed read clears all three birth fields.
            if (picker && SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)) == GDT_VALID) {
                m_info.birthYear = date.wYear;
                m_info.birthMonth = static_cast<BYTE>(date.wMonth);
                m_info.birthDay = static_cast<BYTE>(date.wDay);
            } else {
                m_info.birthYear = 0;
                m_info.birthMonth = 0;
                m_info.birthDay = 0;
            }
            break;
        }
        case Kind::ReadOnlyText:
        // These kinds are only shown, so there is nothing to collect.
        case Kind::Emails:
            break;
        }
    }
}
