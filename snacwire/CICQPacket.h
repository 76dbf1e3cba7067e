// Frames and SNACs: the base classes every packet class derives from.
//
// A frame is a 6-byte header (0x2A, channel, sequence, data length, all
// big-endian) and its data; on channel 2 the data starts with a 10-byte SNAC
// header (family, subtype, flags, request id), followed by an extension of
// its own length when flags bit 15 is set.
//
// Client packets (CCLI_) implement Pack and fill their own length fields
// from what they wrote; server packets (CSRV_) implement Parse and read only
// inside their frame. Pack is given the room it may fill and returns 0 when
// the packet does not fit, so no packet can overrun a send buffer.
#pragma once

#include "core/CTLV.h"
#include "platform/Win32.h"
#include "snacwire/ByteReader.h"
#include "snacwire/ByteWriter.h"

constexpr BYTE kFrameStart = 0x2A;
constexpr unsigned int kFrameHeaderSize = 6;
constexpr unsigned int kSnacHeaderSize = 10;

class CICQPacket {
public:
    CICQPacket() = default;
    CICQPacket(BYTE channel, WORD sequence, WORD length) : channel(channel), sequence(sequence), length(length) {}
    virtual ~CICQPacket() = default;

    // Writes the packet into `out` (at most `capacity` bytes); returns the
    // bytes written, or 0 when it does not fit or the packet is read-only.
    // The base writes the frame header from the members and returns 6.
    virtual unsigned int Pack(BYTE* out, unsigned int capacity);
    // Reads the packet from `in`, of which `available` bytes may be
    // examined; returns the bytes understood, or 0 when they do not hold a
    // complete, valid packet of this kind. The base reads the frame header
    // and returns 6 once the whole frame is available.
    virtual int Parse(const BYTE* in, int available);

    BYTE channel = 0;
    WORD sequence = 0;
    WORD length = 0;  // bytes after the frame header

protected:
    // The frame's data from `offset` (counted from the frame start) to its end.
    ByteReader Payload(const BYTE* in, int offset) const;
    // Finishes a client packet: sets the length from what was written after
    // the frame header and patches it in. Returns the size, or 0 on overflow.
    unsigned int FinishFrame(ByteWriter& writer);
    virtual void WriteHeaders(ByteWriter& writer) const;
};

class CSNACPacket : public CICQPacket {
public:
    CSNACPacket() = default;
    CSNACPacket(WORD sequence, WORD length, WORD family, WORD subtype, WORD flags, DWORD requestId)
        : CICQPacket(2, sequence, length), family(family), subtype(subtype), flags(flags), requestId(requestId) {}

    // Pack (inherited) writes the frame and SNAC headers: 16 bytes.
    // 16, or 18 plus the extension's length when flags bit 15 is set; 0
    // when the SNAC header or its extension does not fit in the frame.
    int Parse(const BYTE* in, int available) override;

    // Bit 0 of the flags: more replies to this request follow.
    bool MoreFollow() const { return (flags & 0x0001) != 0; }

    WORD family = 0;
    WORD subtype = 0;
    WORD flags = 0;
    DWORD requestId = 0;

protected:
    void WriteHeaders(ByteWriter& writer) const override;
};

// Reads TLVs from `reader` into `tlvs`, at most `maxCount`, until its bytes
// end; a TLV that would run past them ends the reading. Unlike
// CTLVCol::Unpack this keeps an empty TLV at the end of the block.
void ReadTlvs(ByteReader& reader, CTLVCol& tlvs, size_t maxCount = static_cast<size_t>(-1));

// A packet the client only writes: it cannot be parsed.
template <class Base>
class CClientPacket : public Base {
public:
    using Base::Base;
    int Parse(const BYTE*, int) final { return 0; }
};

// A packet the client only reads: it cannot be packed.
template <class Base>
class CServerPacket : public Base {
public:
    using Base::Base;
    unsigned int Pack(BYTE*, unsigned int) final { return 0; }
};
