// The demo server: the loopback OSCAR server with the demo accounts, their
// server-stored lists and offline messages read from (and kept in) a data
// file, and the demo contacts signed in with their statuses.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/demoserver/DemoContact.h"
#include "tools/demoserver/DemoStore.h"

namespace oscar {
class TestServer;
}

namespace demo {

constexpr const char* kDemoUin = "100001";
// The demo account's password: a local demo, printed in the README.
constexpr const char* kDemoPassword = "demo";

class DemoServer {
public:
    // `dataFolder` empty: nothing is read or kept. `talkEvery`: how often
    // the talker speaks to the signed-in accounts that list it.
    explicit DemoServer(const std::string& dataFolder,
                        std::chrono::milliseconds talkEvery = std::chrono::seconds(45));
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    oscar::TestServer& Server() { return *m_server; }
    unsigned short LoginPort() const;
    // What the start found worth telling (a damaged file moved aside), or empty.
    const std::string& Notice() const { return m_notice; }
    // The demo contacts as they are played.
    static std::vector<ContactRole> Cast();
    // The data a first run starts from.
    static DemoData Defaults();
    // Adds an account with the demo list to the data file in `folder` (or
    // gives an existing one a new password), for a server started later.
    // False, with `message` saying why, when the number is not one the
    // server can keep (or is a demo contact's), the password is not 1-16
    // ASCII characters, or the file cannot be written; `message` may also
    // tell of a damaged file moved aside.
    static bool AddAccount(const std::string& folder, const std::string& uin, const std::string& password,
                           std::string& message);

    // Called now and then from the main loop: writes the data file when
    // something changed, and lets the talker talk. Returns what happened
    // worth a line of the server's output: accounts that signed in or off.
    std::vector<std::string> Tick();
    // Writes the data file now if something changed since the last write.
    bool Save(std::string& message);

private:
    DemoData Snapshot() const;
    bool CheckPassword(const std::string& uin, const std::string& password) const;
    void ListAccount(const Account& account);

    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<oscar::TestServer> m_server;
    mutable std::mutex m_lock;  // m_accounts, m_botPasswords
    std::vector<std::pair<std::string, std::string>> m_accounts;  // uin, password hash
    std::vector<std::pair<std::string, std::string>> m_botPasswords;
    std::vector<std::unique_ptr<DemoContact>> m_contacts;
    std::atomic<bool> m_dirty{false};
    bool m_saveFailed = false;
    std::string m_notice;
    std::chrono::milliseconds m_talkEvery;
    std::chrono::steady_clock::time_point m_lastTalk;
    size_t m_nextLine = 0;
    std::vector<std::string> m_signedIn;
};

// A libsodium password hash of `password` as the login check compares it.
std::string HashPassword(const std::string& password);

}  // namespace demo
