// What the three proxy sockets share: a socket that connects to a proxy
// instead of its target, runs the proxy's handshake inside its own event
// operations and only then tells its owner that the connection is up.
// Afterwards it behaves as a plain socket: received bytes go to the
// owner's OnReceive and Send writes straight through the tunnel.
//
// The owner hears the handshake's end as OnConnect: 0 when the proxy opened
// the tunnel; WSAECONNREFUSED when the proxy refused it or answered with
// something no proxy would; otherwise the error that ended the handshake
// (the connection to the proxy failed, the target's name did not resolve,
// the request could not be sent or the answer not read). Each answer is
// waited for until it has arrived whole and taken exactly; what follows it
// belongs to the target and reaches the owner right after the connect
// event. Send and close events reach the owner throughout.
#pragma once

#include "core/CString.h"
#include "net/CSocket.h"

class CProxySocket : public CSocket {
public:
    // Keeps the target and starts connecting to the proxy. WSAEWOULDBLOCK
    // (10035) when the connection is under way, 2 when it could not start.
    CResult Connect(const WCHAR* host, UINT port) override;

    // Whether the proxy's answer opened the tunnel.
    int IsGranted() const { return m_bGranted; }

    // Connect's answer when the connection to the proxy could not start.
    static constexpr int kConnectFailed = 2;

protected:
    CProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort, CMessageQueue* queue);

    // Ends the handshake and tells the owner. The owner may delete the
    // socket from inside its callback: callers touch nothing afterwards.
    void FinishHandshake(int error);
    // Sends one handshake message whole; otherwise ends the handshake with
    // the send's error and returns false.
    bool SendRequest(const void* data, int length);
    // The target's IPv4 address (network byte order); 0 or the error.
    int ResolveTarget(DWORD* address) { return ResolveHost(m_sTargetHost, address); }

    CString m_sProxyHost;
    UINT m_nProxyPort;
    CString m_sTargetHost;
    UINT m_nTargetPort;
    int m_bHandshaking;  // from Connect until the proxy's answer is taken
    int m_bGranted;
};
