// A socket that reaches its target through an HTTP proxy's CONNECT
// method, without proxy authentication. The request always names port 443,
// whatever port Connect was given: HTTP proxies commonly open tunnels to
// that port only, and the ICQ login and session servers answer there too.
#pragma once

#include "net/CProxySocket.h"

class CHTTPProxySocket : public CProxySocket {
public:
    CHTTPProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort, CMessageQueue* queue);

    // The request for `host` (ANSI bytes) in `buffer` of kRequestSize bytes,
    // zero-terminated; its length without the zero, or -1 when it does not
    // fit (host names longer than 180 bytes).
    static int FormatRequest(const char* host, char* buffer);
    // The length of the proxy's answer at the start of `bytes`: up to and
    // including the blank line that ends its header; 0 while that line has
    // not arrived, -1 when none comes within kAnswerSize bytes.
    static int AnswerLength(const char* bytes, int length);
    // The status code of an answer: the decimal number between its first
    // and second blank ("HTTP/1.0 200 Connection established" gives 200);
    // -1 when the answer has fewer than two blanks.
    static int StatusCode(const char* answer, int length);

    static constexpr int kRequestSize = 255;
    // The longest answer taken.
    static constexpr int kAnswerSize = 1024;

protected:
    // Sends the CONNECT request.
    void OnConnect(int error) override;
    // While handshaking: once the whole answer has arrived, takes it (and
    // nothing after it) and judges its status code.
    void OnReceive(int error) override;
};
