/*
 * Builds the settings list menu and runs the dialog for the chosen entry. The constructor puts the
 * two privacy entries under one popup and adds the account and connection entries after it.
 * OnSelect maps each entry's id to a SettingsDialog kind for EditEngineSettings on the engine,
 * with the menu's window as owner, and then returns focus to the menu.
 */
#include "snacwire/CSettingsDialog.h"

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/SettingsDialogs.h"

namespace {
CString Text(int id) { return CLocalizationManager::GetString(id); }
}  // namespace

CSettingsDialog::CSettingsDialog(HWND mainWindow, CSnacwire* engine) : m_mainWindow(mainWindow), m_engine(engine) {
    std::list<CListMenuItem*> privacy{new CListMenuItem(Text(IDS_SETTINGS_OPTIONS), kOptions, this),
                                      new CListMenuItem(Text(IDS_SETTINGS_MORE), kMore, this)};
    AddPopupItem(Text(IDS_SETTINGS_PRIVACY), privacy);
    AddItem(Text(IDS_SETTINGS_ACCOUNT), kAccount);
    AddItem(Text(IDS_SETTINGS_CONNECTION), kConnection);
}

void CSettingsDialog::OnSelect(CListMenuItem* item) {
    switch (item->m_id) {
    case kOptions: EditEngineSettings(*m_engine, SettingsDialog::Options, GetHWND()); break;
    case kAccount: EditEngineSettings(*m_engine, SettingsDialog::Account, GetHWND()); break;
    case kConnection: EditEngineSettings(*m_engine, SettingsDialog::Connection, GetHWND()); break;
    // This path returns before SetFocus, so choosing kMore leaves the focus where it is.
    default: return;  // the second privacy entry opens nothing yet
    }
    // Back in the menu, its list takes the keys again.
    SetFocus();
}
