// The details menu and what its entries open. Every page works on copies
// taken under the contact list's lock when it opens; the loop may file
// replies into the item meanwhile without the page seeing half of one.
#include "snacwire/CCLItemDetailsDlg.h"

#include "core/CLocalizationManager.h"

#include "snacwire/CDetailsPage.h"
#include "snacwire/DetailsMenuEntries.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/resources/SnacwireIds.h"

using namespace details_ids;

namespace {

bool PartOfPage(int dialog, DetailsPart& part) {
    switch (dialog) {
    case kGeneralPage: part = DetailsPart::Basic; return true;
    case kHomePage: part = DetailsPart::Home; return true;
    case kWorkPage: part = DetailsPart::Work; return true;
    case kPersonalPage: part = DetailsPart::Personal; return true;
    case kInterestsPage: part = DetailsPart::Interests; return true;
    case kBackgroundPage: part = DetailsPart::Past; return true;
    case kNotesPage: part = DetailsPart::About; return true;
    default: return false;
    }
}

}  // namespace

void CopyDetailsPart(DetailsPart part, const CFullUserInfo& from, CFullUserInfo& to) {
    switch (part) {
    case DetailsPart::Basic:
        to.nick = from.nick;
        to.firstName = from.firstName;
        to.lastName = from.lastName;
        to.email = from.email;
        to.publishEmail = from.publishEmail;
        break;
    case DetailsPart::Home:
        to.homeCountry = from.homeCountry;
        to.homeCity = from.homeCity;
        to.homeState = from.homeState;
        to.homeZip = from.homeZip;
        to.homeStreet = from.homeStreet;
        to.homePhone = from.homePhone;
        to.homeFax = from.homeFax;
        to.cellular = from.cellular;
        to.originCountry = from.originCountry;
        to.originCity = from.originCity;
        to.originState = from.originState;
        break;
    case DetailsPart::Work:
        to.workCountry = from.workCountry;
        to.workCity = from.workCity;
        to.workState = from.workState;
        to.workZip = from.workZip;
        to.workStreet = from.workStreet;
        to.workPhone = from.workPhone;
        to.workFax = from.workFax;
        to.company = from.company;
        to.department = from.department;
        to.occupation = from.occupation;
        to.position = from.position;
        to.workHomepage = from.workHomepage;
        break;
    case DetailsPart::Personal:
        to.gender = from.gender;
        to.age = from.age;
        to.maritalStatus = from.maritalStatus;
        to.homepage = from.homepage;
        to.birthYear = from.birthYear;
        to.birthMonth = from.birthMonth;
        to.birthDay = from.birthDay;
        for (int i = 0; i < CFullUserInfo::kLanguages; ++i) to.languages[i] = from.languages[i];
        break;
    case DetailsPart::Interests:
        for (int i = 0; i < CFullUserInfo::kInterests; ++i) to.interests[i] = from.interests[i];
        break;
    case DetailsPart::Past:
        for (int i = 0; i < CFullUserInfo::kPastBackgrounds; ++i) to.pastBackgrounds[i] = from.pastBackgrounds[i];
        for (int i = 0; i < CFullUserInfo::kAffiliations; ++i) to.affiliations[i] = from.affiliations[i];
        break;
    case DetailsPart::About:
        to.notes = from.notes;
        break;
    }
}

CCLItemDetailsDlg::CCLItemDetailsDlg(CSnacwire* engine, CICQCLItem* item, bool editing)
    : m_engine(engine), m_item(item), m_editing(editing) {
    // Entries 20601..20609 open the pages of commands 10001..10009.
    for (int entry = 0; entry < 9; ++entry)
        AddItem(CLocalizationManager::GetString(IDS_DETAILS_SUMMARY + entry), static_cast<unsigned>(10001 + entry));
}

void CCLItemDetailsDlg::OnSelect(CListMenuItem* item) {
    if (item) OpenEntry(static_cast<int>(item->m_id), GetHWND());
}

CCLItemDetailsDlg::~CCLItemDetailsDlg() = default;

void CCLItemDetailsDlg::OpenEntry(int command, HWND parent) {
    int dialog = CDetailsPage::DialogOfCommand(command);
    if (!dialog || !m_item) return;
    CICQCLItem copy = [&] {
        ContactListGuard guard(m_engine->GetContactList());
        return *m_item;
    }();
    CDetailsPage page(dialog, copy, copy.fullInfo, m_editing);
    // No engine lock is held while the page is up: the loop goes on.
    if (!page.Run(parent) || !m_editing) return;
    DetailsPart part;
    if (!PartOfPage(dialog, part)) return;
    // Only this page's part changes: details filed while the page was up
    // (another part, a reply after a refused save) are kept.
    CFullUserInfo details = m_engine->GetOwnFullInfo();
    CopyDetailsPart(part, page.Edited(), details);
    m_engine->SaveOwnDetails(part, details);
}

// ---------------------------------------------------------------- engine entry points

void CSnacwire::ShowContactDetails(CICQCLItem* item, HWND parent) {
    if (!item) return;
    // The replies are filed while the page is up; each page reads them
    // when it opens.
    RequesFullInfo(item);
    CCLItemDetailsDlg details(this, item, false);
    details.Show(parent);
}

void CSnacwire::ShowOwnDetails(HWND parent) {
    CCLItemDetailsDlg details(this, GetSelfItem(), true);
    details.Show(parent);
}

// The menu entries that open them: a contact's details, the own details.
void ShowDetailsOfContact(CProtocol* protocol, CCLItem* item) {
    auto* engine = static_cast<CSnacwire*>(protocol);
    engine->ShowContactDetails(static_cast<CICQCLItem*>(item), engine->OwnerWindow());
}

void ShowOwnDetailsForEditing(CProtocol* protocol, CCLItem*) {
    auto* engine = static_cast<CSnacwire*>(protocol);
    engine->ShowOwnDetails(engine->OwnerWindow());
}
