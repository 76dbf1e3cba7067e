// What the contact list asks of the window that holds it. The main window
// implements it with its soft-key menu bar: a new selection rebuilds the
// bar (the second key becomes the selected entry's menu), and a
// tap-and-hold opens that key's popup at the tap. Until the menu bar and
// popup menus exist, tests stand in for the host.
#pragma once

#include "platform/Win32.h"

class CItemInterface;
class CCLItem;

class IContactListHost {
public:
    // The selected entry changed: a group, a contact, or null (a section
    // header or nothing).
    virtual void OnSelectionChanged(CItemInterface* entry) = 0;
    // Enter or a double tap on a contact: open its chat (command 1).
    virtual void OnOpenChat(CCLItem* item) = 0;
    // Tap-and-hold on an entry: show its menu (the entry's GetMenu) at
    // `screenPoint`.
    virtual void OnEntryMenu(CItemInterface* entry, POINT screenPoint) = 0;

protected:
    ~IContactListHost() = default;
};
