// Where the main menu's entries lead. The windows of the privacy lists,
// the own details, list editing and the search belong to their own files;
// each case below hands over to them.
#include "snacwire/CSettingsDialog.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/CStatusPictureDialog.h"
#include "snacwire/DetailsMenuEntries.h"
#include "snacwire/Family13Editing.h"

void CSnacwire::OpenFromMainMenu(MainMenuWindow window) {
    switch (window) {
    case MainMenuWindow::PrivacyLists: ShowPrivateLists(); return;
    case MainMenuWindow::OwnDetails: ShowOwnDetailsForEditing(this, nullptr); return;
    case MainMenuWindow::AddContact: OpenAddContactDialog(this, nullptr); return;
    case MainMenuWindow::AddGroup: OpenAddGroupDialog(this, nullptr); return;
    case MainMenuWindow::Search: ShowSearchMenu(this, nullptr); return;
    case MainMenuWindow::XStatus: ShowStatusPicture(); return;
    case MainMenuWindow::Settings: ShowSettings(); return;
    }
}

// The menus run modally on the window thread and take no engine lock
// while they show: their dialogs work on copies and store through the
// engine's locked operations.
void CSnacwire::ShowStatusPicture() {
    if (!m_statusPictureMenu)
        m_statusPictureMenu = std::make_shared<CStatusPictureDialog>(m_pContext ? m_pContext->hMainWnd : nullptr, this);
    m_statusPictureMenu->Show(OwnerWindow());
}

void CSnacwire::ShowSettings() {
    if (!m_settingsMenu) m_settingsMenu = std::make_shared<CSettingsDialog>(m_pContext ? m_pContext->hMainWnd : nullptr, this);
    m_settingsMenu->Show(OwnerWindow());
}
