// A socket that reaches its target through a SOCKS4 proxy. The target's
// name is resolved here (SOCKS4 carries only addresses) and the request
// carries an empty user id.
#pragma once

#include "net/CProxySocket.h"

class CSOCKS4ProxySocket : public CProxySocket {
public:
    CSOCKS4ProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort, CMessageQueue* queue);

    static constexpr int kRequestSize = 9;
    static constexpr int kAnswerSize = 8;

    // The connect request for `address` (network byte order) and `port`.
    static void BuildRequest(DWORD address, UINT port, BYTE request[kRequestSize]);
    // Whether an answer grants the tunnel: exactly 8 bytes, version 0 and
    // status 0x5A.
    static bool GrantsTunnel(const BYTE* answer, int length);

protected:
    // Resolves the target and sends the connect request.
    void OnConnect(int error) override;
    // While handshaking: once all 8 bytes of the proxy's answer have
    // arrived, takes them (and nothing after them) and judges them.
    void OnReceive(int error) override;
};
