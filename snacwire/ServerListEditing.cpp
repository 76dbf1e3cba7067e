// Editing the server-stored list: the user's edits, the server's
// acknowledgements, the changes other clients of the account make, and the
// removal of contacts and groups the program may still be showing.
//
// An edit changes nothing locally until the server acknowledges it; records
// are found by their group and item ids, never by name (one person may be in
// two groups, two groups may share a name).
#include <algorithm>
#include <memory>

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family03Buddy.h"
#include "snacwire/Family13Editing.h"

namespace {

// Packets larger than the usual 1024-byte buffer (a big group's member
// list) are sent up to this size; servers take SNACs of this length.
constexpr unsigned int kLargestEdit = 8192;

// A linear search by server group id that treats every group of the list as a CICQCLGroup; it
// returns null when no group has that id.
CICQCLGroup* GroupById(const CICQContactList& list, DWORD groupId) {
    for (CCLGroup* group : list)
        if (static_cast<CICQCLGroup*>(group)->groupId == groupId) return static_cast<CICQCLGroup*>(group);
    return nullptr;
}

// Searches only the group with that id, so one person listed in two groups is told apart by the
// group id and item id together.
CICQCLItem* ContactByIds(const CICQContactList& list, DWORD groupId, DWORD itemId) {
    CICQCLGroup* group = GroupById(list, groupId);
    if (!group) return nullptr;
    for (CCLItem* item : *group)
        if (static_cast<CICQCLItem*>(item)->itemId == itemId) return static_cast<CICQCLItem*>(item);
    return nullptr;
}

// Replaces the first TLV of this type or appends a new one. For example, a rename rewrites 0x0131
// while every other TLV of the record stays as it was.
void SetTlv(CTLVCol& tlvs, WORD type, const BYTE* data, WORD length) {
    for (CTLV& tlv : tlvs)
        if (tlv.GetType() == type) {
            tlv.Load(type, length, data);
            return;
        }
    tlvs.push_back(CTLV(type, length, data));
}

// Reads TLV 0x00C8 as big-endian 16-bit item ids. For example, bytes 00 05 01 02 give 5 and
// 0x0102. The test i + 1 < length drops an odd trailing byte, and a missing TLV gives an empty
// vector.
std::vector<WORD> Members(const CTLVCol& tlvs) {
    std::vector<WORD> ids;
    if (const CTLV* members = tlvs.GetTLV(0x00C8))
        for (WORD i = 0; i + 1 < members->GetDataLength(); i += 2)
            ids.push_back(static_cast<WORD>(members->GetData()[i] << 8 | members->GetData()[i + 1]));
    return ids;
}

// Writes the ids back high byte first, replacing the whole 0x00C8 TLV. An empty vector leaves a
// zero-length TLV rather than removing it.
void SetMembers(CTLVCol& tlvs, const std::vector<WORD>& ids) {
    std::vector<BYTE> bytes;
    for (WORD id : ids) {
        bytes.push_back(static_cast<BYTE>(id >> 8));  // high byte first
        bytes.push_back(static_cast<BYTE>(id));
    }
    SetTlv(tlvs, 0x00C8, bytes.data(), static_cast<WORD>(bytes.size()));
}

std::vector<BYTE> Utf8Bytes(const CString& text) {
    // The first call only measures the text. The buffer gets at least one byte, and a written
    // count of zero or less leaves the result empty.
    int needed = CString::EncodeUTF8(text, nullptr, 0);
    std::vector<BYTE> bytes(static_cast<size_t>(needed > 0 ? needed : 1));
    int written = CString::EncodeUTF8(text, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(static_cast<size_t>(written > 0 ? written : 0));
    return bytes;
}

CString Text(int id) { return CLocalizationManager::GetString(id); }

// Only spaces are stripped, so a name made of spaces alone counts as blank.
bool Blank(const CString& text) { return text.Remove(u' ').GetLength() == 0; }

}  // namespace

// ---------------------------------------------------------------- sending

WORD CSnacwire::FreeItemId() const {
    EngineGuard guard(m_lock);
    ContactListGuard listGuard(m_contactList);
    // Ids already promised to adds still waiting for acknowledgement count as taken. A pending
    // group add reserves its group id; any other pending add reserves its item id.
    auto reserved = [this](WORD id) {
        for (CSequenceInfo* pending : m_pending)
            if (auto* edit = dynamic_cast<CSSIEditInfo*>(pending); edit && edit->kind == kSeqSsiAdd)
                if ((edit->target == SsiTarget::Group ? edit->groupId : edit->itemId) == id) return true;
        return false;
    };
    // Contacts, groups and privacy records all draw from this one pool, and the lowest free id
    // wins. For example, with 1 and 2 in the list and a pending add holding 3, the result is 4.
    // When all 0x7FFF ids are taken, the result is 0.
    for (DWORD id = 1; id <= 0x7FFF; ++id)
        if (!m_contactList.IsIdUsed(static_cast<WORD>(id)) && !reserved(static_cast<WORD>(id)))
            return static_cast<WORD>(id);
    return 0;
}

bool CSnacwire::SendEdit(CSSIEditInfo* record) {
    // SendEdit owns the record from here on, whatever the outcome. An oversized packet returns
    // false, and unique_ptr frees the record.
    std::unique_ptr<CSSIEditInfo> owned(record);
    EngineGuard guard(m_lock);
    WORD subtype = record->kind == kSeqSsiAdd ? 0x0008 : record->kind == kSeqSsiUpdate ? 0x0009 : 0x000A;
    CCLI_SSIxRECORD packet(subtype, 0, record->requestId, record->name, record->groupId, record->itemId,
                           SsiTypeOf(record->target), record->tlvs);
    if (packet.Size() > kLargestEdit) return false;
    // The record is queued before sending and taken back off and freed if Send fails, so only
    // edits actually sent wait in m_pending for an acknowledgement.
    m_pending.push_back(owned.release());
    // The send buffer is at least 1024 bytes, or the packet's size when larger. For example, a
    // 3000-byte member list gets a 3000-byte buffer.
    if (Send(packet, std::max(1024u, packet.Size()))) return true;
    m_pending.pop_back();
    delete record;
    return false;
}

void CSnacwire::SendEditBracket(bool begin) {
    Trace(begin ? u"Send CLI_SSI_EDIT_BEGIN\n" : u"Send CLI_SSI_EDIT_END\n");
    // Bracket packets are not kept as pending. Each begin needs exactly one end: either the
    // bracketed record's acknowledgement sends it, or the caller sends it when its own send fails.
    SendPlainSnac(0x0013, begin ? 0x0011 : 0x0012, NewRequestId());
}

bool CSnacwire::SendGroupUpdate(CICQCLGroup* group) {
    Trace(u"Send CLI_SSIxUPDATE for group\n");
    CCLI_SSIxUPDATE update(0, NewRequestId(), group->GetName(), static_cast<WORD>(group->groupId), 0, kSsiGroup,
                           group->ssiTlvs);
    // The update is sent directly with no pending record. On failure, m_groupUpdateRefused is set,
    // and SSIAckReceive turns it into the invalid-edit warning right after ApplyEdit returns.
    if (update.Size() <= kLargestEdit && Send(update, std::max(1024u, update.Size()))) return true;
    // The server's member list would lack the change the user sees: the
    // acknowledgement's handler says so, once the list is let go of.
    m_groupUpdateRefused = true;
    return false;
}

size_t CSnacwire::PendingEdits() const {
    EngineGuard guard(m_lock);
    // Counts only edit records; other sequence records in m_pending are left out.
    return static_cast<size_t>(std::count_if(m_pending.begin(), m_pending.end(),
                                             [](CSequenceInfo* p) { return dynamic_cast<CSSIEditInfo*>(p); }));
}

// ---------------------------------------------------------------- the user's edits

int CSnacwire::AddContact(CString id, CString groupName, CString nick, int awaitingAuthorization) {
    id = NormalisedIdentifier(id.Remove(u' ').GetLength() ? id : CString());
    if (id.GetLength() == 0) return 0;  // the server would be asked to add nobody
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    WORD groupId = 0;
    {
        ContactListGuard listGuard(m_contactList);
        // Groups are matched by name, and the first group with that name is used.
        for (CCLGroup* group : m_contactList)
            if (group->GetName() == groupName) {
                groupId = static_cast<WORD>(static_cast<CICQCLGroup*>(group)->groupId);
                break;
            }
    }
    if (groupId == 0) return 0;
    WORD itemId = FreeItemId();
    if (itemId == 0) return 0;
    CTLVCol tlvs;
    std::vector<BYTE> name = Utf8Bytes(nick);
    tlvs.push_back(CTLV(0x0131, static_cast<WORD>(name.size()), name.data()));
    // An empty 0x0066 TLV marks the contact as awaiting authorization. CompleteContactAdd later
    // reads it to add the id to the buddy list as well.
    if (awaitingAuthorization) tlvs.push_back(CTLV(0x0066, static_cast<WORD>(0), nullptr));
    SendEditBracket(true);
    Trace(u"Send CLI_SSIxADD\n");
    auto* record = new CSSIAddInfo(NewRequestId(), id, groupId, itemId, tlvs, SsiTarget::Contact);
    // The add is flagged as bracketed, so its acknowledgement sends the closing bracket. If
    // SendEdit fails, the closing bracket is sent on the next lines instead.
    record->bracketed = true;
    if (SendEdit(record)) return 1;
    SendEditBracket(false);
    return 0;
}

int CSnacwire::RenameContact(CICQCLItem* item, CString nick) {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2 || !item) return 0;
    // An item that is in no group of the server list gets 0.
    CICQCLGroup* group = GetCLGroup(item);
    if (!group) return 0;  // only contacts of the server list have a name there
    // The item's own TLVs are copied, so the shown name stays unchanged until the
    // acknowledgement's ApplyEdit replaces them.
    CTLVCol tlvs = item->ssiTlvs;
    std::vector<BYTE> name = Utf8Bytes(nick);
    SetTlv(tlvs, 0x0131, name.data(), static_cast<WORD>(name.size()));
    return SendEdit(new CSSIUpdateInfo(NewRequestId(), item->id, static_cast<WORD>(group->groupId),
                                       static_cast<WORD>(item->itemId), tlvs, SsiTarget::Contact));
}

int CSnacwire::DeleteContact(CICQCLItem* item) {
    if (!item) return 0;
    EngineGuard guard(m_lock);
    {
        // Found by address first: a pointer the program kept too long is
        // never read.
        ContactListGuard listGuard(m_contactList);
        auto temporary = std::find(m_contactList.m_tempItems.begin(), m_contactList.m_tempItems.end(), item);
        // A temporary contact that is neither on the server list nor detail-only needs no packet.
        // Any other item falls through to a server delete.
        if (temporary != m_contactList.m_tempItems.end() && !item->inServerList && !item->detailOnly) {
            // Nothing on the server: taken out at once, freed once the program lets go.
            m_contactList.RemoveTemporary(item);
            RemoveContactLater(item);
            return 1;
        }
    }
    if (m_sessionState != 2) return 0;
    CICQCLGroup* group = GetCLGroup(item);
    if (!group) return 0;
    // The item stays in its group until the acknowledgement. ApplyEdit then strips its id from the
    // group's member list, removes it and sends the group update.
    return SendEdit(new CSSIDeleteInfo(NewRequestId(), item->id, static_cast<WORD>(group->groupId),
                                       static_cast<WORD>(item->itemId), item->ssiTlvs, SsiTarget::Contact));
}

int CSnacwire::MoveContact(CICQCLItem* item, CICQCLGroup* to) {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2 || !item || !to) return 0;
    CICQCLGroup* from = GetCLGroup(item);
    if (!from || from == to) return 0;
    {
        ContactListGuard listGuard(m_contactList);
        if (std::find(m_contactList.begin(), m_contactList.end(), to) == m_contactList.end()) return 0;
    }
    // A record cannot change its group: the server takes a delete and an
    // add under a new item id, inside one bracket.
    WORD itemId = FreeItemId();
    if (itemId == 0) return 0;
    SendEditBracket(true);
    auto* removal = new CSSIDeleteInfo(NewRequestId(), item->id, static_cast<WORD>(from->groupId),
                                       static_cast<WORD>(item->itemId), item->ssiTlvs, SsiTarget::Contact);
    // With moving set, the delete's acknowledgement only removes the old id from the old group's
    // member list. The item itself stays where it is for the add to take.
    removal->moving = true;
    auto* addition = new CSSIAddInfo(NewRequestId(), item->id, static_cast<WORD>(to->groupId), itemId, item->ssiTlvs,
                                     SsiTarget::Contact);
    addition->bracketed = true;
    // Recording the old ids lets CompleteContactAdd move the same item object, and lets
    // SSIAckReceive remove it if the add fails.
    addition->movedFromGroup = static_cast<WORD>(from->groupId);
    addition->movedFromItem = static_cast<WORD>(item->itemId);
    if (SendEdit(removal) && SendEdit(addition)) return 1;
    // The bracket is closed here whenever either send fails.
    SendEditBracket(false);
    return 0;
}

int CSnacwire::AddGroup(CString name) {
    if (Blank(name)) return 0;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    // The group id comes from the same pool as item ids. The record below has item id 0.
    WORD groupId = FreeItemId();
    if (groupId == 0) return 0;
    Trace(u"Send CLI_SSIxADD\n");
    return SendEdit(new CSSIAddInfo(NewRequestId(), name, groupId, 0, CTLVCol(), SsiTarget::Group));
}

int CSnacwire::RenameGroup(CICQCLGroup* group, CString name) {
    if (!group || Blank(name)) return 0;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    {
        // A group removed while the user typed is not read.
        ContactListGuard listGuard(m_contactList);
        // The group must still be in the list; a group already removed is never read.
        if (std::find(m_contactList.begin(), m_contactList.end(), group) == m_contactList.end()) return 0;
    }
    // The group's current TLVs, including its member list, go with the new name.
    return SendEdit(new CSSIUpdateInfo(NewRequestId(), name, static_cast<WORD>(group->groupId), 0, group->ssiTlvs,
                                       SsiTarget::Group));
}

int CSnacwire::DeleteGroup(CICQCLGroup* group) {
    if (!group) return 0;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    std::vector<CICQCLItem*> members;
    {
        ContactListGuard listGuard(m_contactList);
        if (std::find(m_contactList.begin(), m_contactList.end(), group) == m_contactList.end()) return 0;
        // The members are copied under the list guard. The deletes below use this copy, so later
        // list changes do not affect them.
        for (CCLItem* item : *group) members.push_back(static_cast<CICQCLItem*>(item));
    }
    // Its contacts go first, so that none is left on the server without a group.
    if (!members.empty()) SendEditBracket(true);
    // The members' deletes are not bracketed, and their results are not checked. Only the group's
    // record carries the bracket flag, so its acknowledgement ends the bracket.
    for (CICQCLItem* item : members)
        SendEdit(new CSSIDeleteInfo(NewRequestId(), item->id, static_cast<WORD>(group->groupId),
                                    static_cast<WORD>(item->itemId), item->ssiTlvs, SsiTarget::Contact));
    auto* record = new CSSIDeleteInfo(NewRequestId(), group->GetName(), static_cast<WORD>(group->groupId), 0,
                                      group->ssiTlvs, SsiTarget::Group);
    record->bracketed = !members.empty();
    if (SendEdit(record)) return 1;
    // Without members no bracket was opened; with members, it is closed here when the group's
    // delete cannot be sent.
    if (!members.empty()) SendEditBracket(false);
    return 0;
}

// ---------------------------------------------------------------- acknowledgements

void CSnacwire::SSIAckReceive(unsigned long requestId, unsigned short result) {
    EngineGuard guard(m_lock);
    // Only edit records match, by request id. An acknowledgement with an unknown or already
    // handled id is ignored.
    auto found = std::find_if(m_pending.begin(), m_pending.end(), [requestId](CSequenceInfo* p) {
        return p->requestId == requestId && dynamic_cast<CSSIEditInfo*>(p);
    });
    if (found == m_pending.end()) return;
    // The record leaves m_pending and is freed when this method returns.
    std::unique_ptr<CSSIEditInfo> record(static_cast<CSSIEditInfo*>(*found));
    m_pending.erase(found);
    bool closeBracket = record->bracketed;
    int warningCaption = 0, warningText = 0;
    switch (result) {
    case kSsiOk:
        ApplyEdit(*record);
        // The flag was set by SendGroupUpdate inside the ApplyEdit call just above.
        if (m_groupUpdateRefused) {
            m_groupUpdateRefused = false;
            warningCaption = IDS_SSI_INVALID_CAPTION;
            warningText = IDS_SSI_INVALID_TEXT;
        }
        break;
    case kSsiExists:
        warningCaption = IDS_SSI_EXISTS_CAPTION;
        warningText = IDS_SSI_EXISTS_TEXT;
        break;
    case kSsiInvalid:
        warningCaption = IDS_SSI_INVALID_CAPTION;
        warningText = IDS_SSI_INVALID_TEXT;
        break;
    case kSsiNeedsAuthorization:
        // Only a contact can wait for its owner's permission; and only once.
        if (record->kind == kSeqSsiAdd && record->target == SsiTarget::Contact && !record->tlvs.GetTLV(0x0066)) {
            Trace(u"Send CLI_SSIxADD with TLV 0x0066\n");
            CTLVCol tlvs = record->tlvs;
            tlvs.push_back(CTLV(0x0066, static_cast<WORD>(0), nullptr));
            auto* retry = new CSSIAddInfo(NewRequestId(), record->name, record->groupId, record->itemId, tlvs,
                                          SsiTarget::Contact);
            retry->bracketed = record->bracketed;
            retry->movedFromGroup = record->movedFromGroup;
            retry->movedFromItem = record->movedFromItem;
            // The retry carries the bracket and move fields, so its own acknowledgement closes the
            // bracket or cleans up the move.
            if (SendEdit(retry)) closeBracket = false;  // the retry's answer closes it
            warningCaption = IDS_SSI_AUTH_CAPTION;
            warningText = IDS_SSI_AUTH_TEXT;
        }
        break;
    default:
        break;
    }
    // A move whose add failed has lost the old record already.
    if (result != kSsiOk && closeBracket && record->movedFromGroup) {
        ContactListGuard listGuard(m_contactList);
        CICQCLGroup* from = GroupById(m_contactList, record->movedFromGroup);
        if (CICQCLItem* item = ContactByIds(m_contactList, record->movedFromGroup, record->movedFromItem)) {
            m_contactList.RemoveFromGroup(from, item);
            RemoveContactLater(item);
        }
    }
    // The bracket is closed before the warning is shown.
    if (closeBracket) SendEditBracket(false);
    if (warningCaption) Warning(Text(warningText), Text(warningCaption));
}

void CSnacwire::ApplyEdit(CSSIEditInfo& record) {
    ContactListGuard listGuard(m_contactList);
    // Any other target is a privacy-list record, and only an add of one is applied.
    if (record.target != SsiTarget::Contact && record.target != SsiTarget::Group) {
        if (record.kind == kSeqSsiAdd) ApplyPrivacyAdd(record);
        return;
    }
    bool contact = record.target == SsiTarget::Contact;
    switch (record.kind) {
    case kSeqSsiAdd:
        if (contact) {
            CompleteContactAdd(record);
        } else if (!GroupById(m_contactList, record.groupId)) {
            auto* group = new CICQCLGroup(this, record.name, record.groupId, record.tlvs);
            m_contactList.push_back(group);
            Post(kEventGroupAdd, group);
        }
        return;
    case kSeqSsiUpdate:
        if (contact) {
            // If the contact is gone by the time the acknowledgement arrives, nothing is changed.
            if (CICQCLItem* item = ContactByIds(m_contactList, record.groupId, record.itemId)) {
                item->ssiTlvs = record.tlvs;
                Post(kEventContactUpdate, item);
            }
        } else if (CICQCLGroup* group = GroupById(m_contactList, record.groupId)) {
            group->SetName(record.name);
            group->ssiTlvs = record.tlvs;
            Post(kEventGroupUpdate, group);
        }
        return;
    case kSeqSsiDelete:
        if (contact) {
            CICQCLGroup* group = GroupById(m_contactList, record.groupId);
            CICQCLItem* item = ContactByIds(m_contactList, record.groupId, record.itemId);
            if (!group || !item) return;
            // The group's member list no longer names it.
            std::vector<WORD> members = Members(group->ssiTlvs);
            // For example, members 5, 7 and 9 with item 7 deleted become 5 and 9.
            members.erase(std::remove(members.begin(), members.end(), static_cast<WORD>(record.itemId)), members.end());
            SetMembers(group->ssiTlvs, members);
            // A move keeps the item for CompleteContactAdd to re-file. Either way, the shortened
            // member list is sent below.
            if (!record.moving) {
                m_contactList.RemoveFromGroup(group, item);
                RemoveContactLater(item);
            }
            SendGroupUpdate(group);
        } else if (CICQCLGroup* group = GroupById(m_contactList, record.groupId)) {
            // RemoveGroup queues the removal of the group's contacts before the group itself.
            RemoveGroup(group);
        }
        return;
    default:
        return;
    }
}

void CSnacwire::CompleteContactAdd(CSSIEditInfo& record) {
    CICQCLGroup* group = GroupById(m_contactList, record.groupId);
    if (!group) return;
    std::vector<WORD> members = Members(group->ssiTlvs);
    // The new item id is appended to the group's member list and sent before the item is filed.
    members.push_back(static_cast<WORD>(record.itemId));
    SetMembers(group->ssiTlvs, members);
    SendGroupUpdate(group);
    // A contact added with 0x0066 is also put on the buddy list through family 0x03.
    if (record.tlvs.GetTLV(0x0066)) {
        Trace(u"Send CLI_BUDDYLIST_ADD\n");
        std::vector<CString> ids{record.name};
        CCLI_BUDDYLIST_ADD add(0, NewRequestId(), ids);
        Send(add);
    }
    CICQCLItem* item = nullptr;
    bool known = false;
    // A move keeps the very item the program shows.
    if (record.movedFromGroup) {
        if (CICQCLGroup* from = GroupById(m_contactList, record.movedFromGroup))
            if ((item = ContactByIds(m_contactList, record.movedFromGroup, record.movedFromItem))) {
                m_contactList.RemoveFromGroup(from, item);
                known = true;
            }
    }
    // Someone who wrote first becomes a contact of the list, same item.
    if (!item)
        for (CICQCLItem* temporary : m_contactList.FindAll(record.name))
            if (!m_contactList.IsGroupMember(temporary) && !temporary->detailOnly &&
                m_contactList.RemoveTemporary(temporary)) {
                item = temporary;
                known = true;
                break;
            }
    if (!item) item = new CICQCLItem(this, record.name, record.itemId, record.tlvs, 1);
    item->id = record.name;  // in no group or temporary list here: nothing to re-file
    item->itemId = record.itemId;
    item->ssiTlvs = record.tlvs;
    item->inServerList = 1;
    // The three flags are read from the privacy lists by id, so an existing record is reflected at
    // once.
    item->inVisibleList = m_contactList.FindInVisibleList(record.name) != nullptr;
    item->inInvisibleList = m_contactList.FindInInvisibleList(record.name) != nullptr;
    item->inIgnoreList = m_contactList.FindInIgnoreList(record.name) != nullptr;
    m_contactList.AddToGroup(group, item);
    // An item the program already had gets an update event; a new one gets an add event.
    Post(known ? kEventContactUpdate : kEventContactAdd, item);
}

// ---------------------------------------------------------------- family 0x13 after sign-in

void CSnacwire::Family13Receive(const CSNACPacket& snac, const BYTE* frame, int available) {
    switch (snac.subtype) {
    case 0x0008:
    case 0x0009:
    case 0x000A: {
        CSRV_SSIxADD change;
        // A push that fails to parse is dropped whole.
        if (!change.Parse(frame, available)) return;
        EngineGuard guard(m_lock);
        ContactListGuard listGuard(m_contactList);
        // Every record of the push is applied under both guards, in the order received.
        for (const SsiRecord& record : change.records) ApplyPush(snac.subtype, record);
        return;
    }
    case 0x000E: {
        CSRV_SSIxMODxACK ack;
        if (!ack.Parse(frame, available)) return;
        // The acknowledgement is matched to its edit by the SNAC request id.
        SSIAckReceive(snac.requestId, ack.result);
        return;
    }
    case 0x0015: {
        CSRV_SSI_AUTHxREQUEST grant;  // granted in advance: nothing to ask
        if (grant.Parse(frame, available)) Trace(u"Received future authorization\n");
        return;
    }
    case 0x0019: {
        CSRV_SSI_AUTHxREQUEST request;
        if (request.Parse(frame, available)) AuthorizationRequestReceived(request.id, request.reason);
        return;
    }
    case 0x001B: {
        CSRV_SSI_AUTHxREPLY reply;
        if (reply.Parse(frame, available)) AuthorizationReplyReceived(reply.id, reply.granted != 0);
        return;
    }
    case 0x001C: {
        CSRV_SSI_YOUxWERExADDED added;
        if (added.Parse(frame, available)) Trace(u"Received you were added\n");
        return;
    }
    default:
        return;
    }
}

// A change another client of the account made, applied whole.
void CSnacwire::ApplyPush(WORD subtype, const SsiRecord& record) {
    // The id is normalised once, for the contact and privacy-list lookups below.
    CString id = NormalisedIdentifier(record.name);
    auto privacyList = [this](WORD type) -> std::list<CICQCLItem*>* {
        switch (type) {
        case kSsiPermit: return &m_contactList.visibleList;
        case kSsiDeny: return &m_contactList.invisibleList;
        case kSsiIgnore: return &m_contactList.ignoreList;
        default: return nullptr;
        }
    };
    auto privacyFlag = [](WORD type) -> int CICQCLItem::* {
        return type == kSsiPermit ? &CICQCLItem::inVisibleList
               : type == kSsiDeny ? &CICQCLItem::inInvisibleList
                                  : &CICQCLItem::inIgnoreList;
    };
    switch (record.type) {
    case kSsiContact: {
        CICQCLGroup* group = GroupById(m_contactList, record.groupId);
        CICQCLItem* item = ContactByIds(m_contactList, record.groupId, record.itemId);
        if (subtype == 0x0008) {
            // An add for an unknown group, or for ids already present, is ignored.
            if (!group || item) return;  // no such group, or already here
            item = new CICQCLItem(this, id, record.itemId, record.tlvs, 1);
            item->inVisibleList = m_contactList.FindInVisibleList(id) != nullptr;
            item->inInvisibleList = m_contactList.FindInInvisibleList(id) != nullptr;
            item->inIgnoreList = m_contactList.FindInIgnoreList(id) != nullptr;
            m_contactList.AddToGroup(group, item);
            Post(kEventContactAdd, item);
        } else if (subtype == 0x0009) {
            if (!item) return;
            item->ssiTlvs = record.tlvs;
            Post(kEventContactUpdate, item);
        } else if (item) {
            m_contactList.RemoveFromGroup(group, item);
            RemoveContactLater(item);
        }
        return;
    }
    case kSsiGroup: {
        if (record.groupId == 0) return;  // the root group is not shown
        CICQCLGroup* group = GroupById(m_contactList, record.groupId);
        if (subtype == 0x0008) {
            if (group) return;
            group = new CICQCLGroup(this, record.name, record.groupId, record.tlvs);
            m_contactList.push_back(group);
            Post(kEventGroupAdd, group);
        } else if (subtype == 0x0009) {
            if (!group) return;
            group->SetName(record.name);
            group->ssiTlvs = record.tlvs;
            Post(kEventGroupUpdate, group);
        } else if (group) {
            RemoveGroup(group);
        }
        return;
    }
    case kSsiPermit:
    case kSsiDeny:
    case kSsiIgnore: {
        // The case labels guarantee that privacyList returns a list here and not null.
        std::list<CICQCLItem*>& list = *privacyList(record.type);
        auto existing = std::find_if(list.begin(), list.end(), [&](CICQCLItem* r) { return r->itemId == record.itemId; });
        if (subtype == 0x0008 && existing == list.end()) {
            list.push_back(new CICQCLItem(this, id, record.itemId, record.tlvs, 1));
        } else if (subtype == 0x0009 && existing != list.end()) {
            (*existing)->ssiTlvs = record.tlvs;
            return;
        } else if (subtype == 0x000A && existing != list.end()) {
            // The id is taken from the stored record, so the contact whose flag is cleared is the
            // one that was listed.
            id = (*existing)->id;
            delete *existing;
            list.erase(existing);
        } else {
            return;
        }
        if (CICQCLItem* contact = GetCLItem(id)) {
            // The flag becomes 1 on an add and 0 on a delete; an update has already returned
            // above.
            contact->*privacyFlag(record.type) = subtype == 0x0008 ? 1 : 0;
            Post(kEventContactUpdate, contact);
            Post(kEventMenuChanged);
        }
        ReloadPrivacyPage();
        return;
    }
    case kSsiPrivacy: {
        if (subtype == 0x000A) {
            // A delete frees the settings record; a later add or update creates it again.
            delete m_contactList.privacyItem;
            m_contactList.privacyItem = nullptr;
            return;
        }
        if (!m_contactList.privacyItem)
            m_contactList.privacyItem = new CICQCLItem(this, CString(), record.itemId, record.tlvs, 1);
        m_contactList.privacyItem->itemId = record.itemId;
        m_contactList.privacyItem->ssiTlvs = record.tlvs;
        const CTLV* visibility = record.tlvs.GetTLV(0x00CA);
        // A visibility chosen by another client is adopted, and the menu is told it changed.
        if (visibility && visibility->GetDataLength() > 0 && visibility->GetData()[0] != m_visibility) {
            m_visibility = visibility->GetData()[0];
            Post(kEventMenuChanged);
        }
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------- removal

void CSnacwire::RemoveContactLater(CICQCLItem* item) {
    Trace(u"DeleteContact in CL");
    // The item is not freed here. It is queued on the protocol loop under kCodeRemoveContact.
    m_loop.GetMessageQueue()->AddMessage(this, kCodeRemoveContact, item);
}

void CSnacwire::RemoveGroup(CICQCLGroup* group) {
    // Its contacts leave first, each through the handshake; the group itself
    // stays alive until the program has handled OnGroupDelete.
    for (CICQCLItem* item : m_contactList.TakeMembers(group)) RemoveContactLater(item);
    m_contactList.remove(group);
    // The group is kept in m_removedGroups and freed only by FreeRemovals.
    m_removedGroups.push_back(group);
    Post(kEventGroupDelete, group);
    // kCodeFreeGroup is queued after the delete event.
    m_pEventQueue->AddMessage(this, kCodeFreeGroup, group);
}

void CSnacwire::RunContactRemoval(CICQCLItem* item) {
    // Nothing waits here: the loop goes on receiving while the program lets
    // go of the item. The item is freed once the program has released it,
    // checked after each delivery of a removal and at each new one; one the
    // program never releases is never freed under it.
    EngineGuard guard(m_lock);
    // Each removal pairs the item with its BeginRemoval record, and CollectRemovals runs at once.
    m_removals.push_back({item, BeginRemoval(item)});
    CollectRemovals();
}

void CSnacwire::CollectRemovals() {
    EngineGuard guard(m_lock);
    for (auto at = m_removals.begin(); at != m_removals.end();) {
        // The program gets the removals in the order they were begun: past
        // the first it has not had yet there is nothing to collect, which
        // keeps a flood of removals from costing the square of its length.
        if (!at->record->delivered) break;
        if (!IsReleased(at->record, 0)) {
            ++at;
            continue;  // the program still holds it: never freed under it
        }
        // The item is freed before its record is dropped.
        delete at->item;
        DropRemoval(at->record);
        at = m_removals.erase(at);
    }
}

void CSnacwire::FreeRemovals() {
    // The program's queue no longer delivers to the engine: the records of
    // removals it never delivered have no other holder left.
    EngineGuard guard(m_lock);
    for (PendingRemoval& removal : m_removals) {
        // An item is freed only if it was released or never delivered. One still held stays with
        // the program.
        if (IsReleased(removal.record, 0) || !removal.record->delivered) delete removal.item;
        if (!removal.record->delivered) DropRemoval(removal.record);
        DropRemoval(removal.record);
    }
    m_removals.clear();
    // Groups removed during the session are freed only here.
    for (CICQCLGroup* group : m_removedGroups) delete group;
    m_removedGroups.clear();
}
