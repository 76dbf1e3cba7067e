// A socket that reaches its target through a SOCKS5 proxy: a greeting
// that offers only "no authentication", then a connect request by IPv4
// address (the target's name is resolved here).
#pragma once

#include "net/CProxySocket.h"

class CSOCKS5ProxySocket : public CProxySocket {
public:
    CSOCKS5ProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort, CMessageQueue* queue);

    // Also returns the handshake to its first stage.
    CResult Connect(const WCHAR* host, UINT port) override;

    enum Stage { kIdle = 0, kGreetingSent = 1, kRequestSent = 2, kGranted = 3 };
    int GetStage() const { return m_nStage; }

    static constexpr int kGreetingSize = 3;
    static constexpr int kGreetingAnswerSize = 2;
    static constexpr int kRequestSize = 10;
    // A reply naming its bound address by domain name: the longest there is.
    static constexpr int kLongestAnswer = 4 + 1 + 255 + 2;

    static void BuildGreeting(BYTE greeting[kGreetingSize]);
    // Whether the proxy accepted the greeting: exactly 05 00.
    static bool AcceptsGreeting(const BYTE* answer, int length);
    // The connect request for `address` (network byte order) and `port`.
    static void BuildRequest(DWORD address, UINT port, BYTE request[kRequestSize]);
    // The length of the answer to the connect request at the start of
    // `bytes`, which depends on the type of the address it carries: 0 while
    // it has not all arrived, -1 for an unknown address type.
    static int AnswerLength(const BYTE* bytes, int length);
    // Whether the answer to the connect request grants the tunnel: version
    // 5 and status 0.
    static bool GrantsTunnel(const BYTE* answer, int length);

protected:
    // Sends the greeting.
    void OnConnect(int error) override;
    // While handshaking: once the whole answer to the stage's message has
    // arrived, takes it (and nothing after it) and judges it.
    void OnReceive(int error) override;

private:
    void TakeGreetingAnswer();
    void TakeRequestAnswer();

    int m_nStage;  // a Stage; kIdle also after a refusal
};
