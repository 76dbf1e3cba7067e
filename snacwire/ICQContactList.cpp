/*
 * Implements the contact-list objects and the index that finds items by identifier. An item's
 * presence getters all read fixed big-endian slices of its last presence TLVs. The list keeps
 * `m_index`, which maps a normalised identifier to (item, member) entries, beside its groups and
 * temporary items. Every change to either goes through AddToGroup, RemoveFromGroup, TakeMembers,
 * AddTemporary, RemoveTemporary or SetIdentifier, which edit both together, or is followed by
 * Reindex. Group ids and record ids share one number space, scanned by IsIdUsed and GetFreeId.
 */
#include "snacwire/ICQContactList.h"

#include <algorithm>
#include <cstdio>

#include "core/CTime.h"

#include "snacwire/CSnacwire.h"
#include "snacwire/Family13Editing.h"

namespace {

// Linear scan comparing identifiers exactly, not normalised as the index does; the first match
// wins.
template <class List>
CICQCLItem* FindById(const List& list, const CString& id) {
    for (CICQCLItem* item : list)
        if (item->id == id) return item;
    return nullptr;
}

// 24 bytes hold the 20 digits of the largest 64-bit value plus the terminating zero.
CString Decimal(size_t value) {
    char text[24];
    int length = std::snprintf(text, sizeof text, "%zu", value);
    return CString(text, length, 1252);
}

}  // namespace

CICQCLItem::CICQCLItem(CSnacwire* owner, const CString& id, const DWORD& itemId, const CTLVCol& ssiTlvs,
                       int inServerList)
    : owner(owner), id(id), itemId(itemId), inServerList(inServerList), ssiTlvs(ssiTlvs) {}

CICQCLItem::~CICQCLItem() = default;

CProtocol* CICQCLItem::GetProtocol() { return owner; }

CString CICQCLItem::GetName() {
    // A name whose UTF-8 decodes to nothing falls through to the nickname, as an absent TLV does.
    if (const CTLV* name = ssiTlvs.GetTLV(0x0131); name && name->GetDataLength() > 0) {
        CString decoded = CString::ImportUTF8(name->GetData(), name->GetDataLength());
        if (decoded.GetLength() > 0) return decoded;
    }
    CString nick;
    if (owner) {
        // `fullInfo` changes under the contact list's lock, so the nickname is copied while
        // holding it; an item with no owner has no lock to take.
        ContactListGuard guard(owner->GetContactList());
        nick = fullInfo.nick;
    } else {
        nick = fullInfo.nick;
    }
    if (nick.GetLength() > 0) return nick;
    return id;
}

void CICQCLItem::SendText(CString text) {
    if (owner) owner->SendMessageW(id, text);
}

// Returns 1 when this item sorts before `other`. The checks run in this order: an unignored item
// before an ignored one, then online before offline, then names compared lower-cased. For example,
// this unignored and online against `other` unignored and offline gives 1 at the second check.
int CICQCLItem::IsLess(CCLItem* other) {
    // Only the engine's own items take part in its lists.
    CICQCLItem* that = static_cast<CICQCLItem*>(other);
    if (that->inIgnoreList && !inIgnoreList) return 1;
    if (online && !that->online) return 1;
    if (inIgnoreList && !that->inIgnoreList) return 0;
    if (that->online && !online) return 0;
    return GetName().ToLower() < that->GetName().ToLower() ? 1 : 0;
}

namespace {

// `size` big-endian bytes at `offset` of presence TLV `type`, or 0.
DWORD PresenceNumber(const CTLVCol& tlvs, WORD type, size_t offset, size_t size) {
    // An absent TLV, or one too short for the requested slice, yields 0 rather than a partial
    // read.
    const CTLV* tlv = tlvs.GetTLV(type);
    if (!tlv || tlv->GetDataLength() < offset + size) return 0;
    DWORD value = 0;
    // Big-endian: bytes 0x01 0x02 with size 2 give 0x0102.
    for (size_t i = 0; i < size; ++i) value = value << 8 | tlv->GetData()[offset + i];
    return value;
}

CString Dotted(DWORD address) {
    char text[16];
    int length = std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                               (address >> 8) & 0xFF, address & 0xFF);
    return CString(text, length, 1252);
}

}  // namespace

WORD CICQCLItem::UserClass() const { return static_cast<WORD>(PresenceNumber(presenceTlvs, 0x0001, 0, 2)); }

CString CICQCLItem::OnlineSince() const {
    // Tested first so that a missing TLV gives empty text rather than the date of time 0.
    if (!presenceTlvs.GetTLV(0x0003)) return CString();
    return CTime(PresenceNumber(presenceTlvs, 0x0003, 0, 4)).GetDateString();
}

DWORD CICQCLItem::SessionLength() const { return PresenceNumber(presenceTlvs, 0x000F, 0, 4); }

CString CICQCLItem::ExternalAddress() const {
    return presenceTlvs.GetTLV(0x000A) ? Dotted(PresenceNumber(presenceTlvs, 0x000A, 0, 4)) : CString();
}

CString CICQCLItem::InternalAddress() const {
    return presenceTlvs.GetTLV(0x000C) ? Dotted(PresenceNumber(presenceTlvs, 0x000C, 0, 4)) : CString();
}

// TLV 0x000C packs the internal address (bytes 0–3), then the port at 4, the connection type at 8,
// the protocol version at 9 and three stamps at 23, 27 and 31; each getter yields 0 when the TLV
// ends before its field.
DWORD CICQCLItem::DirectPort() const { return PresenceNumber(presenceTlvs, 0x000C, 4, 4); }
BYTE CICQCLItem::DirectConnectionType() const { return static_cast<BYTE>(PresenceNumber(presenceTlvs, 0x000C, 8, 1)); }
WORD CICQCLItem::DirectProtocolVersion() const {
    return static_cast<WORD>(PresenceNumber(presenceTlvs, 0x000C, 9, 2));
}
DWORD CICQCLItem::InfoStamp() const { return PresenceNumber(presenceTlvs, 0x000C, 23, 4); }
DWORD CICQCLItem::ExtendedInfoStamp() const { return PresenceNumber(presenceTlvs, 0x000C, 27, 4); }
DWORD CICQCLItem::ExtendedStatusStamp() const { return PresenceNumber(presenceTlvs, 0x000C, 31, 4); }

CICQCLGroup::CICQCLGroup(CSnacwire* owner, const CString& name, WORD groupId, const CTLVCol& ssiTlvs)
    : CCLGroup(name), owner(owner), groupId(groupId), ssiTlvs(ssiTlvs) {}

CICQCLGroup::~CICQCLGroup() = default;

CString CICQCLGroup::Caption() const {
    // Online members counted through IsOnline; size() counts all members, so 2 of 5 in "Friends"
    // gives " Friends - 2/5  ".
    size_t onlineCount = 0;
    for (CCLItem* item : *this)
        if (item->IsOnline()) ++onlineCount;
    return CString(u" ") + m_name + CString(u" - ") + Decimal(onlineCount) + CString(u"/") + Decimal(size()) +
           CString(u"  ");
}

CICQContactList::~CICQContactList() {
    // Temporary items belong to no group, so DeleteServerList leaves them and they are deleted
    // here.
    DeleteServerList();
    for (CCLItem* item : m_tempItems) delete item;
}

std::vector<CICQCLItem*> CICQContactList::FindAll(const CString& id) const {
    std::vector<CICQCLItem*> found;
    auto entries = m_index.find(NormalisedIdentifier(id));
    if (entries == m_index.end()) return found;
    size_t members = 0;
    for (const Entry& entry : entries->second)
        if (entry.member) ++members;
    // Several member entries can name the same item when it sits twice in one group, hence the
    // duplicate check.
    if (members > 1) {
        // The same person in several groups: list order decides (rare, and
        // bounded by the groups that hold them).
        for (CCLGroup* group : *this)
            for (CCLItem* item : *group)
                for (const Entry& entry : entries->second)
                    if (entry.member && entry.item == item &&
                        std::find(found.begin(), found.end(), entry.item) == found.end())
                        found.push_back(entry.item);
    } else {
        // With at most one member entry, index order already is group order.
        for (const Entry& entry : entries->second)
            if (entry.member) found.push_back(entry.item);
    }
    // Temporary items in the order they came; detail-only ones last.
    for (bool detailOnly : {false, true})
        for (const Entry& entry : entries->second)
            if (!entry.member && entry.item->detailOnly == detailOnly) found.push_back(entry.item);
    return found;
}

CICQCLItem* CICQContactList::FindItem(const CString& id, bool detailOnly) const {
    auto entries = m_index.find(NormalisedIdentifier(id));
    if (entries == m_index.end()) return nullptr;
    // A single entry is answered without building FindAll's vector; with `detailOnly` false, a
    // lone detail-only item yields null.
    if (entries->second.size() == 1) {
        CICQCLItem* only = entries->second.front().item;
        return !only->detailOnly || detailOnly ? only : nullptr;
    }
    for (CICQCLItem* item : FindAll(id))
        if (!item->detailOnly || detailOnly) return item;
    return nullptr;
}

bool CICQContactList::IsGroupMember(CICQCLItem* item) const {
    if (!item) return false;
    auto entries = m_index.find(NormalisedIdentifier(item->id));
    if (entries == m_index.end()) return false;
    for (const Entry& entry : entries->second)
        if (entry.item == item && entry.member) return true;
    return false;
}

void CICQContactList::Insert(Index& index, CICQCLItem* item, bool member) {
    // Appends without checking for duplicates: an item held twice by groups gets two member
    // entries, which Erase removes one at a time.
    index[NormalisedIdentifier(item->id)].push_back({item, member});
}

void CICQContactList::Erase(CICQCLItem* item, bool member) {
    auto entries = m_index.find(NormalisedIdentifier(item->id));
    // Removes just one matching entry, and drops a key left empty so that key counts stay
    // comparable in IndexMatchesLists.
    if (entries == m_index.end()) return;
    std::vector<Entry>& list = entries->second;
    for (auto at = list.begin(); at != list.end(); ++at)
        if (at->item == item && at->member == member) {
            list.erase(at);
            break;
        }
    if (list.empty()) m_index.erase(entries);
}

void CICQContactList::AddToGroup(CICQCLGroup* group, CICQCLItem* item) {
    group->push_back(item);
    Insert(m_index, item, true);
}

void CICQContactList::RemoveFromGroup(CICQCLGroup* group, CICQCLItem* item) {
    size_t before = group->size();
    // std::list::remove takes every copy of the item, so one index entry is erased per copy
    // removed: size 5 before and 3 after gives two erasures.
    group->remove(item);
    for (size_t taken = before - group->size(); taken > 0; --taken) Erase(item, true);
}

std::vector<CICQCLItem*> CICQContactList::TakeMembers(CICQCLGroup* group) {
    std::vector<CICQCLItem*> members;
    // The members are copied out before clear; none is deleted, and the caller receives the
    // pointers.
    for (CCLItem* item : *group) members.push_back(static_cast<CICQCLItem*>(item));
    group->clear();
    for (CICQCLItem* item : members) Erase(item, true);
    return members;
}

void CICQContactList::AddTemporary(CICQCLItem* item) {
    m_tempItems.push_back(item);
    Insert(m_index, item, false);
}

bool CICQContactList::RemoveTemporary(CICQCLItem* item) {
    auto at = std::find(m_tempItems.begin(), m_tempItems.end(), item);
    if (at == m_tempItems.end()) return false;
    m_tempItems.erase(at);
    Erase(item, false);
    return true;
}

void CICQContactList::SetIdentifier(CICQCLItem* item, const CString& id) {
    // An unchanged identifier returns at once, leaving the entries as they are.
    if (item->id == id) return;
    // Re-filed under the new key for each place the item holds.
    std::vector<bool> places;
    // Collected under the old key before `id` changes, because Erase finds entries through
    // `item->id`; one flag per entry, so duplicate places are re-filed too.
    if (auto entries = m_index.find(NormalisedIdentifier(item->id)); entries != m_index.end())
        for (const Entry& entry : entries->second)
            if (entry.item == item) places.push_back(entry.member);
    for (bool member : places) Erase(item, member);
    item->id = id;
    for (bool member : places) Insert(m_index, item, member);
}

CICQContactList::Index CICQContactList::BuildIndex() const {
    Index index;
    for (CCLGroup* group : *this)
        for (CCLItem* item : *group) Insert(index, static_cast<CICQCLItem*>(item), true);
    for (CCLItem* item : m_tempItems) Insert(index, static_cast<CICQCLItem*>(item), false);
    return index;
}

void CICQContactList::Reindex() { m_index = BuildIndex(); }

bool CICQContactList::IndexMatchesLists() const {
    Index fresh = BuildIndex();
    if (fresh.size() != m_index.size()) return false;
    // Compares, key by key, how often each (item, member) pair occurs, so order within a key does
    // not matter but a missing duplicate does.
    for (const auto& [key, entries] : fresh) {
        auto kept = m_index.find(key);
        if (kept == m_index.end() || kept->second.size() != entries.size()) return false;
        for (const Entry& entry : entries)
            if (std::count_if(kept->second.begin(), kept->second.end(), [&](const Entry& other) {
                    return other.item == entry.item && other.member == entry.member;
                }) != std::count_if(entries.begin(), entries.end(), [&](const Entry& other) {
                    return other.item == entry.item && other.member == entry.member;
                }))
                return false;
    }
    return true;
}

CICQCLItem* CICQContactList::FindInVisibleList(CString id) const { return FindById(visibleList, id); }
CICQCLItem* CICQContactList::FindInInvisibleList(CString id) const { return FindById(invisibleList, id); }
CICQCLItem* CICQContactList::FindInIgnoreList(CString id) const { return FindById(ignoreList, id); }

bool CICQContactList::IsIdUsed(WORD id) const {
    for (CCLGroup* group : *this) {
        if (static_cast<CICQCLGroup*>(group)->groupId == id) return true;
        for (CCLItem* item : *group)
            if (static_cast<CICQCLItem*>(item)->itemId == id) return true;
    }
    // The privacy records and other items draw from the same id space as groups and contacts.
    for (const auto* list : {&visibleList, &invisibleList, &ignoreList, &otherItems})
        for (CICQCLItem* record : *list)
            if (record->itemId == id) return true;
    return privacyItem && privacyItem->itemId == id;
}

WORD CICQContactList::GetFreeId() const {
    // A DWORD counter lets 0xFFFF be tried without a WORD wrapping back to 0; id 0 is never handed
    // out and also marks "none free".
    for (DWORD id = 1; id <= 0xFFFF; ++id)
        if (!IsIdUsed(static_cast<WORD>(id))) return static_cast<WORD>(id);
    return 0;  // every id is taken
}

void CICQContactList::DeleteServerList() {
    for (CCLGroup* group : *this) {
        for (CCLItem* item : *group) delete item;
        delete group;
    }
    clear();
    for (auto* list : {&visibleList, &invisibleList, &ignoreList, &otherItems}) {
        for (CICQCLItem* record : *list) delete record;
        list->clear();
    }
    delete privacyItem;
    privacyItem = nullptr;
    // Rebuilt so the index drops the freed members; temporary items stay indexed.
    Reindex();
}
