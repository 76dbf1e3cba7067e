// The callbacks of a socket's owner. A socket calls them on the thread of
// the message loop whose queue it was given, never on the socket worker;
// each receives the event's error number, 0 for none. Every callback does
// nothing unless overridden.
#pragma once

class CSocket;

class CSocketEventHandler {
protected:
    // A connection attempt finished: 0 = connected.
    virtual void OnConnect(int) {}
    // Bytes arrived in the socket's receive buffer (take them with
    // CSocket::Receive), or a read failed.
    virtual void OnReceive(int) {}
    // The socket can take more outgoing bytes; repeats about every 100 ms
    // while the connection is up.
    virtual void OnSend(int) {}
    // The connection ended: the peer closed it (0), reset it (10054), or the
    // device's data connection went down (0). The owner closes the socket.
    virtual void OnClose(int) {}

    // Owners are not deleted through this interface; virtual all the same,
    // so that a class deriving from it never needs to ask.
    virtual ~CSocketEventHandler() = default;

    friend class CSocket;
};
