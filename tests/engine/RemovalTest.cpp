// The removal handshake: a contact leaves the list at once, and is freed
// only after the program has let go of it, however late that is; deletions
// racing with events in flight never touch a freed item (run under ASan and
// ThreadSanitizer).
#include <mutex>
#include <set>
#include <thread>

#include "tests/engine/ServerListFixture.h"

namespace {

// A program side that keeps the items it was told about, reads them on every
// event, and releases removed ones when the test says (or at once).
class ProgramSide : public EventRecorder {
public:
    void OnContactAdd(CCLItem* item) override {
        Touch(item);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_live.insert(item);
        }
        EventRecorder::OnContactAdd(item);
    }
    void OnContactUpdate(CCLItem* item) override {
        Touch(item);
        EventRecorder::OnContactUpdate(item);
    }
    void OnReceivMessage(CCLItem* sender, int kind, CString text) override {
        Touch(sender);
        EventRecorder::OnReceivMessage(sender, kind, text);
    }
    void OnContactDelete(CCLItem* item, HANDLE release) override {
        Touch(item);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_live.erase(item);
            if (m_hold) {
                m_held.push_back(release);
                release = nullptr;
            }
        }
        Add({"OnContactDelete", 0, item, {}});
        if (release) ReleaseSemaphore(release, 1, nullptr);
    }
    void Hold(bool hold) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hold = hold;
    }
    // Lets go of every item held so far.
    void ReleaseHeld() {
        std::lock_guard<std::mutex> guard(m_lock);
        for (HANDLE release : m_held) ReleaseSemaphore(release, 1, nullptr);
        m_held.clear();
    }
    // Runs `act` on one live item while it cannot be released (as a window
    // does with a row it shows).
    template <class Act>
    bool WithLiveItem(Act act) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_live.empty()) return false;
        auto at = m_live.begin();
        std::advance(at, m_pick++ % m_live.size());
        act(*at);
        return true;
    }

private:
    static void Touch(CCLItem* item) {
        // Reads the item as a window would draw it: freed memory shows here.
        volatile size_t length = item->GetName().GetLength() + item->GetID().GetLength();
        (void)length;
    }
    std::mutex m_lock;
    std::set<CCLItem*> m_live;
    std::vector<HANDLE> m_held;
    bool m_hold = false;
    size_t m_pick = 0;
};

class RemovalTest : public ServerListTest {
protected:
    void SignInWith(ProgramSide& program) {
        engine = std::make_unique<CSnacwire>(&program, programLoop->GetMessageQueue(), &context);
        engine->EditSettings([&](CICQSettings& s) {
            s.uin = CString(u"111111");
            s.password = CString(u"secret");
            s.serverHost = CString(u"127.0.0.1");
            s.serverPort = server.LoginPort();
        });
        engine->Login(0);
        ASSERT_TRUE(program.WaitForLogin(0));
        for (int i = 0; i < 1000 && engine->GetSessionState() != 2; ++i) Sleep(5);
        ASSERT_TRUE(server.WaitUntilReady(kUin));
    }
    void TearDown() override {
        engine.reset();  // before the program side below goes
        ServerListTest::TearDown();
    }
    ProgramSide program;
};

}  // namespace

TEST_F(RemovalTest, ItemTheProgramStillHoldsIsNotFreed) {
    SignInWith(program);
    ASSERT_TRUE(server.SendMessage(kUin, "444444", 1, ChannelOneText("hi")));
    ASSERT_TRUE(program.WaitFor(Named("OnReceivMessage")));
    CICQCLItem* temporary = engine->GetCLItem(CString(u"444444"));
    ASSERT_NE(temporary, nullptr);
    program.Hold(true);
    ASSERT_TRUE(engine->DeleteContact(temporary));  // sends nothing: the item was never on the server
    // Out of the list at once; a second removal makes the engine look for
    // released items, and the held one must survive it.
    EXPECT_EQ(engine->GetCLItem(CString(u"444444")), nullptr);
    ASSERT_TRUE(server.SendMessage(kUin, "555555", 1, ChannelOneText("hi")));
    ASSERT_TRUE(program.WaitForCount(Named("OnReceivMessage"), 2));
    ASSERT_TRUE(engine->DeleteContact(engine->GetCLItem(CString(u"555555"))));
    ASSERT_TRUE(program.WaitForCount(Named("OnContactDelete"), 2));
    WaitUntilIdle(&program);  // the removal's delivery, and the look for released items after it, are over
    EXPECT_EQ(Text(temporary->GetID()), u"444444");  // still readable: the program holds it
    // A message from the same person now makes a new temporary contact.
    ASSERT_TRUE(server.SendMessage(kUin, "444444", 1, ChannelOneText("again")));
    ASSERT_TRUE(program.WaitForCount(Named("OnReceivMessage"), 3));
    CICQCLItem* again = engine->GetCLItem(CString(u"444444"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, temporary);
    EXPECT_TRUE(ClientSnacs(0x13, 0x0A).empty());
    program.ReleaseHeld();  // freed later, by the next removal or the engine's end (LeakSanitizer checks)
}

TEST_F(RemovalTest, DeletionsRacingWithEventsInFlight) {
    SignInWith(program);
    std::atomic<bool> stop{false};
    // Senders keep writing: each first message makes a temporary contact.
    std::thread senders([&] {
        for (int round = 0; round < 6 && !stop; ++round)
            for (int sender = 0; sender < 40 && !stop; ++sender)
                server.SendMessage(kUin, std::to_string(500000 + sender), 1, ChannelOneText("x"));
    });
    // Another client of the account adds and deletes a listed contact.
    std::thread pusher([&] {
        for (int i = 0; i < 30 && !stop; ++i) {
            server.PushSsi(kUin, 0x0008, Contact("888888", 2, 0x0200, "pushed"));
            server.PushSsi(kUin, 0x000A, Contact("888888", 2, 0x0200, "pushed"));
        }
    });
    // The window thread deletes whatever it sees, as fast as it can.
    size_t deleted = 0;
    for (int i = 0; i < 3000 && deleted < 150; ++i) {
        bool done = false;
        program.WithLiveItem([&](CCLItem* item) { done = engine->DeleteContact(static_cast<CICQCLItem*>(item)) != 0; });
        if (done)
            ++deleted;
        else
            Sleep(1);  // nothing to delete yet, or its removal is on its way to the program
    }
    stop = true;
    senders.join();
    pusher.join();
    EXPECT_GT(deleted, 0u);
    WaitUntilIdle(&program);
    EXPECT_EQ(engine->GetSessionState(), 2);
}

TEST_F(RemovalTest, ItemNeverReleasedOutlivesTheEngine) {
    SignInWith(program);
    ASSERT_TRUE(server.SendMessage(kUin, "444444", 1, ChannelOneText("hi")));
    ASSERT_TRUE(program.WaitFor(Named("OnReceivMessage")));
    CICQCLItem* temporary = engine->GetCLItem(CString(u"444444"));
    CICQCLItem* bob = engine->GetCLItem(CString(u"222222"));
    CICQCLItem* carol = engine->GetCLItem(CString(u"333333"));
    ASSERT_NE(temporary, nullptr);
    program.Hold(true);  // and never lets go
    ASSERT_TRUE(engine->DeleteContact(temporary));
    ASSERT_TRUE(engine->DeleteContact(bob));  // through the server's acknowledgement
    ASSERT_TRUE(program.WaitForCount(Named("OnContactDelete"), 2));
    // Later removals, the session's end and the engine's end all look for
    // released items; no held one may be freed under the program.
    server.PushSsi(kUin, 0x000A, Contact("333333", 1, 0x0102, ""));
    ASSERT_TRUE(program.WaitForCount(Named("OnContactDelete"), 3));
    WaitUntilIdle(&program);
    engine->Logoff();
    ASSERT_TRUE(program.WaitFor(Named("OnLogoff")));
    engine.reset();
    programLoop.reset();
    EXPECT_EQ(Text(temporary->GetID()), u"444444");  // ASan reports a freed item here
    EXPECT_EQ(Text(bob->GetID()), u"222222");
    EXPECT_EQ(Text(carol->GetID()), u"333333");
    // What a program that never lets go keeps, it keeps for good: reachable
    // from here, so not counted as lost.
    static std::vector<CICQCLItem*>* kept = new std::vector<CICQCLItem*>;
    kept->push_back(temporary);
    kept->push_back(bob);
    kept->push_back(carol);
}
