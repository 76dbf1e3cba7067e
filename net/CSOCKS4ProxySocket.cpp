/*
 * Runs the SOCKS4 handshake. Once the proxy connection is up, it resolves the target and sends one
 * 9-byte connect request. It then waits until the proxy's whole 8-byte answer is buffered and
 * reports the result through FinishHandshake.
 */
#include "net/CSOCKS4ProxySocket.h"

CSOCKS4ProxySocket::CSOCKS4ProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort,
                                       CMessageQueue* queue)
    : CProxySocket(handler, proxyHost, proxyPort, queue) {}

void CSOCKS4ProxySocket::BuildRequest(DWORD address, UINT port, BYTE request[kRequestSize]) {
    // Layout: version, command, port at offset 2, address at offset 4, and a zero byte that ends
    // the empty user id.
    CBuffer::Pack8(request, 4);                          // version
    CBuffer::Pack8(request + 1, 1);                      // command: connect
    CBuffer::Pack16(request + 2, static_cast<WORD>(port));  // target port
    CBuffer::PackBuffer(request + 4, &address, 4);       // target address, already in network order
    CBuffer::Pack8(request + 8, 0);                      // empty user id
}

bool CSOCKS4ProxySocket::GrantsTunnel(const BYTE* answer, int length) {
    // Byte 0 is the reply's version field, which SOCKS4 sets to 0; 0x5A in byte 1 means the
    // request was granted.
    return length == kAnswerSize && answer[0] == 0 && answer[1] == 0x5A;
}

void CSOCKS4ProxySocket::OnConnect(int error) {
    if (error) {
        FinishHandshake(error);
        return;
    }
    DWORD address;
    int failure = ResolveTarget(&address);
    if (failure) {
        FinishHandshake(failure);
        return;
    }
    BYTE request[kRequestSize];
    BuildRequest(address, m_nTargetPort, request);
    SendRequest(request, kRequestSize);
}

void CSOCKS4ProxySocket::OnReceive(int error) {
    if (!m_bHandshaking) {
        CSocket::OnReceive(error);
        return;
    }
    if (error) {
        FinishHandshake(error);
        return;
    }
    BYTE answer[kAnswerSize];
    // Peek leaves the bytes queued, so a short answer just waits for the next receive event.
    if (Peek(answer, kAnswerSize) < kAnswerSize) return;  // the rest of the answer is still to come
    Receive(answer, kAnswerSize, 0);
    if (GrantsTunnel(answer, kAnswerSize)) m_bGranted = 1;
    // FinishHandshake may delete the socket, so the flag is set before it and nothing follows it.
    FinishHandshake(m_bGranted ? 0 : WSAECONNREFUSED);
}
