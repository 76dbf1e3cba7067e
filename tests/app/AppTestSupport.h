// Helpers shared by the program's tests that sign in to the loopback
// server and act as the window thread themselves.
#pragma once

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/QuietEventHandler.h"
#include "tests/support/oscar/OscarWire.h"

namespace apptest {

// A raw server list of one group, `group`, holding `contacts`.
inline oscar::Bytes ListOf(std::initializer_list<std::string> contacts, const std::string& group = "General") {
    oscar::Writer list;
    list.U8(0).U16(uint16_t(1 + contacts.size()));
    list.U16(uint16_t(group.size())).Text(group).U16(1).U16(0).U16(1).U16(0);
    uint16_t item = 10;
    for (const std::string& contact : contacts)
        list.U16(uint16_t(contact.size())).Text(contact).U16(1).U16(item++).U16(0).U16(0);
    return list.U32(0).Get();
}

// The test's thread is the window thread: it answers what other threads
// send its windows while it waits.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    return DeviceWaitUntil(condition, DWORD(milliseconds));
}

// The other party's engine: keeps its sign-in result and the texts it
// receives (the engine reports them on its own loop thread).
class PeerEvents : public QuietEventHandler {
public:
    void OnLogin(int result) override {
        std::lock_guard<std::mutex> guard(lock);
        login = result;
    }
    void OnReceivMessage(CCLItem*, int, CString text) override {
        std::lock_guard<std::mutex> guard(lock);
        received.push_back(std::u16string(static_cast<const WCHAR*>(text)));
    }
    std::vector<std::u16string> Received() {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }
    std::mutex lock;
    int login = 1;
    std::vector<std::u16string> received;
};

}  // namespace apptest
