// The engine's menus as the program shows them: the status menu, the main
// menu and the context menus of contacts and groups.
#include <algorithm>

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/DetailsMenuEntries.h"
#include "snacwire/Family13Editing.h"

namespace {

CString Text(int id) { return CLocalizationManager::GetString(id); }

// One row of the status menu. A null handler marks a separator. A visibility of 0 means the row is
// checked whatever the current visibility is.
struct StatusEntry {
    int caption;
    WORD status;
    BYTE visibility;  // 0: leave the visibility as it is
    MenuHandler handler;
};

// MenuHandler carries only the protocol and the item, so the status and visibility are baked into
// each instance. Login is called first, and SetVisibility is called only for a nonzero Visibility.
template <WORD Status, BYTE Visibility = 0>
void ChooseStatus(CProtocol* protocol, CCLItem*) {
    auto* engine = static_cast<CSnacwire*>(protocol);
    engine->Login(Status);
    if (Visibility) engine->SetVisibility(Visibility);
}

void SignOff(CProtocol* protocol, CCLItem*) { static_cast<CSnacwire*>(protocol)->Logoff(); }

template <BYTE Visibility>
void ChooseVisibility(CProtocol* protocol, CCLItem*) {
    static_cast<CSnacwire*>(protocol)->SetVisibility(Visibility);
}

// The table order is the menu order. The two invisible rows share status 0x0001 and differ only in
// visibility (3 and 2), which is why GetStatusMenu compares both before checking a row.
const StatusEntry kStatusEntries[] = {
    {IDS_STATUS_FREE_FOR_CHAT, 0x2000, 0, ChooseStatus<0x2000>},
    {IDS_STATUS_EVIL, 0x0030, 0, ChooseStatus<0x0030>},
    {IDS_STATUS_DEPRESSION, 0x0040, 0, ChooseStatus<0x0040>},
    {IDS_STATUS_AT_HOME, 0x0050, 0, ChooseStatus<0x0050>},
    {IDS_STATUS_AT_WORK, 0x0060, 0, ChooseStatus<0x0060>},
    {0, 0, 0, nullptr},  // separator
    {IDS_STATUS_LUNCH, 0x0120, 0, ChooseStatus<0x0120>},
    {IDS_STATUS_AWAY, 0x0100, 0, ChooseStatus<0x0100>},
    {IDS_STATUS_NA, 0x0400, 0, ChooseStatus<0x0400>},
    {IDS_STATUS_OCCUPIED, 0x1000, 0, ChooseStatus<0x1000>},
    {IDS_STATUS_DND, 0x0200, 0, ChooseStatus<0x0200>},
    {0, 0, 0, nullptr},
    {IDS_STATUS_ONLINE, 0x0000, 0, ChooseStatus<0x0000>},
    {IDS_STATUS_INVISIBLE, 0x0001, 3, ChooseStatus<0x0001, 3>},
    {IDS_STATUS_INVISIBLE_ALL, 0x0001, 2, ChooseStatus<0x0001, 2>},
    {0, 0, 0, nullptr},
};

struct VisibilityEntry {
    int caption;
    BYTE value;
    MenuHandler handler;
};

// The values are not in caption order. A row is checked only when its value equals the current
// visibility, so an unknown value leaves every row unchecked.
const VisibilityEntry kVisibilityEntries[] = {
    {IDS_VISIBILITY_ALL, 1, ChooseVisibility<1>},
    {IDS_VISIBILITY_VISIBLE_LIST, 3, ChooseVisibility<3>},
    {IDS_VISIBILITY_NOT_INVISIBLE_LIST, 4, ChooseVisibility<4>},
    {IDS_VISIBILITY_CONTACT_LIST, 5, ChooseVisibility<5>},
    {IDS_VISIBILITY_NOBODY, 2, ChooseVisibility<2>},
};

using MainMenuWindow = CSnacwire::MainMenuWindow;

// Each window gets its own instance, so every entry is a plain function pointer leading to
// OpenFromMainMenu.
template <MainMenuWindow Window>
void Open(CProtocol* protocol, CCLItem*) {
    static_cast<CSnacwire*>(protocol)->OpenFromMainMenu(Window);
}

struct WindowEntry {
    int caption;
    MenuHandler handler;
};

// These are added to the main menu only when the session state is 2.
const WindowEntry kOnlineWindows[] = {
    {IDS_MENU_PRIVACY_LISTS, Open<MainMenuWindow::PrivacyLists>},
    {IDS_MENU_MY_DETAILS, Open<MainMenuWindow::OwnDetails>},
    {IDS_MENU_ADD_CONTACT, Open<MainMenuWindow::AddContact>},
    {IDS_MENU_ADD_GROUP, Open<MainMenuWindow::AddGroup>},
    {IDS_MENU_SEARCH, Open<MainMenuWindow::Search>},
};

}  // namespace

// The three fields are copied under the engine lock, and the menu is built from the copies.
// Example: session nonzero, own status 0x0001, visibility 2 checks only the second invisible row,
// because the first needs visibility 3. With session 0, no status row passes, and only the offline
// row is checked.
CMenuInfo CSnacwire::GetStatusMenu() const {
    int session;
    WORD own;
    BYTE visibility;
    {
        EngineGuard guard(m_lock);
        session = m_sessionState;
        own = m_ownStatus;
        visibility = m_visibility;
    }
    CMenuInfo menu;
    for (const StatusEntry& entry : kStatusEntries) {
        if (!entry.handler) {
            menu.items.push_back(CMenuItemInfo());
            continue;
        }
        bool checked = session != 0 && own == entry.status && (entry.visibility == 0 || visibility == entry.visibility);
        menu.items.push_back(CMenuItemInfo(Text(entry.caption), entry.handler, checked ? 1 : 0));
    }
    menu.items.push_back(CMenuItemInfo(Text(IDS_STATUS_OFFLINE), SignOff, session == 0 ? 1 : 0));
    return menu;
}

// The lock is released before GetStatusMenu is called, and that method takes the lock again by
// itself. The extra-status and settings entries are added in every session state.
CMenuInfo CSnacwire::GetMenu() const {
    BYTE visibility;
    int session;
    {
        EngineGuard guard(m_lock);
        visibility = m_visibility;
        session = m_sessionState;
    }
    CMenuInfo visibilityMenu;
    for (const VisibilityEntry& entry : kVisibilityEntries)
        visibilityMenu.items.push_back(
            CMenuItemInfo(Text(entry.caption), entry.handler, visibility == entry.value ? 1 : 0));
    CMenuInfo menu;
    menu.items.push_back(CMenuItemInfo(Text(IDS_STATUS_MENU), GetStatusMenu()));
    menu.items.push_back(CMenuItemInfo(Text(IDS_VISIBILITY_MENU), visibilityMenu));
    // What needs the server's answer is offered only while online.
    if (session == 2)
        for (const WindowEntry& entry : kOnlineWindows)
            menu.items.push_back(CMenuItemInfo(Text(entry.caption), entry.handler, 0));
    menu.items.push_back(CMenuItemInfo(Text(IDS_MENU_XSTATUS), Open<MainMenuWindow::XStatus>, 0));
    menu.items.push_back(CMenuItemInfo(Text(IDS_MENU_SETTINGS), Open<MainMenuWindow::Settings>, 0));
    return menu;
}

// The chat, details and list-edit entries need session state 2. History is always offered. When
// the contact is not online, only a contact with an owner that is not in the server list also gets
// delete. With no owner, only history is offered.
CMenuInfo CICQCLItem::GetMenu() const {
    CMenuInfo menu;
    menu.title = Text(IDS_CONTACT_MENU);
    bool online = owner && owner->GetSessionState() == 2;
    if (online) {
        menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_CHAT), kCommandOpenChat, 0));
        AppendListEditHead(*this, menu);
        menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_DETAILS), ShowDetailsOfContact, 0));
    }
    menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_HISTORY), kCommandOpenHistory, 0));
    if (online)
        AppendListEditTail(*this, menu);
    else if (owner && !inServerList)  // a temporary contact goes without the server
        menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_DELETE), DeleteContactAfterAsking, 0));
    return menu;
}

// Offline, the group menu has a title and no entries.
CMenuInfo CICQCLGroup::GetMenu() const {
    CMenuInfo menu;
    menu.title = Text(IDS_GROUP_MENU);
    if (owner && owner->GetSessionState() == 2) AppendGroupEditEntries(menu);
    return menu;
}

// The entry may point to a contact or group already removed, so it is only compared by address.
// Its GetMenu is called only after it has been found among the temporary items, the groups or the
// groups' members; anything not found gets an empty menu.
CMenuInfo CSnacwire::GetEntryMenu(const CItemInterface* entry) const {
    if (!entry) return CMenuInfo();
    // The engine's order: its own lock, then the list's (GetMenu asks the
    // session state under the first).
    EngineGuard guard(m_lock);
    ContactListGuard listGuard(m_contactList);
    bool listed = std::find(m_contactList.m_tempItems.begin(), m_contactList.m_tempItems.end(), entry) !=
                  m_contactList.m_tempItems.end();
    for (const CCLGroup* group : m_contactList) {
        if (listed) break;
        listed = group == entry || std::find(group->begin(), group->end(), entry) != group->end();
    }
    return listed ? entry->GetMenu() : CMenuInfo();
}
