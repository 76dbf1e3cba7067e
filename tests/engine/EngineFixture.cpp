/*
 * Runs an engine against the loopback test server and records every call it makes to the program's
 * handler. EventRecorder's handler methods each turn their call into an Event and pass it to Add.
 * Add appends the event and bumps a per-name count under one mutex, then wakes every waiter. The
 * WaitFor and WaitForCount methods check their condition against every event recorded since the
 * last Clear, so an event that arrived before the wait began still satisfies it. EngineTest owns
 * the server, the recorder, the program loop and the engine, and tears them down in the reverse
 * order.
 */
#include "tests/engine/EngineFixture.h"
#include "platform/ui/Device.h"

#include <algorithm>
#include <chrono>

// Returns a copy taken under the lock, so callers can iterate while handler threads keep adding.
std::vector<Event> EventRecorder::Events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

std::vector<std::string> EventRecorder::Names() {
    std::vector<std::string> names;
    for (const Event& event : Events()) names.push_back(event.name);
    return names;
}

// The predicate is checked on entry and again after each notify or spurious wakeup; false comes
// back only if no event matches when the time runs out.
bool EventRecorder::WaitFor(std::function<bool(const Event&)> match, int milliseconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_added.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
        for (const Event& event : m_events)
            if (match(event)) return true;
        return false;
    });
}

bool EventRecorder::WaitForLogin(int result, int milliseconds) {
    return WaitFor([result](const Event& e) { return e.name == "OnLogin" && e.value == result; }, milliseconds);
}

// Recounts the whole list on each wakeup, so the cost grows with the number of events; the
// name-based overload below uses m_counts instead.
bool EventRecorder::WaitForCount(std::function<bool(const Event&)> match, size_t count, int milliseconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_added.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
        return size_t(std::count_if(m_events.begin(), m_events.end(), match)) >= count;
    });
}

size_t EventRecorder::Count(std::function<bool(const Event&)> match) {
    std::lock_guard<std::mutex> guard(m_lock);
    return size_t(std::count_if(m_events.begin(), m_events.end(), match));
}

bool EventRecorder::WaitForCount(const std::string& name, size_t count, int milliseconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    // operator[] inserts a zero entry for a name not yet seen, which reads as a count of 0.
    return m_added.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return m_counts[name] >= count; });
}

size_t EventRecorder::Count(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counts[name];
}

// Both containers are cleared together so that counts by name and the event list stay in
// agreement.
void EventRecorder::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
    m_counts.clear();
}

void EventRecorder::Add(Event event) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The count and the list change under the same lock, and notify_all wakes every waiter so each
    // rechecks its own condition.
    ++m_counts[event.name];
    m_events.push_back(std::move(event));
    m_added.notify_all();
}

void EventRecorder::OnLogin(int result) { Add({"OnLogin", result, nullptr, {}}); }
void EventRecorder::OnLogoff() { Add({"OnLogoff", 0, nullptr, {}}); }
void EventRecorder::OnContactLogin(CCLItem* item) { Add({"OnContactLogin", 0, item, {}}); }
void EventRecorder::OnContactLogoff(CCLItem* item) { Add({"OnContactLogoff", 0, item, {}}); }
void EventRecorder::OnContactAdd(CCLItem* item) { Add({"OnContactAdd", 0, item, {}}); }
void EventRecorder::OnContactUpdate(CCLItem* item) { Add({"OnContactUpdate", 0, item, {}}); }
// The event is recorded before the semaphore is released, so whoever waits on `release` finds it
// already in the list.
void EventRecorder::OnContactDelete(CCLItem* item, HANDLE release) {
    Add({"OnContactDelete", 0, item, {}});
    ReleaseSemaphore(release, 1, nullptr);
}
// Group events leave item null and fill the fifth field instead.
void EventRecorder::OnGroupAdd(CCLGroup* group) { Add({"OnGroupAdd", 0, nullptr, {}, group}); }
void EventRecorder::OnGroupUpdate(CCLGroup* group) { Add({"OnGroupUpdate", 0, nullptr, {}, group}); }
void EventRecorder::OnGroupDelete(CCLGroup* group) { Add({"OnGroupDelete", 0, nullptr, {}, group}); }
// The sender's message kind is kept in `value`, and the text is copied up to its first zero.
void EventRecorder::OnReceivMessage(CCLItem* sender, int kind, CString text) {
    Add({"OnReceivMessage", kind, sender, std::u16string(static_cast<const WCHAR*>(text))});
}
void EventRecorder::OnMenuChanged() { Add({"OnMenuChanged", 0, nullptr, {}}); }

void EngineTest::SetUp() {
    // The device is reset both before the account is registered and after teardown, so no test
    // sees another test's device state.
    DeviceReset();
    server.AddAccount(kUin, kPassword);
    programLoop = std::make_unique<CMessageLoop>();
}

void EngineTest::TearDown() {
    if (engine) {
        // Whatever the test did to the list, the index by identifier names
        // exactly what the groups and the temporary items hold.
        const auto& list = static_cast<const CICQContactList&>(engine->GetContactList());
        ContactListGuard guard(list);
        EXPECT_TRUE(list.IndexMatchesLists());
    }
    // The engine was built with programLoop's queue, so it is destroyed before the loop.
    engine.reset();
    programLoop.reset();
    DeviceReset();
}

void EngineTest::MakeEngine() {
    engine = std::make_unique<CSnacwire>(&events, programLoop->GetMessageQueue(), &context);
    engine->EditSettings([this](CICQSettings& settings) {
        // These values match kUin and kPassword, the account that SetUp registered on the server.
        settings.uin = CString(u"111111");
        settings.password = CString(u"secret");
        settings.serverHost = CString(u"127.0.0.1");
        settings.serverPort = server.LoginPort();
    });
}

void EngineTest::SignIn(WORD status) {
    // The engine is built only if a test has not already called MakeEngine itself.
    if (!engine) MakeEngine();
    engine->Login(status);
    // A failed ASSERT here returns only from SignIn, so callers continue unless they check for a
    // fatal failure.
    ASSERT_TRUE(events.WaitForLogin(0)) << "no OnLogin(0)";
    // The session goes online (state 2) right after the event is posted.
    for (int i = 0; i < 1000 && engine->GetSessionState() != 2; ++i) Sleep(5);
    ASSERT_EQ(engine->GetSessionState(), 2);
    ASSERT_TRUE(server.WaitUntilReady(kUin));  // the server has taken the client's last packets
}

std::vector<oscar::RecordedFrame> EngineTest::ClientSnacs(uint16_t family, uint16_t subtype) {
    std::vector<oscar::RecordedFrame> found;
    // Frames without a SNAC are skipped; matching frames are copied out in the order the server
    // recorded them.
    for (const auto& frame : server.Frames())
        if (frame.snac && frame.snac->family == family && frame.snac->subtype == subtype) found.push_back(frame);
    return found;
}

bool EngineTest::WaitForSnacCount(uint16_t family, uint16_t subtype, size_t count, int milliseconds) {
    return server.WaitForSnacCount(family, subtype, count, milliseconds);
}
