#include "snacwire/Family13ServerList.h"

#include "snacwire/CSnacwire.h"
#include "snacwire/Family03Buddy.h"

bool ReadSsiRecord(ByteReader& reader, SsiRecord& record) {
    WORD nameLength = reader.Read16();
    const BYTE* name = reader.ReadBytes(nameLength);
    record.groupId = reader.Read16();
    record.itemId = reader.Read16();
    record.type = reader.Read16();
    WORD tlvLength = reader.Read16();
    const BYTE* tlvs = reader.ReadBytes(tlvLength);
    if (!reader.Ok()) return false;
    record.name = nameLength ? CString::ImportUTF8(const_cast<BYTE*>(name), nameLength) : CString();
    // Not CTLVCol::Unpack: its tail rule drops a zero-length TLV that ends
    // the block, and the server marks a contact awaiting authorization with
    // exactly that (an empty TLV 0x0066, often the record's only one).
    record.tlvs.clear();
    ByteReader block(tlvs, tlvLength);
    ReadTlvs(block, record.tlvs);
    return true;
}

int CSRV_SSIxREPLY::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    version = data.Read8();
    WORD count = data.Read16();
    records.clear();
    complete = false;
    if (!data.Ok()) return 0;
    // A reply whose count or records disagree with its length keeps the
    // records that were read whole; `complete` tells the engine the rest
    // was lost.
    for (WORD i = 0; i < count; ++i) {
        SsiRecord record;
        if (!ReadSsiRecord(data, record)) break;
        records.push_back(std::move(record));
    }
    if (records.size() == count) {
        lastChange = data.Read32();
        complete = data.Ok();
    }
    if (!complete && records.empty() && count > 0) return 0;  // nothing usable at all
    return static_cast<int>(kFrameHeaderSize) + length;
}

namespace {

// Screen names (a letter first) are kept without blanks and in lower case.
CString NormalisedId(const CString& name) {
    const WCHAR* text = name;
    bool letter = (text[0] >= u'a' && text[0] <= u'z') || (text[0] >= u'A' && text[0] <= u'Z');
    return letter ? name.Remove(u' ').ToLower() : name;
}

}  // namespace

void CSnacwire::ClearSSI() {
    ContactListGuard guard(m_contactList);
    for (CCLGroup* group : m_contactList) {
        for (CCLItem* item : *group) delete item;
        delete group;
    }
    m_contactList.clear();
    for (auto* list : {&m_contactList.visibleList, &m_contactList.invisibleList, &m_contactList.ignoreList,
                       &m_contactList.otherItems}) {
        for (CICQCLItem* record : *list) delete record;
        list->clear();
    }
    m_contactList.Reindex();
}

void CSnacwire::LoadSSIInfo(const CSRV_SSIxREPLY& reply) {
    std::vector<CString> registration;
    ContactListGuard guard(m_contactList);
    auto groupOf = [this](WORD groupId) -> CICQCLGroup* {
        for (CCLGroup* group : m_contactList)
            if (static_cast<CICQCLGroup*>(group)->groupId == groupId) return static_cast<CICQCLGroup*>(group);
        return nullptr;
    };
    auto record = [this](const SsiRecord& r, std::list<CICQCLItem*>& list, int CICQCLItem::*flag) {
        list.push_back(new CICQCLItem(this, r.name, r.itemId, r.tlvs, 1));
        if (CICQCLItem* contact = GetCLItem(r.name)) contact->*flag = 1;
    };
    for (const SsiRecord& r : reply.records) {
        switch (r.type) {
        case kSsiContact: {
            CString id = NormalisedId(r.name);
            CICQCLGroup* group = groupOf(r.groupId);
            if (!group) break;  // its group is unknown: the contact is dropped
            auto* item = new CICQCLItem(this, id, r.itemId, r.tlvs, 1);
            item->inVisibleList = m_contactList.FindInVisibleList(id) != nullptr;
            item->inInvisibleList = m_contactList.FindInInvisibleList(id) != nullptr;
            item->inIgnoreList = m_contactList.FindInIgnoreList(id) != nullptr;
            if (!item->AwaitsAuthorization()) registration.push_back(id);
            m_contactList.AddToGroup(group, item);
            break;
        }
        case kSsiGroup:
            if (r.groupId != 0) m_contactList.push_back(new CICQCLGroup(this, r.name, r.groupId, r.tlvs));
            break;
        case kSsiPermit: record(r, m_contactList.visibleList, &CICQCLItem::inVisibleList); break;
        case kSsiDeny: record(r, m_contactList.invisibleList, &CICQCLItem::inInvisibleList); break;
        case kSsiIgnore: record(r, m_contactList.ignoreList, &CICQCLItem::inIgnoreList); break;
        case kSsiPrivacy: {
            delete m_contactList.privacyItem;
            m_contactList.privacyItem = new CICQCLItem(this, CString(), r.itemId, r.tlvs, 1);
            const CTLV* visibility = r.tlvs.GetTLV(0x00CA);
            if (visibility && visibility->GetDataLength() > 0 && m_visibility == 0) m_visibility = visibility->GetData()[0];
            break;
        }
        default: m_contactList.otherItems.push_back(new CICQCLItem(this, r.name, r.itemId, r.tlvs, 1)); break;
        }
    }
    // A long list goes out in several packets, each within the send buffer;
    // an empty one still sends one packet.
    constexpr size_t kRoom = 1024 - kFrameHeaderSize - kSnacHeaderSize;
    size_t next = 0;
    do {
        std::vector<CString> part;
        size_t bytes = 0;
        while (next < registration.size()) {
            const CString& id = registration[next];
            size_t size = 1 + static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, id, id.GetLength(), nullptr, 0,
                                                                      nullptr, nullptr));
            if (bytes + size > kRoom) break;
            bytes += size;
            part.push_back(registration[next++]);
        }
        if (part.empty() && next < registration.size()) part.push_back(registration[next++]);  // too long alone
        Trace(u"Send CLI_BUDDYLIST_ADD\n");
        CCLI_BUDDYLIST_ADD add(0, NewRequestId(), part);
        Send(add);
    } while (next < registration.size());
}
