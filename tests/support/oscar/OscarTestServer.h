// A loopback OSCAR server for the engine's tests: a login listener and a
// session listener on 127.0.0.1 (ephemeral ports), accounts with passwords,
// the answers a real server gives during the sign-on, a record of every
// frame the clients sent, and injectable faults.
//
// Answers are data-driven: each SNAC a client sends is looked up in a table
// of responders by family and subtype, which tests may replace or extend.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/oscar/OscarDirectory.h"
#include "tests/support/oscar/OscarWire.h"

namespace oscar {

class TestServer;

// What a client sent, as the server saw it.
struct RecordedFrame {
    bool login = false;  // on the login listener (else the session listener)
    std::string uin;     // known once the client identified itself
    Frame frame;
    std::optional<Snac> snac;
};

// One accepted connection, as a responder sees it.
class Connection {
public:
    Connection(TestServer& server, int fd, bool login);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void SendFrame(uint8_t channel, const Bytes& data);
    void SendSnac(uint16_t family, uint16_t subtype, uint16_t flags, uint32_t requestId, const Bytes& payload);
    void SendRaw(const Bytes& bytes);
    // Closes the connection from the server's side.
    void Close();
    // Stops (true) or resumes reading what the client sends, as a peer
    // whose buffers are full would.
    void PauseReading(bool paused) { paused_ = paused; }

    // The fields below change on the connection's thread under the
    // server's lock; other threads read them under it too.
    bool login;
    std::string uin;    // the account, once known
    uint16_t status = 0;  // the wire status the client last set
    bool ready = false;   // the client sent its ready packet
    Bytes capabilities;   // what the client announced in its user information

private:
    friend class TestServer;
    void Run();
    void Handle(const Frame& frame);
    // Nothing the client sent is waiting in the socket or being handled.
    bool Idle() const;

    TestServer& server_;
    int fd_;
    std::mutex writeLock_;
    uint16_t sequence_;
    FrameAssembler assembler_;
    std::thread thread_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> paused_{false};
    std::atomic<size_t> received_{0}, handled_{0};  // frames read, frames answered
    std::atomic<bool> busy_{false};     // bytes taken from the socket, not yet handled
    std::atomic<bool> partial_{false};  // the assembler holds part of a frame
};

using Responder = std::function<void(Connection&, const Snac&)>;

// One record of a server-stored list, as the server keeps it.
struct SsiItem {
    std::string name;
    uint16_t groupId = 0;
    uint16_t itemId = 0;
    uint16_t type = 0;
    Bytes tlvs;
};
Bytes SsiItemBytes(const SsiItem& item);
// False when the record runs past the reader's bytes.
bool ReadSsiItem(Reader& reader, SsiItem& item);
// The ids of a group's member list (TLV 0x00C8), in order.
std::vector<uint16_t> SsiMembers(const SsiItem& group);

class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    uint16_t LoginPort() const { return loginPort_; }
    uint16_t SessionPort() const { return sessionPort_; }

    void AddAccount(const std::string& uin, const std::string& password);
    // The payloads of the server-list replies (0x13/0x06) for an account, one
    // packet each; all but the last go out with flags bit 0 (more follow).
    void SetServerList(const std::string& uin, std::vector<Bytes> replies);
    static Bytes EmptyServerList();

    // A structured server-stored list for the account: the replies at
    // sign-in are built from it (`perPacket` records a packet, 0 = all in
    // one), edits of the account's sessions change it, and its contacts and
    // privacy records drive presence and message relay. SetServerList's raw
    // replies stand until this is called.
    void SetServerItems(const std::string& uin, std::vector<SsiItem> items, size_t perPacket = 0);
    std::vector<SsiItem> ServerItems(const std::string& uin) const;
    // The next edit SNACs (0x13/0x08-0x0A) are answered with these codes,
    // one acknowledgement each, and change nothing; all codes of one entry
    // go into that one acknowledgement.
    void ForceSsiResults(std::vector<std::vector<uint16_t>> acknowledgements);
    // While held, acknowledgements wait (the edits are applied); releasing
    // sends them in order.
    void HoldSsiAcks(bool hold);
    // Contacts added to this account's list need its owner's authorization.
    void RequireAuthorization(const std::string& uin, bool required);
    // Edit begins minus edit ends the account's sessions have sent.
    int EditBalance(const std::string& uin) const;
    // Sends a server-list change (0x08 add, 0x09 update, 0x0A delete) to
    // every session of the account, as if another client had made it; the
    // stored list is changed alike.
    void PushSsi(const std::string& uin, uint16_t subtype, const SsiItem& item);

    // Answers every identification with this error code instead of checking
    // the password; a negative value answers with a frame carrying no code.
    void ForceLoginError(int code) { forcedLoginError_ = code; }
    // The session address ("host:port") the login reply hands out instead
    // of this server's own session listener; empty: its own.
    void SetSessionAddress(const std::string& address) {
        std::lock_guard<std::mutex> guard(lock_);
        sessionAddress_ = address;
    }
    // Replaces (or adds) the answer to one SNAC; a null responder answers nothing.
    void SetResponder(uint16_t family, uint16_t subtype, Responder responder);
    // The answer to one SNAC as it stands (to wrap it), or null.
    Responder GetResponder(uint16_t family, uint16_t subtype) const;

    // Faults.
    void SplitWrites(bool split) { splitWrites_ = split; }  // one byte per write
    void SetWriteDelay(int milliseconds) { writeDelay_ = milliseconds; }
    // Closes a connection as soon as a client frame matches.
    void DropWhen(std::function<bool(const RecordedFrame&)> match);
    // Stops answering a connection once a client frame matches.
    void StallWhen(std::function<bool(const RecordedFrame&)> match);

    // The session connection of a signed-in account, to inject frames.
    std::shared_ptr<Connection> Session(const std::string& uin);
    // Waits until `uin` has a session that sent its ready packet.
    bool WaitUntilReady(const std::string& uin, int milliseconds = 10000);
    // Delivers a message to `to` as another client would send it: a 0x0004/
    // 0x0007 with `from` as the sender and `messageTlvs` after the user
    // information. False when `to` is not signed in.
    // `cookie` (8 bytes) replaces the server's own.
    bool SendMessage(const std::string& to, const std::string& from, uint16_t channel, const Bytes& messageTlvs,
                     const Bytes& cookie = Bytes());
    // Stores a plain-text message for `to` until it asks for its offline
    // messages.
    void StoreOfflineMessage(const std::string& to, uint32_t fromUin, const std::string& text);
    // The presence notice (0x0003/0x000B payload) of a signed-in connection.
    Bytes Presence(const Connection& connection) const;
    // The offline messages waiting for `uin`: sender and UTF-8 text.
    std::vector<std::pair<uint32_t, std::string>> OfflineMessages(const std::string& uin) const;
    // Checks the passwords of sign-ins with `check` instead of comparing the
    // stored ones (a server that keeps only their hashes). It runs without
    // the server's lock held.
    void SetPasswordCheck(std::function<bool(const std::string& uin, const std::string& password)> check);
    // Called after a list edit was applied, an offline message stored, or
    // the stored ones handed out: on the connection's thread, without the
    // server's lock held.
    void SetChangeListener(std::function<void()> listener);

    std::vector<RecordedFrame> Frames() const;
    // Waits (at most `milliseconds`) for a recorded frame that matches. The
    // predicate runs under the server's lock: it must not call back into it.
    bool WaitForFrame(std::function<bool(const RecordedFrame&)> match, int milliseconds = 10000) const;
    bool WaitForSnac(uint16_t family, uint16_t subtype, int milliseconds = 10000) const;
    // Waits until clients have sent `count` SNACs of this kind in all.
    bool WaitForSnacCount(uint16_t family, uint16_t subtype, size_t count, int milliseconds = 10000) const;
    int Accepted() const { return accepted_; }
    // The accounts' details, their saves and the directory searches.
    Directory& People() { return *directory_; }
    // How many SNACs of this kind clients have sent (no copy of the frames:
    // cheap enough to poll while thousands arrive).
    size_t SnacCount(uint16_t family, uint16_t subtype) const;
    // Waits until every frame a client sent so far has been answered.
    bool WaitUntilHandled(int milliseconds = 10000) const;

private:
    friend class Connection;
    friend class Directory;
    struct Account {
        std::string password;
        std::vector<Bytes> serverList;
        std::vector<std::string> contacts;  // the contact records of the server list
        std::vector<std::pair<uint32_t, std::string>> offline;  // sender, text
        bool structured = false;  // the replies come from `items`
        std::vector<SsiItem> items;
        size_t perPacket = 0;
        bool requiresAuthorization = false;
    };
    // Server-list editing and authorization (OscarServerList.cpp).
    void InstallServerListResponders();
    void OnSsiEdit(Connection& connection, const Snac& snac);
    // Checks and applies one edit to the account's list; the result code.
    uint16_t ApplySsiEdit(const std::string& uin, uint16_t subtype, const SsiItem& item);
    void RebuildContacts(Account& account);
    bool HasPrivacyRecord(const std::string& owner, uint16_t type, const std::string& who) const;
    std::vector<Bytes> ServerListReplies(const std::string& uin) const;
    void RelayAuthorization(Connection& from, const Snac& snac);
    std::vector<std::shared_ptr<Connection>> Sessions(const std::string& uin);
    std::vector<std::vector<uint16_t>> forcedSsi_;
    bool holdSsi_ = false;
    std::vector<std::function<void()>> heldSsi_;
    // Tells the sessions that list `connection`'s account that it came or went.
    void AnnouncePresence(Connection& connection, bool online);
    // Tells the sessions that list `connection`'s account what it now shows.
    void AnnounceChange(Connection& connection);
    void RelayMessage(Connection& from, const Snac& snac);
    // A client's automatic response (0x0004/0x000B, an Xtraz answer among
    // them) goes to the sessions of the client it answers.
    void RelayAutoResponse(Connection& from, const Snac& snac);
    void Listen(int& fd, uint16_t& port);
    void AcceptLoop(int fd, bool login);
    void Record(const RecordedFrame& frame);
    bool Dropping(const RecordedFrame& frame);
    bool Stalling(const RecordedFrame& frame);
    void OnLoginFrame(Connection& connection, const Frame& frame);
    void OnSessionFrame(Connection& connection, const Frame& frame);
    void InstallDefaultResponders();
    Bytes SelfInfo(const Connection& connection) const;

    mutable std::mutex lock_;
    mutable std::condition_variable recorded_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> cookies_;  // cookie text -> uin
    std::map<uint32_t, Responder> responders_;
    std::vector<RecordedFrame> frames_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::function<bool(const RecordedFrame&)> drop_, stall_;
    std::optional<int> forcedLoginError_;
    std::string sessionAddress_;  // guarded by lock_
    std::atomic<bool> splitWrites_{false};
    std::atomic<int> writeDelay_{0};
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopping_{false};
    int loginFd_ = -1, sessionFd_ = -1;
    uint16_t loginPort_ = 0, sessionPort_ = 0;
    std::thread loginThread_, sessionThread_;
    std::unique_ptr<Directory> directory_;
    std::function<bool(const std::string&, const std::string&)> passwordCheck_;  // guarded by lock_
    std::function<void()> changed_;                                              // guarded by lock_
    void Changed();
};

}  // namespace oscar
