// Messaging family (0x0004): message parameters and, later, the messages
// themselves.
#pragma once

#include <string>
#include <utility>

#include "core/CString.h"
#include "core/CTLV.h"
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

// 0x0004/0x0007: an incoming message on channel 1, 2 or 4. All TLVs are
// kept; the message's own TLVs follow the first `fixedTlvCount`.
class CSRV_CLIENT_ICBM : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;
    // The message text as the channel and its encoding say; empty when the
    // message carries none. Also reads a channel-2 message's sequence.
    CString Text();

    DWORD cookieHigh = 0, cookieLow = 0;
    WORD messageChannel = 0;
    CString sender;
    WORD warningLevel = 0;
    WORD fixedTlvCount = 0;
    CTLVCol tlvs;
    WORD messageSequence = 0;  // from a channel-2 message's extension data
};

// 0x0004/0x000B: the client's acknowledgement of a received message.
class CCLI_SEND_ICBM_ACK_CH2 : public CClientPacket<CSNACPacket> {
public:
    CCLI_SEND_ICBM_ACK_CH2(WORD sequence, DWORD cookieHigh, DWORD cookieLow, const CString& sender,
                           WORD messageSequence)
        : CClientPacket(sequence, 0, 0x0004, 0x000B, 0, 0x0000000B),
          m_cookieHigh(cookieHigh), m_cookieLow(cookieLow), m_sender(sender), m_messageSequence(messageSequence) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    DWORD m_cookieHigh, m_cookieLow;
    CString m_sender;
    WORD m_messageSequence;
};

// 0x0004/0x000B: the answer to an Xtraz request, a plug-in message carrying
// `answer` (UTF-8, see XtrazAnswerText) with the request's cookie and
// message sequence.
class CCLI_SEND_ICBM_CUSTOM_STATUS_RESPONSE : public CClientPacket<CSNACPacket> {
public:
    CCLI_SEND_ICBM_CUSTOM_STATUS_RESPONSE(WORD sequence, DWORD cookieHigh, DWORD cookieLow, const CString& requester,
                                          WORD messageSequence, std::string answer)
        : CClientPacket(sequence, 0, 0x0004, 0x000B, 0, 0x0000000B),
          m_cookieHigh(cookieHigh), m_cookieLow(cookieLow), m_requester(requester),
          m_messageSequence(messageSequence), m_answer(std::move(answer)) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    DWORD m_cookieHigh, m_cookieLow;
    CString m_requester;
    WORD m_messageSequence;
    std::string m_answer;
};
