// Messaging family (0x0004): message parameters and, later, the messages
// themselves.
#pragma once

#include "core/CString.h"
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

// 0x0004/0x0006: a text message on channel 1, plain (ANSI, charset 0) or
// Unicode (UTF-16 big-endian, charset 2), each with its terminating zero.
class CCLI_SEND_ICBM_CH1 : public CClientPacket<CSNACPacket> {
public:
    CCLI_SEND_ICBM_CH1(WORD sequence, DWORD requestId, DWORD cookieHigh, DWORD cookieLow, const CString& recipient,
                       const CString& text, bool unicode)
        : CClientPacket(sequence, 0, 0x0004, 0x0006, 0, requestId),
          m_cookieHigh(cookieHigh), m_cookieLow(cookieLow), m_recipient(recipient), m_text(text), m_unicode(unicode) {}
    // 0 when the message does not fit `capacity`: it is never cut short.
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    DWORD m_cookieHigh, m_cookieLow;
    CString m_recipient;
    CString m_text;
    bool m_unicode;
};
