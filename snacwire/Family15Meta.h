// Old-ICQ meta family (0x0015): requests carried in a little-endian body
// inside TLV 1, and their replies.
#pragma once

#include "core/CString.h"
#include "snacwire/CICQPacket.h"

constexpr WORD kMetaOfflineMessages = 0x003C;
constexpr WORD kMetaDeleteOfflineMessages = 0x003E;
constexpr WORD kMetaInformationRequest = 0x07D0;
constexpr WORD kMetaInformationReply = 0x07DA;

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

// 0x0015/0x0003: the common head of every meta reply.
class CSRV_META_REPLY : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    DWORD ownUin = 0;
    WORD metaType = 0;
    WORD metaSequence = 0;  // the two bytes as sent
    // Where the reply's own data starts and how much there is.
    const BYTE* body = nullptr;
    size_t bodySize = 0;
};

// Meta reply 0x0041: one message stored while the user was offline.
class CSRV_OFFLINE_MESSAGE : public CSRV_META_REPLY {
public:
    int Parse(const BYTE* in, int available) override;

    DWORD senderUin = 0;
    CString text;
};

constexpr WORD kMetaOfflineMessage = 0x0041;
constexpr WORD kMetaOfflineMessagesEnd = 0x0042;
