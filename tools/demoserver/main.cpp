// A small OSCAR server for trying the program on one machine: the loopback
// server of the tests with a demo account and a few demo contacts.
//
//   zavo-demoserver [--ready FILE]
//
// Listens on 127.0.0.1 (ports chosen by the system), writes
// "PORT UIN PASSWORD" to FILE (or prints it) once it is ready, and runs
// until SIGTERM or SIGINT. The account 100001 (password "demo") has one
// group, "Demo", holding:
//   100002  online, answers every message with its echo and a smiley;
//   100003  free for chat, says something now and then while 100001 is on;
//   100004  offline, left two messages that arrive at the first sign-in.
// The contacts are real engine sessions signed in to the server, so what
// the program sees is what it would see from other people's clients.
// Nothing is kept between runs.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CMessageLoop.h"
#include "imbridge/CAppContext.h"
#include "imbridge/CProtocolEventHandler.h"
#include "snacwire/CSnacwire.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tests/support/oscar/OscarWire.h"

namespace {

constexpr const char* kUser = "100001";
constexpr const char* kPassword = "demo";
constexpr const char* kEcho = "100002";
constexpr const char* kChatty = "100003";
constexpr const char* kAway = "100004";

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

CString Wide(const char* text) {
    std::u16string wide;
    for (const char* c = text; *c; ++c) wide += char16_t(static_cast<unsigned char>(*c));
    return CString(wide.c_str());
}

oscar::Bytes DemoList() {
    oscar::Writer list;
    const char* contacts[] = {kEcho, kChatty, kAway};
    list.U8(0).U16(uint16_t(1 + std::size(contacts)));
    list.U16(4).Text("Demo").U16(1).U16(0).U16(1).U16(0);
    uint16_t item = 10;
    for (const char* contact : contacts)
        list.U16(uint16_t(std::strlen(contact))).Text(contact).U16(1).U16(item++).U16(0).U16(0);
    return list.U32(0).Get();
}

oscar::Bytes ListOfUser() {
    oscar::Writer list;
    list.U8(0).U16(2);
    list.U16(7).Text("Friends").U16(1).U16(0).U16(1).U16(0);
    list.U16(uint16_t(std::strlen(kUser))).Text(kUser).U16(1).U16(10).U16(0).U16(0);
    return list.U32(0).Get();
}

// One demo contact: an engine signed in to the server.
class Bot : public CProtocolEventHandler {
public:
    Bot(const char* uin, uint16_t port, bool echo) : m_echo(echo) {
        m_engine = std::make_unique<CSnacwire>(this, m_loop.GetMessageQueue(), &m_context);
        m_engine->EditSettings([&](CICQSettings& settings) { settings.uin = Wide(uin); });
        m_engine->EditSettings([&](CICQSettings& settings) { settings.password = Wide(kPassword); });
        m_engine->EditSettings([&](CICQSettings& settings) { settings.serverHost = CString(u"127.0.0.1"); });
        m_engine->EditSettings([&](CICQSettings& settings) { settings.serverPort = port; });
    }
    ~Bot() { m_engine.reset(); }
    void SignIn(unsigned short status) { m_engine->Login(status); }
    bool Online() const { return m_engine->GetSessionState() == 2; }
    void Say(const char16_t* text) { m_engine->SendMessageW(Wide(kUser), text); }

    void OnLogin(int) override {}
    void OnLogoff() override {}
    void OnContactLogin(CCLItem*) override {}
    void OnContactLogoff(CCLItem*) override {}
    void OnContactAdd(CCLItem*) override {}
    void OnContactUpdate(CCLItem*) override {}
    void OnContactDelete(CCLItem*, HANDLE release) override { ReleaseSemaphore(release, 1, nullptr); }
    void OnGroupAdd(CCLGroup*) override {}
    void OnGroupUpdate(CCLGroup*) override {}
    void OnGroupDelete(CCLGroup*) override {}
    void OnReceivMessage(CCLItem* sender, int, CString text) override {
        if (!m_echo || !sender) return;
        CString answer = CString(u"You said: ") + text + CString(u" :-)");
        m_engine->SendMessageW(sender->GetID(), answer);
    }
    void OnMenuChanged() override {}

private:
    bool m_echo;
    CMessageLoop m_loop;
    CAppContext m_context;
    std::unique_ptr<CSnacwire> m_engine;
};

}  // namespace

int main(int argc, char** argv) {
    const char* readyFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ready") == 0 && i + 1 < argc) {
            readyFile = argv[++i];
        } else {
            std::fprintf(stderr, "usage: zavo-demoserver [--ready FILE]\n");
            return 2;
        }
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    oscar::TestServer server;
    server.AddAccount(kUser, kPassword);
    for (const char* bot : {kEcho, kChatty, kAway}) {
        server.AddAccount(bot, kPassword);
        server.SetServerList(bot, {ListOfUser()});
    }
    server.SetServerList(kUser, {DemoList()});
    server.StoreOfflineMessage(kUser, 100004, "I am away for now; write to 100002, it answers.");
    server.StoreOfflineMessage(kUser, 100004, "Привет! This one came while you were offline.");

    Bot echo(kEcho, server.LoginPort(), true);
    Bot chatty(kChatty, server.LoginPort(), false);
    echo.SignIn(0);
    chatty.SignIn(0x2000);

    std::string ready = std::to_string(server.LoginPort()) + " " + kUser + " " + kPassword + "\n";
    if (readyFile) {
        std::string temporary = std::string(readyFile) + ".tmp";
        if (FILE* out = std::fopen(temporary.c_str(), "w")) {
            std::fputs(ready.c_str(), out);
            std::fclose(out);
            std::rename(temporary.c_str(), readyFile);
        }
    } else {
        std::fputs(ready.c_str(), stdout);
        std::fflush(stdout);
    }

    const char16_t* lines[] = {u"Nice weather today :-)", u"Did you see the news? ;-)", u"Как дела?",
                               u"I'm off for a coffee :-D"};
    size_t next = 0;
    auto lastSaid = std::chrono::steady_clock::now();
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (std::chrono::steady_clock::now() - lastSaid < std::chrono::seconds(45)) continue;
        lastSaid = std::chrono::steady_clock::now();
        if (chatty.Online() && server.Session(kUser)) chatty.Say(lines[next++ % std::size(lines)]);
    }
    return 0;
}
