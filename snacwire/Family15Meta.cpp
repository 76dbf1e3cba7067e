/*
 * Builds the meta-family request frame and reads its replies. CCLI_META_REQ::Pack writes the
 * common head inside TLV 1 and lets a derived request add its own body. CSRV_META_REPLY::Parse
 * checks the same head on the way back and leaves the rest as body and bodySize for derived
 * readers such as CSRV_OFFLINE_MESSAGE. Family15Receive parses each 0x0003 frame twice, first for
 * the head and then for the kind its metaType names. It then delivers an offline message, takes
 * the user's own nickname for a matching pending details request, or asks the server to delete
 * offline messages once their end is reported.
 */
#include "snacwire/Family15Meta.h"

#include <cstdio>

#include "snacwire/CSnacwire.h"

// The length field opened before the body is filled in only after WriteBody, so it counts the UIN,
// meta type, sequence and whatever the derived request wrote. EndTLV comes last, so TLV 1's length
// also covers that length field.
unsigned int CCLI_META_REQ::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    size_t tlv = writer.BeginTLV(0x0001);
    size_t chunk = writer.BeginLength16LE();  // the body's size after this field
    writer.Put32LE(m_ownUin);
    writer.Put16LE(m_metaType);
    writer.Put16(m_metaSequence);  // the reply repeats these two bytes as sent
    WriteBody(writer);
    writer.EndLength16LE(chunk);
    writer.EndTLV(tlv);
    return FinishFrame(writer);
}

// Writes the 16-bit value 0x04D0 and then the target's number, both little-endian, after the
// common head.
void CCLI_FULLINFO_REQUEST2::WriteBody(ByteWriter& writer) const {
    writer.Put16LE(0x04D0);
    writer.Put32LE(m_targetUin);
}

int CSRV_META_REPLY::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    WORD type = data.Read16();
    WORD length = data.Read16();
    const BYTE* value = data.ReadBytes(length);
    // Anything other than a whole TLV of type 1 at the payload's start rejects the frame.
    if (!data.Ok() || type != 0x0001) return 0;
    ByteReader reply(value, length);
    reply.Read16LE();  // chunk size
    ownUin = reply.Read32LE();
    metaType = reply.Read16LE();
    metaSequence = reply.Read16();
    if (!reply.Ok()) return 0;
    body = reply.Here();
    bodySize = reply.Remaining();
    // this-> picks the member length rather than the local TLV length read above, giving the same
    // frame size the other replies return.
    return static_cast<int>(kFrameHeaderSize) + this->length;
}

int CSRV_OFFLINE_MESSAGE::Parse(const BYTE* in, int available) {
    int parsed = CSRV_META_REPLY::Parse(in, available);
    if (!parsed || metaType != kMetaOfflineMessage) return 0;
    ByteReader record(body, bodySize);
    senderUin = record.Read32LE();
    record.Skip(2 + 4);  // year; month, day, hour, minute
    record.Skip(2);      // message type and flags
    WORD size = record.Read16LE();
    const BYTE* bytes = record.ReadBytes(size);
    if (!record.Ok()) return 0;
    text = size ? CString(reinterpret_cast<const char*>(bytes), size, 0) : CString();
    // An empty text from non-empty bytes whose first byte is not zero means the conversion failed;
    // a lone zero byte is a legal empty text, which the handler then drops.
    if (size && text.GetLength() == 0 && bytes[0] != 0) return 0;  // the bytes did not convert
    return parsed;
}

// ---------------------------------------------------------------- handler

void CSnacwire::Family15Receive(const CSNACPacket& snac, const BYTE* frame, int available) {
    if (snac.subtype != 0x0003) return;
    CSRV_META_REPLY reply;
    // A frame that is not a whole meta reply is ignored before any kind is looked at.
    if (!reply.Parse(frame, available)) return;
    if (reply.metaType == kMetaOfflineMessage) {
        CSRV_OFFLINE_MESSAGE message;
        if (!message.Parse(frame, available) || message.text.GetLength() == 0) return;
        char digits[16];
        // The sender's number becomes decimal text, e.g. 123456 gives "123456", and that text is
        // used to find the contact the message is delivered to.
        int length = std::snprintf(digits, sizeof digits, "%u", message.senderUin);
        DeliverMessage(ContactForMessage(CString(digits, length, 1252)), message.text);
    } else if (reply.metaType == kMetaInformationReply) {
        ReadOwnNickname(reply);
    } else if (reply.metaType == kMetaOfflineMessagesEnd) {
        // The meta sequence of this request is a random 16-bit value.
        CCLI_META_REQ remove(0, NewRequestId(), UinNumber(m_uin), kMetaDeleteOfflineMessages,
                             static_cast<WORD>(Random()));
        Send(remove);
    }
}

void CSnacwire::ReadOwnNickname(const CSRV_META_REPLY& reply) {
    // Only the nickname of the user's own basic details (subtype 0x00C8,
    // success 0x0A), matched to its request by the meta sequence; the full
    // record is read with the user-information family.
    ByteReader body(reply.body, reply.bodySize);
    WORD subtype = body.Read16LE();
    BYTE success = body.Read8();
    WORD size = body.Read16LE();  // the nickname's bytes with their closing zero
    const BYTE* bytes = body.ReadBytes(size);
    if (!body.Ok() || subtype != 0x00C8 || success != 0x0A) return;
    // Only a pending details request for the user's own number with the same meta sequence takes
    // the nickname; with none, the reply changes nothing.
    for (CSequenceInfo* record : m_pending) {
        if (record->kind != kSeqUserDetails) continue;
        auto* details = static_cast<CUserDetailsSequenceInfo*>(record);
        if (details->metaSequence != reply.metaSequence || !(details->uin == m_uin)) continue;
        while (size > 0 && bytes[size - 1] == 0) --size;
        // Trailing zeros, including the closing one the size counts, were dropped just above; the
        // bytes are tried as UTF-8 and, when that yields nothing, read in the device's code page.
        CString nickname = size ? CString::ImportUTF8(const_cast<BYTE*>(bytes), size) : CString();
        if (size && nickname.GetLength() == 0) nickname = CString(reinterpret_cast<const char*>(bytes), size, 0);
        m_selfItem.nickname = nickname;
        Post(kEventMenuChanged);
        return;
    }
}
