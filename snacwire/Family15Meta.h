// Old-ICQ meta family (0x0015): requests carried in a little-endian body
// inside TLV 1, and their replies.
#pragma once

#include "snacwire/CICQPacket.h"

constexpr WORD kMetaOfflineMessages = 0x003C;
constexpr WORD kMetaDeleteOfflineMessages = 0x003E;
constexpr WORD kMetaInformationRequest = 0x07D0;

// 0x0015/0x0002: a meta request. The body after the common part is
// written by derived requests (WriteBody); the lengths are filled from it.
class CCLI_META_REQ : public CClientPacket<CSNACPacket> {
public:
    CCLI_META_REQ(WORD sequence, DWORD requestId, DWORD ownUin, WORD metaType, WORD metaSequence)
        : CClientPacket(sequence, 0, 0x0015, 0x0002, 0, requestId),
          m_ownUin(ownUin), m_metaType(metaType), m_metaSequence(metaSequence) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

protected:
    virtual void WriteBody(ByteWriter&) const {}

private:
    DWORD m_ownUin;
    WORD m_metaType;
    WORD m_metaSequence;
};

// The full details of `targetUin`.
class CCLI_FULLINFO_REQUEST2 : public CCLI_META_REQ {
public:
    CCLI_FULLINFO_REQUEST2(WORD sequence, DWORD requestId, DWORD ownUin, WORD metaSequence, DWORD targetUin)
        : CCLI_META_REQ(sequence, requestId, ownUin, kMetaInformationRequest, metaSequence), m_targetUin(targetUin) {}

protected:
    void WriteBody(ByteWriter& writer) const override;

private:
    DWORD m_targetUin;
};
