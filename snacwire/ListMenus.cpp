// The menu entries that edit the server-stored list, ask for authorization
// and keep the privacy lists: a contact's, a group's and the main menu's.
//
// The handlers run on the program's window thread and hold no engine lock
// while a dialog or question is open; they read what the dialogs show into
// copies first, and find the contact or group again afterwards, since the
// server may have changed the list meanwhile.
#include <vector>

#include "core/CLocalizationManager.h"
#include "snacwire/AddContactDialog.h"
#include "snacwire/AddGroupDialog.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family13Editing.h"

namespace {

CString Text(int id) { return CLocalizationManager::GetString(id); }

CSnacwire* Engine(CProtocol* protocol) { return static_cast<CSnacwire*>(protocol); }
CICQCLItem* Contact(CCLItem* item) { return static_cast<CICQCLItem*>(item); }

void AskAuthorization(CProtocol* protocol, CCLItem* item) {
    Engine(protocol)->AuthorizationRequest(Contact(item), CString());
}

template <int Target>
void AddToPrivacyList(CProtocol* protocol, CCLItem* item) {
    CString id = item->GetID();
    if (Target == 1) Engine(protocol)->AddContactToVisibleList(id);
    if (Target == 2) Engine(protocol)->AddContactToInvisibleList(id);
    if (Target == 3) Engine(protocol)->AddContactToIgnoreList(id);
}

template <int Target>
void RemoveFromPrivacyList(CProtocol* protocol, CCLItem* item) {
    CSnacwire* engine = Engine(protocol);
    CString id = item->GetID();
    CICQCLItem* record;
    {
        const auto& list = static_cast<const CICQContactList&>(engine->GetContactList());
        ContactListGuard guard(list);
        record = Target == 1 ? list.FindInVisibleList(id)
                 : Target == 2 ? list.FindInInvisibleList(id)
                               : list.FindInIgnoreList(id);
    }
    if (!record) return;  // nothing to remove
    // The delete finds the record by address again, so one removed meanwhile is left alone.
    if (Target == 1) engine->DeleteContactFromVisibleList(record);
    if (Target == 2) engine->DeleteContactFromInvisibleList(record);
    if (Target == 3) engine->DeleteContactFromIgnoreList(record);
}

const CICQContactList& ListOf(CSnacwire* engine) {
    return static_cast<const CICQContactList&>(engine->GetContactList());
}

std::vector<CString> GroupNames(CSnacwire* engine) {
    std::vector<CString> names;
    ContactListGuard guard(ListOf(engine));
    for (CCLGroup* group : ListOf(engine)) names.push_back(group->GetName());
    return names;
}

// The dialog, then the add; `item` (a temporary contact) presets it.
void AddContactAfterAsking(CProtocol* protocol, CCLItem* item) {
    CSnacwire* engine = Engine(protocol);
    CAddContactDlg dialog;
    dialog.groups = GroupNames(engine);
    if (dialog.groups.empty()) {
        // The server keeps contacts only inside groups: say so rather than
        // take a number that could never be added.
        MessageBoxW(engine->OwnerWindow(), Text(IDS_ADDCONTACT_NO_GROUP_TEXT), Text(IDS_ADDCONTACT_NO_UIN_CAPTION),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (item) {
        ContactListGuard guard(ListOf(engine));
        dialog.id = Contact(item)->id;
        dialog.nick = item->GetName();
    }
    if (dialog.Show(engine->OwnerWindow()) != 1) return;
    engine->AddContact(dialog.id, dialog.group, dialog.nick, 0);
}

void RenameContactAfterAsking(CProtocol* protocol, CCLItem* item) {
    CSnacwire* engine = Engine(protocol);
    CAddContactDlg dialog;
    dialog.renaming = true;
    dialog.groups = GroupNames(engine);
    {
        ContactListGuard guard(ListOf(engine));
        dialog.id = Contact(item)->id;
        dialog.nick = item->GetName();
        if (CCLGroup* group = ListOf(engine).GetGroup(item)) dialog.group = group->GetName();
    }
    if (dialog.Show(engine->OwnerWindow()) != 1) return;
    // Renamed only while it is still a contact of a group (checked by address).
    engine->RenameContact(Contact(item), dialog.nick);
}

// The group a group menu was opened for. The program hands the group over
// in the item's place, so it is only compared by address, never read
// before it is found in the list; 0 when it is gone.
DWORD GroupIdOf(CSnacwire* engine, const void* entry) {
    ContactListGuard guard(ListOf(engine));
    for (CCLGroup* group : ListOf(engine))
        if (entry == static_cast<const void*>(group) || entry == static_cast<const void*>(static_cast<CItemInterface*>(group)))
            return static_cast<CICQCLGroup*>(group)->groupId;
    return 0;
}

CICQCLGroup* GroupWithId(CSnacwire* engine, DWORD groupId) {
    ContactListGuard guard(ListOf(engine));
    for (CCLGroup* group : ListOf(engine))
        if (static_cast<CICQCLGroup*>(group)->groupId == groupId) return static_cast<CICQCLGroup*>(group);
    return nullptr;
}

void AddGroupAfterAsking(CProtocol* protocol, CCLItem*) {
    CAddGroupDlg dialog;
    if (dialog.Show(Engine(protocol)->OwnerWindow()) == 1) Engine(protocol)->AddGroup(dialog.name);
}

void RenameGroupAfterAsking(CProtocol* protocol, CCLItem* entry) {
    CSnacwire* engine = Engine(protocol);
    DWORD groupId = GroupIdOf(engine, entry);
    if (groupId == 0) return;
    CAddGroupDlg dialog;  // nothing preset, also when renaming
    if (dialog.Show(engine->OwnerWindow()) != 1) return;
    // The engine checks again, under its lock, that the group is still listed.
    if (CICQCLGroup* group = GroupWithId(engine, groupId)) engine->RenameGroup(group, dialog.name);
}

void DeleteGroupAfterAsking(CProtocol* protocol, CCLItem* entry) {
    CSnacwire* engine = Engine(protocol);
    DWORD groupId = GroupIdOf(engine, entry);
    if (groupId == 0) return;
    int answer = MessageBoxW(engine->OwnerWindow(), Text(IDS_DELETE_GROUP_TEXT), Text(IDS_DELETE_GROUP_CAPTION),
                             MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    if (CICQCLGroup* group = GroupWithId(engine, groupId)) engine->DeleteGroup(group);
}

}  // namespace

void DeleteContactAfterAsking(CProtocol* protocol, CCLItem* item) {
    int answer = MessageBoxW(Engine(protocol)->OwnerWindow(), Text(IDS_DELETE_CONTACT_TEXT),
                             Text(IDS_DELETE_CONTACT_CAPTION), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) Engine(protocol)->DeleteContact(Contact(item));
}

void AppendListEditHead(const CICQCLItem& item, CMenuInfo& menu) {
    if (item.inServerList)
        menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_RENAME), RenameContactAfterAsking, 0));
    else
        menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_ADD_TO_LIST), AddContactAfterAsking, 0));
    if (item.AwaitsAuthorization()) menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_ASK_AUTH), AskAuthorization, 0));
}

void AppendListEditTail(const CICQCLItem& item, CMenuInfo& menu) {
    auto privacy = [&menu](int flag, int removeText, MenuHandler remove, int addText, MenuHandler add) {
        menu.items.push_back(flag ? CMenuItemInfo(Text(removeText), remove, 0) : CMenuItemInfo(Text(addText), add, 0));
    };
    privacy(item.inVisibleList, IDS_CONTACT_VISIBLE_REMOVE, RemoveFromPrivacyList<1>, IDS_CONTACT_VISIBLE_ADD,
            AddToPrivacyList<1>);
    privacy(item.inInvisibleList, IDS_CONTACT_INVISIBLE_REMOVE, RemoveFromPrivacyList<2>, IDS_CONTACT_INVISIBLE_ADD,
            AddToPrivacyList<2>);
    privacy(item.inIgnoreList, IDS_CONTACT_IGNORE_REMOVE, RemoveFromPrivacyList<3>, IDS_CONTACT_IGNORE_ADD,
            AddToPrivacyList<3>);
    menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_DELETE), DeleteContactAfterAsking, 0));
}

void AppendGroupEditEntries(CMenuInfo& menu) {
    menu.items.push_back(CMenuItemInfo(Text(IDS_GROUP_ADD), AddGroupAfterAsking, 0));
    menu.items.push_back(CMenuItemInfo(Text(IDS_GROUP_RENAME), RenameGroupAfterAsking, 0));
    menu.items.push_back(CMenuItemInfo(Text(IDS_GROUP_DELETE), DeleteGroupAfterAsking, 0));
}

void OpenAddContactDialog(CProtocol* protocol, CCLItem* item) { AddContactAfterAsking(protocol, item); }
void OpenAddGroupDialog(CProtocol* protocol, CCLItem* item) { AddGroupAfterAsking(protocol, item); }

HWND CSnacwire::OwnerWindow() const { return m_pContext ? m_pContext->hOwnerWnd : nullptr; }
