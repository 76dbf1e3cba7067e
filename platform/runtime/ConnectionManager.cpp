/*
 * Emulates the connection manager over one process-wide data connection whose state tests control.
 * Each establish call counts itself, records its arguments under the lock and, if a gate event is
 * set, waits on it outside the lock before registering a new connection handle. Status and release
 * accept only handles that look up as a ConnectionObject. The test calls set the status and gate
 * and read the counters and the last request.
 */
#include "platform/runtime/ConnectionManager.h"

#include <atomic>
#include <mutex>

#include "platform/runtime/Handles.h"
#include "platform/runtime/Threads.h"

const GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

namespace {

// A requested connection: every one of them rides on the device's single
// data connection.
class ConnectionObject : public platform::KernelObject {};

// The atomics are read without the lock; the fields marked as guarded are touched only under it.
struct DataConnection {
    std::atomic<DWORD> status{CONNMGR_STATUS_CONNECTED};
    std::atomic<DWORD> requests{0};
    std::mutex lock;
    bool requested = false;  // guarded by lock, with the two below
    CONNMGR_CONNECTIONINFO lastInfo{};
    DWORD lastTimeout = 0;
    HANDLE gate = nullptr;  // guarded by lock
    std::atomic<DWORD> waiting{0};
};

DataConnection& Device() {
    static DataConnection* device = new DataConnection;  // lives until the process ends
    return *device;
}

}  // namespace

HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout,
                                       DWORD* status) {
    if (!info || !connection || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) return E_INVALIDARG;
    DataConnection& device = Device();
    ++device.requests;
    HANDLE gate = nullptr;
    {
        std::lock_guard<std::mutex> guard(device.lock);
        device.requested = true;
        device.lastInfo = *info;
        device.lastTimeout = timeout;
        // The gate is copied out so the wait runs unlocked, and SetDataConnectionGate or
        // GetLastDataConnectionRequest never block for a whole time-out.
        gate = device.gate;
    }
    if (gate) {
        ++device.waiting;
        // The wait's outcome is ignored: a time-out and a signal both go on to hand out a
        // connection.
        WaitForSingleObject(gate, timeout);
        --device.waiting;
    }
    *connection = platform::RegisterHandle(std::make_shared<ConnectionObject>());
    // Read after the wait, so a status set while a request waits at the gate is the one it
    // reports.
    DWORD now = device.status.load();
    if (status) *status = now;
    return now == CONNMGR_STATUS_CONNECTED ? S_OK : E_FAIL;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
    if (!status || !platform::LookupHandleAs<ConnectionObject>(connection)) return E_INVALIDARG;
    *status = Device().status.load();
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG) {
    if (!platform::LookupHandleAs<ConnectionObject>(connection)) return E_INVALIDARG;
    platform::UnregisterHandle(connection);
    return S_OK;
}

void SetDataConnectionStatus(DWORD status) { Device().status.store(status); }

void SetDataConnectionGate(HANDLE gate) {
    std::lock_guard<std::mutex> guard(Device().lock);
    Device().gate = gate;
}

DWORD GetDataConnectionWaiting() { return Device().waiting.load(); }

DWORD GetDataConnectionRequestCount() { return Device().requests.load(); }

BOOL GetLastDataConnectionRequest(CONNMGR_CONNECTIONINFO* info, DWORD* timeout) {
    DataConnection& device = Device();
    std::lock_guard<std::mutex> guard(device.lock);
    if (!device.requested) return FALSE;
    if (info) *info = device.lastInfo;
    if (timeout) *timeout = device.lastTimeout;
    return TRUE;
}
