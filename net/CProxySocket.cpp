#include "net/CProxySocket.h"

CProxySocket::CProxySocket(CSocketEventHandler* handler, CString proxyHost, UINT proxyPort, CMessageQueue* queue)
    : CSocket(handler, queue),
      m_sProxyHost(proxyHost),
      m_nProxyPort(proxyPort),
      m_nTargetPort(0),
      m_bHandshaking(0),
      m_bGranted(0) {}

CResult CProxySocket::Connect(const WCHAR* host, UINT port) {
    m_sTargetHost = CString(host);
    m_nTargetPort = port;
    m_bHandshaking = 1;
    m_bGranted = 0;
    CResult result = CSocket::Connect(m_sProxyHost, m_nProxyPort);
    return result == 0 ? WSAEWOULDBLOCK : kConnectFailed;
}

void CProxySocket::FinishHandshake(int error) {
    m_bHandshaking = 0;
    // The server's first bytes may have come with the proxy's answer; they
    // reach the owner right after the connect event.
    if (error == 0) AnnounceBufferedData();
    CSocket::OnConnect(error);
}

bool CProxySocket::SendRequest(const void* data, int length) {
    int sent = Send(data, length, 0);
    if (sent == length) return true;
    // A part of a message this small cannot be sent on a new connection
    // unless the connection is already broken.
    FinishHandshake(sent < 0 ? WSAGetLastError() : WSAECONNABORTED);
    return false;
}
