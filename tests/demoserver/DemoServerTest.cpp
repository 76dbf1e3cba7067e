// The demo server in-process, with an engine signed in as the demo account
// the way the program signs in: the demo contacts show their statuses and
// X-statuses, the echo answers, the talker talks, and what the user changes
// on the list or leaves for an offline contact is there after a restart.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CMessageLoop.h"
#include "imbridge/CAppContext.h"
#include "platform/ui/Device.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/ICQContactList.h"
#include "snacwire/XStatus.h"
#include "tests/support/QuietEventHandler.h"
#include "tests/support/TempFolder.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tools/demoserver/DemoServer.h"

namespace {

using namespace std::chrono_literals;

// Copies the engine's text up to its first zero character into a UTF-16 string, so the tests can
// compare it with u"" literals.
std::u16string Text(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }
// Widens each byte to one UTF-16 unit, which gives the right text only for ASCII input such as
// numbers, passwords and nicks.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The demo account's side: what arrived, in order.
class Recorder : public QuietEventHandler {
public:
    // One received message; `from` is empty when the engine reports no sender item.
    struct Message {
        std::u16string from, text;
    };
    void OnLogin(int result) override { Add([&] { m_logins.push_back(result); }); }
    // The item is read inside Add, under m_lock, and not after the handler returns.
    void OnContactLogin(CCLItem* item) override { Add([&] { m_online.push_back(Text(item->GetID())); }); }
    void OnGroupAdd(CCLGroup*) override { Add([&] { ++m_groupsAdded; }); }
    void OnContactAdd(CCLItem*) override { Add([&] { ++m_contactsAdded; }); }
    void OnReceivMessage(CCLItem* sender, int, CString text) override {
        Add([&] { m_messages.push_back({sender ? Text(sender->GetID()) : u"", Text(text)}); });
    }
    // Waits (at most 20 s, a failure limit) until `done` holds.
    bool WaitFor(const std::function<bool()>& done) {
        // The predicate runs under m_lock, the same lock every Add takes, so it reads the recorded
        // vectors while no handler is changing them.
        std::unique_lock<std::mutex> guard(m_lock);
        // wait_for with a predicate checks it before waiting and after each wake-up. It returns
        // false only if it still fails at the limit.
        return m_changed.wait_for(guard, 20s, done);
    }
    // Public so tests can read these directly, but only while holding m_lock, as the WaitFor
    // predicates and the tick loop do.
    std::vector<int> m_logins;
    std::vector<std::u16string> m_online;
    std::vector<Message> m_messages;
    int m_groupsAdded = 0, m_contactsAdded = 0;
    // Public so a test can hold it while scanning m_messages outside WaitFor.
    std::mutex m_lock;

private:
    // Every event handler goes through here: the change is made under m_lock, then all waiters are
    // woken to re-check their predicates.
    void Add(const std::function<void()>& change) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            change();
        }
        // Notified after the guard is released, so a woken waiter can take the lock at once.
        m_changed.notify_all();
    }
    std::condition_variable m_changed;
};

class DemoServerTest : public testing::Test {
protected:
    // Each test starts from a reset device, so message box answers queued by one test cannot reach
    // another.
    void SetUp() override { DeviceReset(); }
    void TearDown() override {
        // The engine is destroyed before the device is reset.
        SignOff();
        DeviceReset();
    }

    // Starts a fresh loop and engine each time. The callers sign off before signing in a second
    // time.
    void SignIn(demo::DemoServer& server, const char* password = demo::kDemoPassword,
                const std::string& uin = demo::kDemoUin) {
        m_loop = std::make_unique<CMessageLoop>();
        // The engine is built on the loop's queue, so it must not outlive m_loop; SignOff keeps
        // that order.
        m_engine = std::make_unique<CSnacwire>(&m_events, m_loop->GetMessageQueue(), &m_context);
        m_engine->EditSettings([&](CICQSettings& settings) {
            settings.uin = CString(Wide(uin).c_str());
            settings.password = CString(Wide(password).c_str());
            settings.serverHost = CString(u"127.0.0.1");
            settings.serverPort = server.LoginPort();
        });
        m_engine->Login(0);
        // A failed ASSERT here returns from SignIn only. The test marks the failure but goes on.
        ASSERT_TRUE(m_events.WaitFor([&] { return !m_events.m_logins.empty(); }));
        // A login result of 0 is success; any other value is a refusal.
        ASSERT_EQ(m_events.m_logins.back(), 0) << "the demo account did not sign in";
        // The engine's own login event can come before the server has finished setting up the
        // session, so the test also waits for the server's side.
        ASSERT_TRUE(server.Server().WaitUntilReady(uin));
    }
    void SignOff() {
        // The engine goes first because it uses m_loop's message queue.
        m_engine.reset();
        m_loop.reset();
    }
    bool WaitForMessageFrom(const std::u16string& from, const std::u16string& text) {
        return m_events.WaitFor([&] {
            for (const auto& message : m_events.m_messages)
                if (message.from == from && message.text == text) return true;
            return false;
        });
    }
    // Waits until the engine has no edit waiting for the server's answer.
    bool WaitForEdits() {
        // Polls at most 4000 times with Sleep(5) between them, then gives up with false.
        for (int i = 0; i < 4000; ++i) {
            if (m_engine->PendingEdits() == 0) return true;
            Sleep(5);
        }
        return false;
    }
    CICQCLGroup* GroupNamed(const std::u16string& name) {
        // The list guard is held for the whole walk; the static_cast relies on every group in this
        // engine's list being a CICQCLGroup.
        ContactListGuard guard(m_engine->GetContactList());
        for (CCLGroup* group : m_engine->GetContactList())
            if (Text(group->GetName()) == name) return static_cast<CICQCLGroup*>(group);
        return nullptr;
    }
    // The names come in the list's own order, which the restart test compares exactly.
    std::vector<std::u16string> GroupNames() {
        ContactListGuard guard(m_engine->GetContactList());
        std::vector<std::u16string> names;
        for (CCLGroup* group : m_engine->GetContactList()) names.push_back(Text(group->GetName()));
        return names;
    }

    Recorder m_events;
    CAppContext m_context;
    std::unique_ptr<CMessageLoop> m_loop;
    std::unique_ptr<CSnacwire> m_engine;
};

TEST_F(DemoServerTest, DemoContactsShowTheirStatusesAndTheSleeperLeftMessages) {
    demo::DemoServer server("");
    SignIn(server);
    // The wait below needs the number of online cast members, taken from the cast itself.
    size_t online = 0;
    for (const demo::ContactRole& role : demo::DemoServer::Cast()) online += role.online;
    // At least as many online events as there are online roles; more can come in.
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.m_online.size() >= online; }));
    for (const demo::ContactRole& role : demo::DemoServer::Cast()) {
        SCOPED_TRACE(role.uin);
        // Found before the list's lock is taken: the engine takes its own
        // lock first, then the list's.
        CICQCLItem* item = m_engine->GetCLItem(CString(Wide(role.uin).c_str()));
        // An offline contact must still be on the list; only its status checks are skipped.
        ASSERT_NE(item, nullptr);
        ContactListGuard guard(m_engine->GetContactList());
        EXPECT_EQ(Text(item->GetName()), Wide(role.nick));
        EXPECT_EQ(item->online != 0, role.online);
        if (!role.online) continue;
        // Only the low 16 bits of the status are compared, so flags above them do not matter.
        EXPECT_EQ(item->status & 0xFFFF, role.status);
        // The X-status index is read from the presence TLVs the server sent.
        EXPECT_EQ(ContactXStatusIndex(item->presenceTlvs), role.xStatus);
    }
    // The cast holds every kind the demo shows.
    auto has = [](auto pick) {
        // A copy of the cast, taken so begin and end come from the same object.
        auto cast = demo::DemoServer::Cast();
        return std::any_of(cast.begin(), cast.end(), pick);
    };
    // Each check asks only that some role has that mix of flags and status numbers; one role may
    // meet several checks.
    EXPECT_TRUE(has([](auto& r) { return r.echo && r.online && r.xStatus > 0; }));
    EXPECT_TRUE(has([](auto& r) { return r.talker && r.status == 0x2000; }));
    EXPECT_TRUE(has([](auto& r) { return r.status == 0x0100 && r.online; }));
    EXPECT_TRUE(has([](auto& r) { return r.status == 0x1000 && r.xStatus > 0; }));
    EXPECT_TRUE(has([](auto& r) { return !r.online; }));

    // Every default offline message must arrive from its sender's number with its exact text.
    for (const demo::OfflineMessage& left : demo::DemoServer::Defaults().offline)
        EXPECT_TRUE(WaitForMessageFrom(Wide(std::to_string(left.from)), Wide(left.text))) << left.text;
}

TEST_F(DemoServerTest, EchoAnswersAndTalkerTalks) {
    demo::DemoServer server("", 0ms);  // the talker speaks at every tick
    SignIn(server);
    // The echo contact's session must also be ready before the message is sent to it.
    ASSERT_TRUE(server.Server().WaitUntilReady("100002"));
    const std::u16string said = u"Привет, echo :-) ";
    m_engine->SendMessageW(CString(u"100002"), said.c_str());
    // The reply must be exactly EchoOf(said), including the Cyrillic and the trailing space.
    EXPECT_TRUE(WaitForMessageFrom(u"100002", demo::DemoContact::EchoOf(said)));

    // Reads m_messages without locking; every caller already holds m_lock.
    auto fromTalker = [&] {
        for (const auto& message : m_events.m_messages)
            if (message.from == u"100003") return true;
        return false;
    };
    // Ticks the server by hand, at most 400 times, and stops at the first talker message.
    for (int tick = 0; tick < 400; ++tick) {
        server.Tick();
        // The guard lasts until the end of this pass of the loop.
        std::lock_guard<std::mutex> guard(m_events.m_lock);
        if (fromTalker()) break;
        Sleep(10);
    }
    // Covers a talker message still on its way when the tick loop ran out.
    EXPECT_TRUE(m_events.WaitFor(fromTalker));
}

TEST_F(DemoServerTest, ListChangesAndOfflineMessagesSurviveARestart) {
    TempFolder data;
    {
        // A server with a data folder, so Save writes a file that the second server reads.
        demo::DemoServer server(data.Path());
        SignIn(server);
        // The two left messages arrive first, so later waits are not confused by them.
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.m_messages.size() >= 2; }));  // the left messages
        ASSERT_TRUE(m_engine->AddGroup(CString(u"Семья")));
        // Each add waits for its event, because AddContact puts the contact in the group that was
        // just added.
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.m_groupsAdded > 0; }));
        ASSERT_TRUE(m_engine->AddContact(CString(u"100007"), CString(u"Семья"), CString(u"Newcomer"), 0));
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.m_contactsAdded > 0; }));
        ASSERT_TRUE(m_engine->RenameGroup(GroupNamed(u"Demo"), CString(u"Demo friends")));
        ASSERT_TRUE(m_engine->RenameContact(m_engine->GetCLItem(CString(u"100005")), CString(u"Rambler")));
        ASSERT_TRUE(m_engine->DeleteContact(m_engine->GetCLItem(CString(u"100006"))));
        m_engine->SetVisibility(3);
        // All list and visibility edits must be answered before the messages are sent, so the
        // saved list holds them.
        ASSERT_TRUE(WaitForEdits());
        m_engine->SendMessageW(CString(u"100004"), u"Спишь? Write back when you wake up.");
        m_engine->SendMessageW(CString(u"100007"), u"Welcome!");
        // Waits until the server has counted two SNACs of this family and subtype, one for each
        // send above. Neither recipient is online.
        ASSERT_TRUE(server.Server().WaitForSnacCount(0x0004, 0x0006, 2));
        ASSERT_TRUE(server.Server().WaitUntilHandled());
        // Signs off before saving, so the save comes after the session ends.
        SignOff();
        std::string message;
        ASSERT_TRUE(server.Save(message)) << message;
    }

    demo::DemoServer server(data.Path());
    // An empty notice means the file loaded without complaint.
    EXPECT_EQ(server.Notice(), "");
    // Delivered messages are gone; the ones left for offline people wait.
    EXPECT_TRUE(server.Server().OfflineMessages(demo::kDemoUin).empty());
    using Left = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(server.Server().OfflineMessages("100004"), (Left{{100001, "Спишь? Write back when you wake up."}}));
    EXPECT_EQ(server.Server().OfflineMessages("100007"), (Left{{100001, "Welcome!"}}));
    auto items = server.Server().ServerItems(demo::kDemoUin);
    // An item of type 0x0004 must be among the saved server items.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](auto& item) { return item.type == 0x0004; }))
        << "the visibility record";

    m_events.m_groupsAdded = 0;
    SignIn(server);
    // Waiting for contacts to come online makes sure the list has arrived before it is read.
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.m_online.size() >= 3; }));
    std::vector<std::u16string> groups = GroupNames();
    // Exactly these two groups, in this order: the renamed one and the one added.
    EXPECT_EQ(groups, (std::vector<std::u16string>{u"Demo friends", u"Семья"}));
    // The deleted contact stays gone after the restart.
    EXPECT_EQ(m_engine->GetCLItem(CString(u"100006")), nullptr);
    CICQCLItem* renamed = m_engine->GetCLItem(CString(u"100005"));
    CICQCLItem* added = m_engine->GetCLItem(CString(u"100007"));
    ASSERT_NE(renamed, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(m_engine->GetVisibility(), 3);
    // The guard is taken only after the GetCLItem calls, keeping the lock order noted in the first
    // test.
    ContactListGuard guard(m_engine->GetContactList());
    EXPECT_EQ(Text(renamed->GetName()), u"Rambler");
    EXPECT_EQ(Text(added->GetName()), u"Newcomer");
}

TEST_F(DemoServerTest, OnlyTheRightPasswordSignsIn) {
    demo::DemoServer server("");
    // The engine is built by hand rather than through SignIn, because SignIn asserts a successful
    // login.
    m_loop = std::make_unique<CMessageLoop>();
    m_engine = std::make_unique<CSnacwire>(&m_events, m_loop->GetMessageQueue(), &m_context);
    m_engine->EditSettings([&](CICQSettings& settings) {
        settings.uin = CString(u"100001");
        settings.password = CString(u"demo2");
        settings.serverHost = CString(u"127.0.0.1");
        settings.serverPort = server.LoginPort();
    });
    // Answers in advance the message box the engine shows on refusal, so the login does not stay
    // blocked on it.
    DeviceQueueMessageBoxAnswer(IDOK);  // the engine tells the user the password is wrong
    m_engine->Login(0);
    ASSERT_TRUE(m_events.WaitFor([&] { return !m_events.m_logins.empty(); }));
    EXPECT_NE(m_events.m_logins.back(), 0);
    // A refused login leaves no session on the server.
    EXPECT_EQ(server.Server().Session(demo::kDemoUin), nullptr);
}

TEST_F(DemoServerTest, ADamagedFileIsKeptAsideAndTheDemoStartsAfresh) {
    TempFolder data;
    // A header, an account and an item, but no end line: the store reads this as cut short.
    data.WriteFile("demoserver.data", "zavo-demoserver 1\naccount 100001 x\nitem 100001 0 1 10 3130");
    std::string message;
    {
        demo::DemoServer server(data.Path());
        EXPECT_NE(server.Notice().find("is damaged (cut short"), std::string::npos) << server.Notice();
        EXPECT_NE(server.Notice().find("demoserver.data.damaged"), std::string::npos) << server.Notice();
        // After the damaged file is moved aside, the default demo account signs in as on a first
        // run.
        SignIn(server);  // the demo account as a first run has it
        SignOff();
        ASSERT_TRUE(server.Save(message)) << message;
    }
    // The damaged copy keeps the original bytes exactly.
    EXPECT_EQ(data.ReadFile("demoserver.data.damaged"), "zavo-demoserver 1\naccount 100001 x\nitem 100001 0 1 10 3130");
    demo::DemoServer server(data.Path());
    EXPECT_EQ(server.Notice(), "");
    // This assumes the first default account is the demo account. Its reloaded list matches the
    // defaults item for item.
    EXPECT_EQ(server.Server().ServerItems(demo::kDemoUin).size(), demo::DemoServer::Defaults().accounts[0].items.size());
}

TEST_F(DemoServerTest, AnAddedAccountKeepsItsOwnPassword) {
    TempFolder data;
    std::string message;
    // Refused numbers: empty, a leading zero, a letter, one past the 32-bit maximum, and 100002,
    // the number the echo test writes to.
    for (const char* refused : {"", "0123", "12a4", "4294967296", "100002"}) {
        EXPECT_FALSE(demo::DemoServer::AddAccount(data.Path(), refused, "secret", message)) << refused;
        EXPECT_NE(message.find("needs an ICQ number"), std::string::npos) << message;
    }
    // Refused passwords: empty, 17 characters, and non-ASCII letters; the accepted one below has
    // exactly 16.
    for (const char* refused : {"", "seventeen letters", "пароль"})
        EXPECT_FALSE(demo::DemoServer::AddAccount(data.Path(), "123456", refused, message)) << refused;
    // The refusals above write nothing: the file still reads as empty.
    EXPECT_EQ(data.ReadFile("demoserver.data"), "") << "nothing written for a refused account";
    ASSERT_TRUE(demo::DemoServer::AddAccount(data.Path(), "123456", "s3cret, 16 chars", message)) << message;
    // Only a hash is stored; the plain password appears nowhere in the file.
    EXPECT_EQ(data.ReadFile("demoserver.data").find("s3cret"), std::string::npos);
    demo::DemoServer server(data.Path());
    SignIn(server, "s3cret, 16 chars", "123456");
    // It starts with the demo list, and the demo contacts are there for it too.
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.m_online.size() >= 4; }));
    EXPECT_NE(m_engine->GetCLItem(CString(u"100002")), nullptr);
}

}  // namespace
