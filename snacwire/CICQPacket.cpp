/*
 * Builds and reads packet frames. Each frame has a start byte, a channel, a sequence and a 16-bit
 * payload length; SNAC packets add family, subtype, flags and request id. Writers put the headers,
 * append the payload, then call FinishFrame to patch the length. Parse checks the start byte and
 * that the whole frame has arrived before reading the fields.
 */
#include "snacwire/CICQPacket.h"

void ReadTlvs(ByteReader& reader, CTLVCol& tlvs, size_t maxCount) {
    // Stops after maxCount entries, when fewer than four bytes remain for a type and length, or
    // when ReadBytes gives null for a value.
    for (size_t read = 0; read < maxCount && reader.Remaining() >= 4; ++read) {
        WORD type = reader.Read16();
        WORD length = reader.Read16();
        const BYTE* value = reader.ReadBytes(length);
        if (!value) return;
        tlvs.push_back(CTLV(type, length, value));
    }
}

void CICQPacket::WriteHeaders(ByteWriter& writer) const {
    writer.Put8(kFrameStart);
    writer.Put8(channel);
    writer.Put16(sequence);
    writer.Put16(length);
}

unsigned int CICQPacket::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    return writer.Ok() ? static_cast<unsigned int>(writer.Size()) : 0;
}

int CICQPacket::Parse(const BYTE* in, int available) {
    if (!in || available < static_cast<int>(kFrameHeaderSize) || in[0] != kFrameStart) return 0;
    ByteReader header(in + 1, kFrameHeaderSize - 1);
    channel = header.Read8();
    sequence = header.Read16();
    length = header.Read16();
    // The header size is returned only when all length payload bytes are present as well;
    // otherwise the result is 0.
    return available >= static_cast<int>(kFrameHeaderSize) + length ? static_cast<int>(kFrameHeaderSize) : 0;
}

ByteReader CICQPacket::Payload(const BYTE* in, int offset) const {
    int end = static_cast<int>(kFrameHeaderSize) + length;
    // An offset past the frame's end gives an empty reader.
    return offset <= end ? ByteReader(in + offset, static_cast<size_t>(end - offset)) : ByteReader(nullptr, 0);
}

unsigned int CICQPacket::FinishFrame(ByteWriter& writer) {
    // The length counts only what follows the header and must fit in 16 bits.
    if (!writer.Ok() || writer.Size() - kFrameHeaderSize > 0xFFFF) return 0;
    length = static_cast<WORD>(writer.Size() - kFrameHeaderSize);
    // Offset 4 follows the start byte, the channel and the sequence.
    writer.Patch16(4, length);
    return writer.Ok() ? static_cast<unsigned int>(writer.Size()) : 0;
}

void CSNACPacket::WriteHeaders(ByteWriter& writer) const {
    CICQPacket::WriteHeaders(writer);
    writer.Put16(family);
    writer.Put16(subtype);
    writer.Put16(flags);
    writer.Put32(requestId);
}

int CSNACPacket::Parse(const BYTE* in, int available) {
    if (!CICQPacket::Parse(in, available)) return 0;
    ByteReader snac = Payload(in, kFrameHeaderSize);
    family = snac.Read16();
    subtype = snac.Read16();
    flags = snac.Read16();
    requestId = snac.Read32();
    // When the top bit of flags is set, a 16-bit length and that many bytes follow the header and
    // are skipped.
    if (flags >= 0x8000) snac.Skip(snac.Read16());
    // Returns the offset of the SNAC data within the frame, or 0 if the reader ran short.
    return snac.Ok() ? static_cast<int>(kFrameHeaderSize + snac.Position()) : 0;
}
