#include "snacwire/PrivateListsDialog.h"

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/PrivacyListPage.h"

CPrivateListsDialog::CPrivateListsDialog(CSnacwire* engine, HWND parent) : m_parent(parent), m_engine(engine) {
    AddItem(CLocalizationManager::GetString(IDS_PRIVACY_VISIBLE), kVisible);
    AddItem(CLocalizationManager::GetString(IDS_PRIVACY_INVISIBLE), kInvisible);
    AddItem(CLocalizationManager::GetString(IDS_PRIVACY_IGNORE), kIgnore);
}

void CPrivateListsDialog::OnSelect(CListMenuItem* item) {
    if (item->m_id < kVisible || item->m_id > kIgnore) return;
    m_list = static_cast<int>(item->m_id - kVisible) + 1;
    // The page covers the menu; back on the page returns to it.
    CPrivacyListPage page(m_engine, static_cast<CPrivacyListPage::List>(m_list));
    page.Show(GetHWND() ? GetHWND() : m_parent);
}

void CSnacwire::ShowPrivateLists() {
    // Made with the main window as its parent, shown over the owner window.
    if (!m_privateLists)
        m_privateLists = std::make_shared<CPrivateListsDialog>(this, m_pContext ? m_pContext->hMainWnd : nullptr);
    m_privateLists->Show(OwnerWindow());
}
