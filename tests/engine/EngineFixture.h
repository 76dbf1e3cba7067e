// An engine signed in (or signing in) against the loopback test server, with
// the program's side played by a loop and a handler that records events.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "snacwire/CSnacwire.h"
#include "tests/support/oscar/OscarTestServer.h"

// One handler call as the program saw it.
struct Event {
    std::string name;  // "OnLogin", "OnMenuChanged", ...
    int value = 0;     // OnLogin's result
    CCLItem* item = nullptr;
    std::u16string text;
    CCLGroup* group = nullptr;  // the group events' group
};

class EventRecorder : public CProtocolEventHandler {
public:
    std::vector<Event> Events();
    std::vector<std::string> Names();
    // Waits until an event matches; false after `milliseconds`.
    bool WaitFor(std::function<bool(const Event&)> match, int milliseconds = 10000);
    bool WaitForLogin(int result, int milliseconds = 10000);
    // Waits until `count` events match.
    bool WaitForCount(std::function<bool(const Event&)> match, size_t count, int milliseconds = 10000);
    size_t Count(std::function<bool(const Event&)> match);
    // Waits until `count` events named `name` have arrived in all.
    bool WaitForCount(const std::string& name, size_t count, int milliseconds = 10000);
    size_t Count(const std::string& name);
    void Clear();

    void OnLogin(int result) override;
    void OnLogoff() override;
    void OnContactLogin(CCLItem* item) override;
    void OnContactLogoff(CCLItem* item) override;
    void OnContactAdd(CCLItem* item) override;
    void OnContactUpdate(CCLItem* item) override;
    void OnContactDelete(CCLItem* item, HANDLE release) override;
    void OnGroupAdd(CCLGroup* group) override;
    void OnGroupUpdate(CCLGroup* group) override;
    void OnGroupDelete(CCLGroup* group) override;
    void OnReceivMessage(CCLItem* sender, int kind, CString text) override;
    void OnMenuChanged() override;

protected:
    void Add(Event event);

private:
    std::mutex m_lock;
    std::condition_variable m_added;
    std::vector<Event> m_events;
    // Events by name, so that waiting for many stays cheap.
    std::map<std::string, size_t> m_counts;
};

class EngineTest : public testing::Test {
protected:
    static constexpr const char* kUin = "111111";
    static constexpr const char* kPassword = "secret";

    void SetUp() override;
    void TearDown() override;
    // Builds the engine pointed at the test server's login listener.
    void MakeEngine();
    // Signs in and waits for OnLogin(0).
    void SignIn(WORD status = 0);
    std::vector<oscar::RecordedFrame> ClientSnacs(uint16_t family, uint16_t subtype);
    // Waits until the client has sent `count` SNACs of this kind.
    bool WaitForSnacCount(uint16_t family, uint16_t subtype, size_t count, int milliseconds = 10000);

    oscar::TestServer server;
    EventRecorder events;
    std::unique_ptr<CMessageLoop> programLoop;
    CAppContext context;
    std::unique_ptr<CSnacwire> engine;
};
