// The device's connection manager, which brings up the data connection
// (GPRS, Wi-Fi, desktop pass-through) that Internet traffic needs and
// reports its state. The stand-in has one data connection, up unless a
// test says otherwise: every requested connection reports its state.
#pragma once

#include "platform/runtime/Types.h"

typedef LONG HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline bool operator==(const GUID& left, const GUID& right) {
    for (int i = 0; i < 8; ++i)
        if (left.Data4[i] != right.Data4[i]) return false;
    return left.Data1 == right.Data1 && left.Data2 == right.Data2 && left.Data3 == right.Data3;
}

// The destination network "the Internet" {436EF144-B4FB-4863-A041-8F905A62C572}.
extern const GUID IID_DestNetInternet;

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;      // sizeof(CONNMGR_CONNECTIONINFO)
    DWORD dwParams;    // which of the optional members below are given
    DWORD dwFlags;     // proxies the caller can use (CONNMGR_FLAG_*)
    DWORD dwPriority;  // CONNMGR_PRIORITY_*
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;  // with CONNMGR_PARAM_GUIDDESTNET
    void* hWnd;        // window and message for status notices (unused here)
    UINT uMsg;
    LONG_PTR lParam;
    DWORD ulMaxCost;
    DWORD ulMinRcvBw;
    DWORD ulMaxConnLatency;
};

constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
constexpr DWORD CONNMGR_PARAM_MAXCOST = 0x2;
constexpr DWORD CONNMGR_PARAM_MINRCVBW = 0x4;
constexpr DWORD CONNMGR_PARAM_MAXCONNLATENCY = 0x8;
constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x08000;
constexpr DWORD CONNMGR_PRIORITY_USERBACKGROUND = 0x02000;
constexpr DWORD CONNMGR_PRIORITY_USERIDLE = 0x00800;

// Connection states: up to CONNMGR_STATUS_CONNECTED the connection can be
// used; everything above it (suspended, disconnected, waiting) means no.
constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
constexpr DWORD CONNMGR_STATUS_SUSPENDED = 0x11;
constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;
constexpr DWORD CONNMGR_STATUS_CONNECTIONCANCELED = 0x22;
constexpr DWORD CONNMGR_STATUS_CONNECTIONDISABLED = 0x23;
constexpr DWORD CONNMGR_STATUS_NOPATHTODESTINATION = 0x24;
constexpr DWORD CONNMGR_STATUS_WAITINGFORPATH = 0x25;
constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;
constexpr DWORD CONNMGR_STATUS_WAITINGDISCONNECTION = 0x80;

// Requests a connection and waits up to `timeout` ms for it. Gives a
// connection handle whatever the outcome (S_OK when the data connection is
// up, E_FAIL when it is not) and its state in `*status` when given;
// E_INVALIDARG for a null argument or a wrong cbSize.
HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout,
                                       DWORD* status);
// The state of a requested connection; E_INVALIDARG for an unknown handle.
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
// Gives a requested connection back; `cache` is how long (seconds) the
// device may keep the link up for other users.
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

// Test controls (no such calls exist on the device): the state every
// connection reports from now on (at start CONNMGR_STATUS_CONNECTED), the
// number of requests made so far, and the arguments of the last one.
void SetDataConnectionStatus(DWORD status);
DWORD GetDataConnectionRequestCount();
BOOL GetLastDataConnectionRequest(CONNMGR_CONNECTIONINFO* info, DWORD* timeout);
// While `gate` (an event) is set, each request waits for it to be signalled,
// at most its time-out, as a slow link would keep it; null answers at once.
// Reset the gate before closing the event. GetDataConnectionWaiting: how
// many requests wait at the gate now.
void SetDataConnectionGate(HANDLE gate);
DWORD GetDataConnectionWaiting();
