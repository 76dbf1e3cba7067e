// The menu entries that open the details and search pages: a contact's
// details (its menu), the own details and the search (the main menu).
#pragma once

class CProtocol;
class CCLItem;

void ShowDetailsOfContact(CProtocol* protocol, CCLItem* item);
void ShowOwnDetailsForEditing(CProtocol* protocol, CCLItem* item);
void ShowSearchMenu(CProtocol* protocol, CCLItem* item);
