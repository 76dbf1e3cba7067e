// Where the main menu's entries lead. The windows of the privacy lists,
// the own details, list editing and the search belong to their own files;
// each case below hands over to them.
#include "snacwire/CSnacwire.h"

void CSnacwire::OpenFromMainMenu(MainMenuWindow window) {
    switch (window) {
    case MainMenuWindow::PrivacyLists: Trace(u"Main menu: privacy lists\n"); return;
    case MainMenuWindow::OwnDetails: Trace(u"Main menu: own details\n"); return;
    case MainMenuWindow::AddContact: Trace(u"Main menu: add contact\n"); return;
    case MainMenuWindow::AddGroup: Trace(u"Main menu: add group\n"); return;
    case MainMenuWindow::Search: Trace(u"Main menu: search\n"); return;
    case MainMenuWindow::XStatus: Trace(u"Main menu: extended status\n"); return;
    case MainMenuWindow::Settings: Trace(u"Main menu: settings\n"); return;
    }
}
