// Messaging family (0x0004): message parameters and, later, the messages
// themselves.
#pragma once

#include "snacwire/CICQPacket.h"

// 0x0004/0x0002: the parameters of one message channel (1, 2 or 4).
class CCLI_SETICBM : public CClientPacket<CSNACPacket> {
public:
    CCLI_SETICBM(WORD sequence, DWORD requestId, WORD messageChannel)
        : CClientPacket(sequence, 0, 0x0004, 0x0002, 0, requestId), m_messageChannel(messageChannel) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    WORD m_messageChannel;
};
