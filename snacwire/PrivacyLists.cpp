// The visible, invisible and ignore lists, and the privacy-settings record
// that says which of them the server applies.
#include <algorithm>

#include "snacwire/CSnacwire.h"
#include "snacwire/Family13Editing.h"

namespace {

// Ties each privacy list to three things: its server record target, a member pointer to the
// contact list's records of that list, and a member pointer to the contact flag that mirrors
// membership. With these, one code path serves all three lists.
struct PrivacyList {
    SsiTarget target;
    std::list<CICQCLItem*> CICQContactList::*records;
    int CICQCLItem::*flag;
};

const PrivacyList kLists[] = {
    {SsiTarget::Visible, &CICQContactList::visibleList, &CICQCLItem::inVisibleList},
    {SsiTarget::Invisible, &CICQContactList::invisibleList, &CICQCLItem::inInvisibleList},
    {SsiTarget::Ignore, &CICQContactList::ignoreList, &CICQCLItem::inIgnoreList},
};

// Takes the 1-based list number the public wrappers pass: 1 visible, 2 invisible, 3 ignore. For
// example, target 2 reads kLists[1], the invisible entry. Callers must pass 1, 2 or 3.
const PrivacyList& ListOf(int target) { return kLists[target - 1]; }

}  // namespace

int CSnacwire::AddContactToVisibleList(CString id) { return AddPrivacyRecord(id, 1); }
int CSnacwire::AddContactToInvisibleList(CString id) { return AddPrivacyRecord(id, 2); }
int CSnacwire::AddContactToIgnoreList(CString id) { return AddPrivacyRecord(id, 3); }
int CSnacwire::DeleteContactFromVisibleList(CICQCLItem* entry) { return DeletePrivacyRecord(entry, 1); }
int CSnacwire::DeleteContactFromInvisibleList(CICQCLItem* entry) { return DeletePrivacyRecord(entry, 2); }
int CSnacwire::DeleteContactFromIgnoreList(CICQCLItem* entry) { return DeletePrivacyRecord(entry, 3); }

int CSnacwire::AddPrivacyRecord(CString id, int target) {
    // An id with nothing but spaces is swapped for an empty one before normalising, so the next
    // line refuses it.
    id = NormalisedIdentifier(id.Remove(u' ').GetLength() ? id : CString());
    if (id.GetLength() == 0) return 0;  // the server would be asked to list nobody
    EngineGuard guard(m_lock);
    // Only a session in state 2 sends edits; otherwise the call returns 0 and nothing is queued.
    if (m_sessionState != 2) return 0;
    const PrivacyList& list = ListOf(target);
    {
        ContactListGuard listGuard(m_contactList);
        // Duplicates are found by normalised id while the list guard is held. The guard ends with
        // this block, before FreeItemId and SendEdit take their own locks.
        for (CICQCLItem* record : m_contactList.*list.records)
            if (record->id == id) return 0;  // already there
    }
    // A result of 0 means every id from 1 to 0x7FFF is used or reserved by a pending add.
    WORD itemId = FreeItemId();
    if (itemId == 0) return 0;
    Trace(u"Send CLI_SSIxADD\n");
    // The list is not changed here. SendEdit keeps the record as pending, and ApplyPrivacyAdd
    // files it only when the server acknowledges the add. The group id is 0.
    return SendEdit(new CSSIAddInfo(NewRequestId(), id, 0, itemId, CTLVCol(), list.target));
}

int CSnacwire::DeletePrivacyRecord(CICQCLItem* entry, int target) {
    if (!entry) return 0;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    const PrivacyList& list = ListOf(target);
    ContactListGuard listGuard(m_contactList);
    auto& records = m_contactList.*list.records;
    // The entry is matched by address within this list only. A stale pointer, or one from another
    // list, returns 0 before any of its fields is read.
    auto found = std::find(records.begin(), records.end(), entry);
    if (found == records.end()) return 0;  // not a record of this list (any more)
    // Unlike an add, the delete is sent directly rather than through SendEdit, so no pending
    // record waits for its acknowledgement.
    CCLI_SSIxDELETE remove(0, NewRequestId(), entry->id, 0, static_cast<WORD>(entry->itemId), SsiTypeOf(list.target),
                           entry->ssiTlvs);
    if (!Send(remove)) return 0;
    // Applied at once; should the server keep the record, the next sign-in
    // shows it again.
    CString id = entry->id;
    records.erase(found);
    delete entry;
    if (CICQCLItem* contact = GetCLItem(id)) {
        contact->*list.flag = 0;
        Post(kEventContactUpdate, contact);
        Post(kEventMenuChanged);
    }
    ReloadPrivacyPage();
    return 1;
}

void CSnacwire::ApplyPrivacyAdd(CSSIEditInfo& record) {
    const PrivacyList& list = ListOf(static_cast<int>(record.target));
    auto& records = m_contactList.*list.records;
    // Records are matched by item id, not name, so an add already filed by an earlier
    // acknowledgement or push is not filed twice.
    for (CICQCLItem* existing : records)
        if (existing->itemId == record.itemId) return;
    // The new record is owned by the list. A contact with the same id gets its flag set to 1.
    records.push_back(new CICQCLItem(this, record.name, record.itemId, record.tlvs, 1));
    if (CICQCLItem* contact = GetCLItem(record.name)) {
        contact->*list.flag = 1;
        Post(kEventContactUpdate, contact);
        Post(kEventMenuChanged);
    }
    ReloadPrivacyPage();
}

void CSnacwire::SetPrivacyPage(HWND page) {
    EngineGuard guard(m_lock);
    m_privacyPage = page;
}

void CSnacwire::ReloadPrivacyPage() {
    // Posted, never sent: the page's thread may be waiting for this lock.
    EngineGuard guard(m_lock);
    // m_privacyPage is set by SetPrivacyPage; while it is null, no page is open and nothing is
    // posted.
    if (m_privacyPage) PostMessageW(m_privacyPage, kPrivacyPageReload, 0, 0);
}

bool CSnacwire::IsIgnored(const CString& id) const {
    EngineGuard guard(m_lock);
    ContactListGuard listGuard(m_contactList);
    // The id is normalised first, so differently written forms of the same id find the same ignore
    // record.
    return m_contactList.FindInIgnoreList(NormalisedIdentifier(id)) != nullptr;
}

// ---------------------------------------------------------------- visibility

void CSnacwire::WriteVisibility(bool always) {
    // Nothing is written while signed out, or while m_visibility is 0.
    if (m_sessionState != 2 || m_visibility == 0) return;
    ContactListGuard listGuard(m_contactList);
    CICQCLItem* record = m_contactList.privacyItem;
    if (record) {
        const CTLV* current = record->ssiTlvs.GetTLV(0x00CA);
        const CTLV* mask = record->ssiTlvs.GetTLV(0x00CB);
        // The stored record counts as current when TLV 0x00CA holds exactly one byte equal to
        // m_visibility and a 0x00CB mask exists. Passing always sends it anyway.
        bool same = current && current->GetDataLength() == 1 && current->GetData()[0] == m_visibility && mask;
        if (same && !always) return;
    }
    const BYTE all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    bool adding = record == nullptr;
    if (adding) {
        WORD itemId = FreeItemId();
        if (itemId == 0) return;
        // The new record is stored in the list at once, before any answer, so a later call finds
        // it and sends an update instead of a second add.
        record = new CICQCLItem(this, CString(), itemId, CTLVCol(), 1);
        m_contactList.privacyItem = record;
    }
    bool hasValue = false, hasMask = false;
    // Existing TLVs are rewritten in place and missing ones appended, so the record's other TLVs
    // keep their values.
    for (CTLV& tlv : record->ssiTlvs) {
        if (tlv.GetType() == 0x00CA) {
            tlv.Load(0x00CA, 1, &m_visibility);
            hasValue = true;
        } else if (tlv.GetType() == 0x00CB) {
            tlv.Load(0x00CB, 4, all);
            hasMask = true;
        }
    }
    if (!hasValue) record->ssiTlvs.push_back(CTLV(0x00CA, m_visibility));
    if (!hasMask) record->ssiTlvs.push_back(CTLV(0x00CB, static_cast<WORD>(4), all));
    Trace(adding ? u"Add visibility status item\n" : u"Change visibility status item\n");
    // Subtype 0x0008 adds the record and 0x0009 updates it, the same mapping SendEdit uses. The
    // result of Send is not checked.
    CCLI_SSIxRECORD packet(adding ? 0x0008 : 0x0009, 0, NewRequestId(), CString(), 0,
                           static_cast<WORD>(record->itemId), kSsiPrivacy, record->ssiTlvs);
    Send(packet);
}
