#include "snacwire/Family01Service.h"

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family15Meta.h"

const FamilyVersion kClientFamilies[10] = {
    {0x0001, 4}, {0x0013, 4}, {0x0002, 1}, {0x0003, 1}, {0x0015, 1},
    {0x0004, 1}, {0x0006, 1}, {0x0009, 1}, {0x000A, 1}, {0x000B, 1},
};

unsigned int CCLI_READY::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    for (const FamilyVersion& entry : kClientFamilies) {
        writer.Put16(entry.family);
        writer.Put16(entry.version);
        writer.Put16(0x0110);  // tool id
        writer.Put16(0x08E4);  // tool version
    }
    return FinishFrame(writer);
}

unsigned int CCLI_RATES_REQUEST::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    return FinishFrame(writer);
}

int CSRV_RATE_LIMIT_INFO::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    WORD count = data.Read16();
    classIds.clear();
    for (WORD i = 0; i < count && data.Ok(); ++i) {
        classIds.push_back(data.Read16());
        data.Skip(33);  // eight 32-bit levels and times, the 8-bit state
    }
    for (WORD i = 0; i < count && data.Ok(); ++i) {
        data.Read16();  // class id
        data.Skip(4u * data.Read16());
    }
    if (!data.Ok()) {
        classIds.clear();
        return 0;
    }
    return header + static_cast<int>(data.Position());
}

unsigned int CCLI_RATES_ACK::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    for (WORD id : m_classIds) writer.Put16(id);
    return FinishFrame(writer);
}

unsigned int CCLI_FAMILIES_VERSIONS::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    for (const FamilyVersion& entry : kClientFamilies) {
        writer.Put16(entry.family);
        writer.Put16(entry.version);
    }
    return FinishFrame(writer);
}

unsigned int CCLI_SETxSTATUS::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    size_t tlv = writer.BeginTLV(0x0006);
    writer.Put16(m_statusFlags);
    writer.Put16(SwapStatus(m_status));
    writer.EndTLV(tlv);
    if (m_fullForm) {
        tlv = writer.BeginTLV(0x0008);
        writer.Put16(0);
        writer.EndTLV(tlv);
    }
    tlv = writer.BeginTLV(0x000C);  // direct-connection information
    writer.Put32(0);               // internal IP address
    writer.Put32(0);               // port
    writer.Put8(4);                // connection type
    writer.Put16(11);              // protocol version
    writer.Put32(kConnectionCookie);
    writer.Put32(m_fullForm ? 0x0000338B : 0x00001000);  // web front port
    writer.Put32(1);               // client features
    writer.PutZeros(3 * 4);        // three time stamps
    writer.Put16(0);
    writer.EndTLV(tlv);
    if (m_fullForm) {
        tlv = writer.BeginTLV(0x001F);
        writer.Put16(0);
        writer.EndTLV(tlv);
    }
    return FinishFrame(writer);
}

// ---------------------------------------------------------------- handler

void CSnacwire::Family01Receive(const CSNACPacket& snac, const BYTE*, int) {
    switch (snac.subtype) {
    case 0x000B: {  // Server pause: sign off, then on again with the same status
        DWORD signIn = m_signInCount;
        if (!Warning(CLocalizationManager::GetString(IDS_SERVER_PAUSE_TEXT),
                     CLocalizationManager::GetString(IDS_SERVER_PAUSE_CAPTION)))
            return;
        // A user who signed off (or on anew) while the box was up has
        // decided already: the paused session is not restarted over that.
        if (m_signInCount != signIn || m_sessionState == 0) return;
        LogoffLocked();
        Login(m_ownStatus);
        return;
    }
    case 0x000F: {  // Own online information: the server has taken the user online
        if (m_sessionState == 2) return;
        Post(kEventLogin, nullptr);
        Post(kEventMenuChanged);
        DWORD ownUin = UinNumber(m_uin);
        DWORD requestId = NewRequestId();
        WORD metaSequence = static_cast<WORD>(Random());
        m_pending.push_back(new CUserDetailsSequenceInfo(requestId, metaSequence, m_uin));
        ++m_pendingCount;
        CCLI_FULLINFO_REQUEST2 details(0, requestId, ownUin, metaSequence, ownUin);
        Send(details);
        CCLI_META_REQ offline(0, NewRequestId(), ownUin, kMetaOfflineMessages, static_cast<WORD>(Random()));
        Send(offline);
        SetCustomStatus(m_settings.xStatusFlag, m_settings.xStatus);
        m_sessionState = 2;
        m_watching = false;
        WriteVisibility(false);  // a visibility chosen while offline
        if (m_optionsToSend) {
            // Options changed while offline; the flag stays until the own
            // details' reply, which must not undo them.
            UpdatePreferences();
            m_optionsToSend = true;
        }
        return;
    }
    default:
        return;  // rate notices, the message of the day and the like are not used
    }
}
