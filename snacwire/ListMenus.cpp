// The entries of a contact's menu that edit the server-stored list, ask for
// authorization and keep the privacy lists. The entries that open the
// add-contact, rename and privacy dialogs join them with those dialogs.
#include "core/CLocalizationManager.h"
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

}  // namespace

void DeleteContactAfterAsking(CProtocol* protocol, CCLItem* item) {
    int answer = MessageBoxW(Engine(protocol)->OwnerWindow(), Text(IDS_DELETE_CONTACT_TEXT),
                             Text(IDS_DELETE_CONTACT_CAPTION), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) Engine(protocol)->DeleteContact(Contact(item));
}

void AppendListEditEntries(const CICQCLItem& item, CMenuInfo& menu) {
    if (item.AwaitsAuthorization()) menu.items.push_back(CMenuItemInfo(Text(IDS_CONTACT_ASK_AUTH), AskAuthorization, 0));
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

HWND CSnacwire::OwnerWindow() const { return m_pContext ? m_pContext->hOwnerWnd : nullptr; }
