#include "snacwire/Family03Buddy.h"

#include "core/CBuffer.h"
#include "snacwire/CSnacwire.h"

unsigned int CCLI_BUDDYLIST_ADD::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    for (const CString& id : m_ids) {
        // An identifier whose bytes do not fit the length byte (or do not
        // convert at all) is left out: an empty name in its place would
        // register nobody and shift nothing the server could read back.
        char bytes[256];
        int length = id.GetLength() ? WideCharToMultiByte(CP_ACP, 0, id, id.GetLength(), bytes, 255, nullptr, nullptr)
                                    : 0;
        if (length <= 0) continue;
        writer.Put8(static_cast<BYTE>(length));
        writer.PutBytes(bytes, static_cast<size_t>(length));
    }
    return FinishFrame(writer);
}

int CSRV_USER_ONLINE::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    BYTE idLength = data.Read8();
    const BYTE* idBytes = data.ReadBytes(idLength);
    warningLevel = data.Read16();
    WORD count = data.Read16();
    if (!data.Ok() || idLength == 0) return 0;
    id = CString(reinterpret_cast<const char*>(idBytes), idLength, 0);
    const WCHAR* first = id;
    if ((first[0] >= u'a' && first[0] <= u'z') || (first[0] >= u'A' && first[0] <= u'Z'))
        id = id.Remove(u' ').ToLower();
    tlvs.clear();
    ReadTlvs(data, tlvs, count);
    complete = tlvs.size() == count;
    return static_cast<int>(kFrameHeaderSize) + length;
}

DWORD PresenceStatus(const CTLVCol& tlvs) {
    if (const CTLV* status = tlvs.GetTLV(0x0006); status && status->GetDataLength() >= 4)
        return static_cast<WORD>(status->GetData()[3] << 8 | status->GetData()[2]);
    if (const CTLV* userClass = tlvs.GetTLV(0x0001); userClass && userClass->GetDataLength() >= 2)
        if (CBuffer::Unpack16(userClass->GetData()) & 0x0020) return 0x0100;
    return 0;
}

// ---------------------------------------------------------------- handler

void CSnacwire::Family03Receive(const CSNACPacket& snac, const BYTE* frame, int available) {
    if (snac.subtype != 0x000B && snac.subtype != 0x000C) return;
    CSRV_USER_ONLINE presence;
    if (!presence.Parse(frame, available)) return;
    CICQCLItem* item = GetCLItem(presence.id);
    if (!item) return;  // presence of people outside the list is not kept
    ContactListGuard guard(m_contactList);
    bool wasOnline = item->online != 0;
    if (snac.subtype == 0x000B) {
        if (!presence.complete) {
            // Cut short: what was read is applied to a contact already
            // online; it is not enough to take one online.
            if (!wasOnline) return;
            for (const CTLV& tlv : presence.tlvs) {
                CTLVCol merged;
                for (const CTLV& kept : item->presenceTlvs)
                    if (kept.GetType() != tlv.GetType()) merged.push_back(kept);
                merged.push_back(tlv);
                item->presenceTlvs = merged;
            }
            if (presence.tlvs.GetTLV(0x0006)) item->status = PresenceStatus(item->presenceTlvs);
            Post(kEventContactUpdate, item);
            return;
        }
        item->online = 1;
        item->status = PresenceStatus(presence.tlvs);
        item->presenceTlvs = presence.tlvs;
        item->warningLevel = presence.warningLevel;
        Post(wasOnline ? kEventContactUpdate : kEventContactLogin, item);
        return;
    }
    item->online = 0;
    if (item->AwaitsAuthorization()) {
        // Registered anew, so that its presence is reported once authorized.
        std::vector<CString> ids{item->id};
        Trace(u"Send CLI_BUDDYLIST_REMOVE\n");
        CCLI_BUDDYLIST_REMOVE remove(0, NewRequestId(), ids);
        Send(remove);
        Trace(u"Send CLI_BUDDYLIST_ADD\n");
        CCLI_BUDDYLIST_ADD add(0, NewRequestId(), ids);
        Send(add);
    }
    item->presenceTlvs = presence.tlvs;
    item->warningLevel = presence.warningLevel;
    if (wasOnline) Post(kEventContactLogoff, item);
}
