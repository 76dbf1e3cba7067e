#include "net/CHTTPProxySocket.h"

#include <climits>
#include <cstdio>

CHTTPProxySocket::CHTTPProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort,
                                   CMessageQueue* queue)
    : CProxySocket(handler, proxyHost, proxyPort, queue) {}

int CHTTPProxySocket::FormatRequest(const char* host, char* buffer) {
    int length = std::snprintf(buffer, kRequestSize,
                               "CONNECT %s:%d HTTP/1.0\r\nConnection: Keep-Alive\r\nUser-agent: Mozilla/4.0\r\n\r\n",
                               host, 443);
    return length >= 0 && length < kRequestSize ? length : -1;
}

int CHTTPProxySocket::AnswerLength(const char* bytes, int length) {
    int searched = length < kAnswerSize ? length : kAnswerSize;
    for (int end = 4; end <= searched; ++end)
        if (bytes[end - 4] == '\r' && bytes[end - 3] == '\n' && bytes[end - 2] == '\r' && bytes[end - 1] == '\n')
            return end;
    return length < kAnswerSize ? 0 : -1;
}

int CHTTPProxySocket::StatusCode(const char* answer, int length) {
    CString text(answer, length, 0);
    int first = text.Find(u" ", 0);
    if (first < 0) return -1;
    int second = text.Find(u" ", first + 1);
    if (second < 0) return -1;

    // Read as the C library reads a decimal number: leading white space, a
    // sign, digits up to the first other character; none gives 0. Values
    // past the int range stop at its ends.
    const WCHAR* digit = static_cast<const WCHAR*>(text) + first + 1;
    const WCHAR* end = static_cast<const WCHAR*>(text) + second;
    while (digit < end && (*digit == u'\t' || (*digit >= u'\n' && *digit <= u'\r'))) ++digit;
    bool negative = digit < end && *digit == u'-';
    if (digit < end && (*digit == u'-' || *digit == u'+')) ++digit;
    long long value = 0;
    for (; digit < end && *digit >= u'0' && *digit <= u'9'; ++digit)
        if (value <= INT_MAX) value = value * 10 + (*digit - u'0');
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void CHTTPProxySocket::OnConnect(int error) {
    if (error) {
        FinishHandshake(error);
        return;
    }
    char* host = m_sTargetHost.GetMultiByteBuffer();
    if (!host) {
        FinishHandshake(WSAEINVAL);
        return;
    }
    char request[kRequestSize] = {};
    int length = FormatRequest(host, request);
    m_sTargetHost.FreeMultiByteBuffer(host);
    if (length < 0) {
        FinishHandshake(WSAENAMETOOLONG);
        return;
    }
    SendRequest(request, length);
}

void CHTTPProxySocket::OnReceive(int error) {
    if (!m_bHandshaking) {
        CSocket::OnReceive(error);
        return;
    }
    if (error) {
        FinishHandshake(error);
        return;
    }
    char answer[kAnswerSize];
    int length = AnswerLength(answer, Peek(answer, kAnswerSize));
    if (length == 0) return;  // the rest of the answer is still to come
    if (length < 0) {
        FinishHandshake(WSAECONNREFUSED);  // no answer a proxy would give
        return;
    }
    // What follows the answer is the target's and stays for the owner.
    Receive(answer, length, 0);
    if (StatusCode(answer, length) == 200) m_bGranted = 1;
    FinishHandshake(m_bGranted ? 0 : WSAECONNREFUSED);
}
