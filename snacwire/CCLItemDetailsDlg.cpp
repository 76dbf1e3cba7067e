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
    if (PartOfPage(dialog, part)) m_engine->SaveOwnDetails(part, page.Edited());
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
