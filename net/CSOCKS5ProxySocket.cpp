/*
 * Runs the SOCKS5 handshake in two rounds tracked by m_nStage: a greeting that offers no
 * authentication, then a connect request for the target's IPv4 address, resolved here. Each
 * receive event peeks at the buffered bytes and returns until the current answer is whole. It then
 * takes exactly that answer, so any target bytes after it stay for the owner. Every failure resets
 * the stage to idle and ends the handshake with an error.
 */
#include "net/CSOCKS5ProxySocket.h"

CSOCKS5ProxySocket::CSOCKS5ProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort,
                                       CMessageQueue* queue)
    : CProxySocket(handler, proxyHost, proxyPort, queue), m_nStage(kIdle) {}

CResult CSOCKS5ProxySocket::Connect(const WCHAR* host, UINT port) {
    // Reset so that receive events arriving before the new greeting is sent are ignored.
    m_nStage = kIdle;
    return CProxySocket::Connect(host, port);
}

void CSOCKS5ProxySocket::BuildGreeting(BYTE greeting[kGreetingSize]) {
    CBuffer::Pack8(greeting, 5);      // version
    CBuffer::Pack8(greeting + 1, 1);  // one method offered:
    CBuffer::Pack8(greeting + 2, 0);  // no authentication
}

bool CSOCKS5ProxySocket::AcceptsGreeting(const BYTE* answer, int length) {
    return length == kGreetingAnswerSize && answer[0] == 5 && answer[1] == 0;
}

void CSOCKS5ProxySocket::BuildRequest(DWORD address, UINT port, BYTE request[kRequestSize]) {
    CBuffer::Pack8(request, 5);                           // version
    CBuffer::Pack8(request + 1, 1);                       // command: connect
    CBuffer::Pack8(request + 2, 0);                       // reserved
    CBuffer::Pack8(request + 3, 1);                       // address type: IPv4
    CBuffer::PackBuffer(request + 4, &address, 4);        // target address, already in network order
    CBuffer::Pack16(request + 8, static_cast<WORD>(port));  // target port
}

int CSOCKS5ProxySocket::AnswerLength(const BYTE* bytes, int length) {
    // Example: an IPv4 reply (type 1) is 4 + 4 + 2 = 10 bytes; a domain reply with length byte 7
    // is 4 + 1 + 7 + 2 = 14 bytes.
    if (length < 4) return 0;
    int address;
    switch (bytes[3]) {
    case 1: address = 4; break;    // IPv4
    case 4: address = 16; break;   // IPv6
    case 3:                        // a domain name after its length byte
        if (length < 5) return 0;
        address = 1 + bytes[4];
        break;
    // An unknown address type cannot be measured, and TakeRequestAnswer treats it as a refusal.
    default: return -1;
    }
    int total = 4 + address + 2;
    return length >= total ? total : 0;
}

bool CSOCKS5ProxySocket::GrantsTunnel(const BYTE* answer, int length) {
    return length >= 2 && answer[0] == 5 && answer[1] == 0;
}

void CSOCKS5ProxySocket::OnConnect(int error) {
    if (error) {
        FinishHandshake(error);
        return;
    }
    BYTE greeting[kGreetingSize];
    BuildGreeting(greeting);
    // The stage is set before sending because SendRequest may end the handshake, after which the
    // socket must not be touched.
    m_nStage = kGreetingSent;
    SendRequest(greeting, kGreetingSize);
}

void CSOCKS5ProxySocket::OnReceive(int error) {
    if (!m_bHandshaking) {
        CSocket::OnReceive(error);
        return;
    }
    // Receive events before the greeting is sent, or after the result is settled, are ignored and
    // their bytes stay buffered.
    if (m_nStage != kGreetingSent && m_nStage != kRequestSent) return;
    if (error) {
        m_nStage = kIdle;
        FinishHandshake(error);
        return;
    }
    if (m_nStage == kGreetingSent)
        TakeGreetingAnswer();
    else
        TakeRequestAnswer();
}

void CSOCKS5ProxySocket::TakeGreetingAnswer() {
    BYTE answer[kGreetingAnswerSize];
    if (Peek(answer, kGreetingAnswerSize) < kGreetingAnswerSize) return;  // the rest is still to come
    Receive(answer, kGreetingAnswerSize, 0);
    if (!AcceptsGreeting(answer, kGreetingAnswerSize)) {
        m_nStage = kIdle;
        FinishHandshake(WSAECONNREFUSED);
        return;
    }
    DWORD address;
    int failure = ResolveTarget(&address);
    if (failure) {
        m_nStage = kIdle;
        FinishHandshake(failure);
        return;
    }
    BYTE request[kRequestSize];
    BuildRequest(address, m_nTargetPort, request);
    m_nStage = kRequestSent;
    SendRequest(request, kRequestSize);
}

void CSOCKS5ProxySocket::TakeRequestAnswer() {
    BYTE answer[kLongestAnswer];
    int length = AnswerLength(answer, Peek(answer, kLongestAnswer));
    if (length == 0) return;  // the rest is still to come
    // A malformed reply (-1) is not taken from the socket; the handshake ends as refused.
    if (length > 0) Receive(answer, length, 0);  // what follows is the target's
    if (length > 0 && GrantsTunnel(answer, length)) {
        m_nStage = kGranted;
        m_bGranted = 1;
        FinishHandshake(0);
    } else {
        m_nStage = kIdle;
        FinishHandshake(WSAECONNREFUSED);
    }
}
