/*
 * Runs a loopback OSCAR server for tests, with one accept thread per listener that wraps each
 * client socket in a Connection and gives it its own reading thread. Each connection assembles
 * frames, records every one, and checks the drop and stall predicates. Frames that pass go to the
 * login handler, which checks the account and hands out a cookie plus the session address, or to
 * the session handler. The session handler redeems that cookie and then dispatches SNACs through a
 * responder table keyed by family and subtype. One server lock guards accounts, cookies,
 * responders, recorded frames, connections and the per-connection fields. Sends, responders,
 * password checks and the change listener run outside that lock.
 */
#include "tests/support/oscar/OscarTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

namespace oscar {

namespace {

// Packs family into the high 16 bits and subtype into the low 16, so Key(0x0004, 0x0006) is
// 0x00040006 and every pair gets its own responder slot.
uint32_t Key(uint16_t family, uint16_t subtype) { return uint32_t(family) << 16 | subtype; }

// UTF-16 big-endian text (a Unicode message's bytes) as UTF-8; a lone
// surrogate becomes U+FFFD.
std::string Utf16BeToUtf8(const Bytes& bytes) {
    // Reads two bytes per unit and drops an odd trailing byte; a high surrogate is paired only
    // when a low surrogate follows it.
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = uint32_t(bytes[i] << 8 | bytes[i + 1]);
        uint32_t code = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = uint32_t(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the
                // four-byte branch writes as F0 9F 98 80.
                code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Covers an unpaired high surrogate and a low surrogate on its own; both fall in
        // 0xD800..0xDFFF.
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
        // Standard UTF-8 widths: for example U+00E9 becomes C3 A9 through the two-byte branch.
        if (code < 0x80) {
            text += char(code);
        } else if (code < 0x800) {
            text += char(0xC0 | code >> 6);
            text += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += char(0xE0 | code >> 12);
            text += char(0x80 | (code >> 6 & 0x3F));
            text += char(0x80 | (code & 0x3F));
        } else {
            text += char(0xF0 | code >> 18);
            text += char(0x80 | (code >> 12 & 0x3F));
            text += char(0x80 | (code >> 6 & 0x3F));
            text += char(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Called from every connection thread, for initial sequences and cookie letters, so the shared
// engine is serialized by its own mutex.
uint16_t RandomSequence() {
    // The fixed seed makes sequences and cookies repeat from run to run; the static is shared by
    // every server in the process.
    static std::mt19937 engine(12345);
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // Masks to 15 bits, the same range SendFrame keeps the sequence in.
    return uint16_t(engine() & 0x7FFF);
}

}  // namespace

// ---------------------------------------------------------------- Connection

Connection::Connection(TestServer& server, int fd, bool login)
    : login(login), server_(server), fd_(fd), sequence_(RandomSequence()) {}

// Joins the reading thread before closing the descriptor, so Run never polls or reads a closed or
// reused one.
Connection::~Connection() {
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
}

// The write lock keeps whole frames from interleaving, because other connections' threads also
// send here (presence notices, relayed messages).
void Connection::SendRaw(const Bytes& bytes) {
    std::lock_guard<std::mutex> guard(writeLock_);
    if (closed_) return;
    // The delay is taken while the write lock is held, so it also holds back every other send
    // queued on this connection.
    int delay = server_.writeDelay_;
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // With split writes each byte goes out in its own send with a 200 µs pause, so the client sees
    // the frame arrive in pieces.
    size_t step = server_.splitWrites_ ? 1 : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step) {
        size_t count = std::min(step, bytes.size() - at);
        // A failed or short send abandons the rest of the bytes; MSG_NOSIGNAL keeps a peer that
        // has gone from raising SIGPIPE.
        if (::send(fd_, bytes.data() + at, count, MSG_NOSIGNAL) != ssize_t(count)) return;
        if (server_.splitWrites_) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Connection::SendFrame(uint8_t channel, const Bytes& data) {
    uint16_t sequence;
    {
        std::lock_guard<std::mutex> guard(writeLock_);
        // Increments under the write lock and wraps within 15 bits, so 0x7FFF is followed by 0.
        sequence = sequence_ = uint16_t((sequence_ + 1) & 0x7FFF);
    }
    SendRaw(FrameBytes(channel, sequence, data));
}

void Connection::SendSnac(uint16_t family, uint16_t subtype, uint16_t flags, uint32_t requestId,
                          const Bytes& payload) {
    // SNACs always travel on channel 2.
    SendFrame(2, SnacData(family, subtype, flags, requestId, payload));
}

// Sets the flag before shutting down so SendRaw stops writing and Run leaves its loop; shutdown
// wakes a blocked poll or recv, while the descriptor stays open until the destructor.
void Connection::Close() {
    closed_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

// Each connection's thread runs this loop until the server stops, the connection closes, or the
// peer ends the stream.
void Connection::Run() {
    SendFrame(1, Writer().U32(1).Get());  // hello: the server speaks first
    uint8_t buffer[4096];
    bool stalled = false;
    while (!server_.stopping_ && !closed_) {
        // While paused nothing is read, so the client's bytes pile up in the kernel buffers.
        if (paused_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd waiting{fd_, POLLIN, 0};
        // The 50 ms poll timeout lets the loop notice stopping_ and closed_ without any data
        // arriving.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        busy_ = true;  // before the bytes leave the socket, so Idle() never misses them
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            busy_ = false;
            break;
        }
        // The assembler may yield zero frames or several from one read; bytes of an unfinished
        // frame stay inside it.
        assembler_.Feed(buffer, size_t(got));
        while (auto frame = assembler_.Next()) {
            ++received_;
            // Each frame is recorded before the fault checks, so tests see the frame that
            // triggered a drop or stall.
            RecordedFrame recorded{login, uin, *frame, ParseSnac(*frame)};
            server_.Record(recorded);
            // After a drop the remaining assembled frames are left unhandled, and the outer loop
            // ends because Close set closed_.
            if (server_.Dropping(recorded)) {
                Close();
                break;
            }
            // A stall is sticky: once any frame matches, no later frame on this connection is
            // handled.
            stalled = stalled || server_.Stalling(recorded);
            if (!stalled) Handle(*frame);
            // Counted even when stalled, so Idle treats stalled frames as dealt with.
            ++handled_;
        }
        if (assembler_.corrupt) {
            // A real server drops a client that breaks the framing.
            Close();
        }
        // Lets Idle report a half-received frame as pending work.
        partial_ = assembler_.Pending();
        busy_ = false;
    }
    closed_ = true;
    // A session that had sent its ready packet is announced offline to those who list it.
    if (!login && ready) server_.AnnouncePresence(*this, false);
}

bool Connection::Idle() const {
    if (closed_) return true;
    int waiting = 0;
    // FIONREAD reports bytes the client has sent that recv has not yet taken.
    if (::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) return false;  // sent, not yet read
    // Idle only when nothing is being read, no partial frame is held, and every read frame has
    // gone through the handling step.
    return !busy_ && !partial_ && handled_ == received_;
}

void Connection::Handle(const Frame& frame) {
    // The listener that accepted the connection decides which handler gets it.
    if (login)
        server_.OnLoginFrame(*this, frame);
    else
        server_.OnSessionFrame(*this, frame);
}

// ---------------------------------------------------------------- TestServer

TestServer::TestServer() : directory_(std::make_unique<Directory>(*this)) {
    // Installs the responders before the accept threads start, so the table is complete before any
    // connection can use it and no lock is needed here.
    InstallDefaultResponders();
    // Listen throws when either socket cannot be set up, and then no thread has been started yet.
    Listen(loginFd_, loginPort_);
    Listen(sessionFd_, sessionPort_);
    loginThread_ = std::thread([this] { AcceptLoop(loginFd_, true); });
    sessionThread_ = std::thread([this] { AcceptLoop(sessionFd_, false); });
}

TestServer::~TestServer() {
    // Set first so both accept loops and all reading loops stop at their next 50 ms wake-up; the
    // shutdowns make the listeners' polls return at once.
    stopping_ = true;
    ::shutdown(loginFd_, SHUT_RDWR);
    ::shutdown(sessionFd_, SHUT_RDWR);
    // Joining the accept threads before swapping out the connections ensures no connection is
    // added afterwards.
    loginThread_.join();
    sessionThread_.join();
    ::close(loginFd_);
    ::close(sessionFd_);
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Taken out under the lock, but closed outside it.
        connections.swap(connections_);
    }
    // Close outside the lock: each reading thread may still need the lock for the frame it is
    // handling.
    for (auto& connection : connections) connection->Close();
    connections.clear();  // joins each connection's thread
}

void TestServer::Listen(int& fd, uint16_t& port) {
    // Binds to the loopback address with port 0 so the kernel picks a free port; getsockname then
    // reads back the port it chose.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // A failed socket call short-circuits the rest of the chain; the backlog is 16 pending
    // clients.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
}

void TestServer::AcceptLoop(int fd, bool login) {
    while (!stopping_) {
        pollfd waiting{fd, POLLIN, 0};
        // The 50 ms timeout lets the loop see stopping_; a listener that has been shut down also
        // returns from poll.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop keeps listening.
        if (client < 0) continue;
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_shared<Connection>(*this, client, login);
        ++accepted_;
        std::lock_guard<std::mutex> guard(lock_);
        // The vector owns the connection, so the raw pointer the thread captures stays valid until
        // the destructor releases it.
        connections_.push_back(connection);
        // The thread is created while the lock is held, so no other thread can see the connection
        // with its thread field unset.
        connection->thread_ = std::thread([raw = connection.get()] { raw->Run(); });
    }
}

void TestServer::AddAccount(const std::string& uin, const std::string& password) {
    std::lock_guard<std::mutex> guard(lock_);
    // operator[] creates the account if needed; calling again for an existing uin only replaces
    // its password.
    accounts_[uin].password = password;
    // A new account gets one empty server-list reply; an existing list is kept.
    if (accounts_[uin].serverList.empty()) accounts_[uin].serverList = {EmptyServerList()};
}

// Creates the account if needed, with an empty password, and rebuilds its contact names from the
// raw replies.
void TestServer::SetServerList(const std::string& uin, std::vector<Bytes> replies) {
    std::lock_guard<std::mutex> guard(lock_);
    Account& account = accounts_[uin];
    account.contacts.clear();
    for (const Bytes& reply : replies) {
        Reader reader(reply);
        // Each reply starts with one byte, skipped here, followed by a 16-bit record count.
        reader.U8();
        uint16_t count = reader.U16();
        // Parsing of a reply stops at its first overrun.
        for (uint16_t i = 0; i < count && reader.ok; ++i) {
            std::string name = ToString(reader.Take(reader.U16()));
            reader.U16();  // group id
            reader.U16();  // item id
            uint16_t type = reader.U16();
            reader.Take(reader.U16());
            // Only type 0 records count as contacts; names from all the replies are gathered
            // together.
            if (reader.ok && type == 0) account.contacts.push_back(name);
        }
    }
    account.serverList = std::move(replies);
}

// One zero byte, a zero record count and a zero 32-bit field.
Bytes TestServer::EmptyServerList() { return Writer().U8(0).U16(0).U32(0).Get(); }

void TestServer::SetResponder(uint16_t family, uint16_t subtype, Responder responder) {
    std::lock_guard<std::mutex> guard(lock_);
    // A null responder is stored as it is, and OnSessionFrame then sends nothing for that SNAC.
    responders_[Key(family, subtype)] = std::move(responder);
}

Responder TestServer::GetResponder(uint16_t family, uint16_t subtype) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = responders_.find(Key(family, subtype));
    // Null both when no entry exists and when a null responder was set.
    return found != responders_.end() ? found->second : nullptr;
}

void TestServer::DropWhen(std::function<bool(const RecordedFrame&)> match) {
    std::lock_guard<std::mutex> guard(lock_);
    drop_ = std::move(match);
}

void TestServer::StallWhen(std::function<bool(const RecordedFrame&)> match) {
    std::lock_guard<std::mutex> guard(lock_);
    stall_ = std::move(match);
}

bool TestServer::Dropping(const RecordedFrame& frame) {
    std::lock_guard<std::mutex> guard(lock_);
    // The predicate runs on a connection thread under the server lock, so it must not call back
    // into the server.
    return drop_ && drop_(frame);
}

bool TestServer::Stalling(const RecordedFrame& frame) {
    std::lock_guard<std::mutex> guard(lock_);
    return stall_ && stall_(frame);
}

std::shared_ptr<Connection> TestServer::Session(const std::string& uin) {
    std::lock_guard<std::mutex> guard(lock_);
    // Searches newest first, so a later sign-in of the same account wins over an older one that is
    // still open.
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it)
        if (!(*it)->login && (*it)->uin == uin && !(*it)->closed_) return *it;
    return nullptr;
}

void TestServer::Record(const RecordedFrame& frame) {
    std::lock_guard<std::mutex> guard(lock_);
    frames_.push_back(frame);
    // Wakes every waiter so each can recheck its own predicate.
    recorded_.notify_all();
}

std::vector<RecordedFrame> TestServer::Frames() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
}

bool TestServer::WaitForFrame(std::function<bool(const RecordedFrame&)> match, int milliseconds) const {
    std::unique_lock<std::mutex> guard(lock_);
    // Frames recorded before the call also count; the result is false only if no frame has matched
    // when the timeout runs out.
    return recorded_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
        for (const RecordedFrame& frame : frames_)
            if (match(frame)) return true;
        return false;
    });
}

bool TestServer::WaitForSnac(uint16_t family, uint16_t subtype, int milliseconds) const {
    return WaitForFrame(
        [=](const RecordedFrame& f) { return f.snac && f.snac->family == family && f.snac->subtype == subtype; },
        milliseconds);
}

bool TestServer::WaitForSnacCount(uint16_t family, uint16_t subtype, size_t count, int milliseconds) const {
    std::unique_lock<std::mutex> guard(lock_);
    // Counts matching SNACs from every connection since the server started, not just those sent
    // after the call.
    return recorded_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
        size_t seen = 0;
        for (const RecordedFrame& f : frames_)
            if (f.snac && f.snac->family == family && f.snac->subtype == subtype) ++seen;
        return seen >= count;
    });
}

size_t TestServer::SnacCount(uint16_t family, uint16_t subtype) const {
    std::lock_guard<std::mutex> guard(lock_);
    size_t seen = 0;
    for (const RecordedFrame& f : frames_)
        if (f.snac && f.snac->family == family && f.snac->subtype == subtype) ++seen;
    return seen;
}

void TestServer::OnLoginFrame(Connection& connection, const Frame& frame) {
    // Only a channel-1 frame whose data starts with U32 1 and carries TLVs 0x0001 and 0x0002 is
    // treated as a sign-in.
    if (frame.channel != 1) return;  // the goodbye frame and anything else
    Reader reader(frame.data);
    if (reader.U32() != 1) return;
    std::vector<Tlv> tlvs = ParseTlvs(reader.Take(reader.Left()));
    const Tlv* uinTlv = FindTlv(tlvs, 0x0001);
    const Tlv* passwordTlv = FindTlv(tlvs, 0x0002);
    if (!uinTlv || !passwordTlv) return;  // a cookie sent to the wrong listener, say
    std::string uin = ToString(uinTlv->value);
    // The identifier is compared as sent, while the password is first passed through Roast.
    std::string password = Roast(ToString(passwordTlv->value));

    std::function<bool(const std::string&, const std::string&)> check;
    {
        std::lock_guard<std::mutex> guard(lock_);
        check = passwordCheck_;
    }
    // A password check may take its time (a hash): never under the lock.
    std::optional<bool> accepted;
    // When a check is set its verdict replaces the comparison with the stored password.
    if (check) accepted = check(uin, password);

    std::optional<int> forced;
    uint16_t error = 0;
    std::string cookie;
    std::string address = "127.0.0.1:" + std::to_string(sessionPort_);
    {
        std::lock_guard<std::mutex> guard(lock_);
        forced = forcedLoginError_;
        if (!sessionAddress_.empty()) address = sessionAddress_;
        auto account = accounts_.find(uin);
        // An unknown uin gives 0x0001; a rejected check, or a mismatch with the first 16
        // characters of the stored password, gives 0x0005.
        if (account == accounts_.end())
            error = 0x0001;  // invalid UIN
        else if (accepted ? !*accepted : account->second.password.substr(0, 16) != password)
            error = 0x0005;  // mismatch UIN or password
        // The uin is recorded even when sign-in fails, so recorded frames name who tried.
        connection.uin = uin;
        if (!forced && !error) {
            // Builds 32 letters A to Z; the cookie stays in the map with no expiry, so it can be
            // redeemed more than once.
            for (int i = 0; i < 32; ++i) cookie.push_back(char('A' + RandomSequence() % 26));
            cookies_[cookie] = uin;
        }
    }
    Writer reply;
    reply.Tlv(0x0001, uin);
    if (forced) {
        // A negative forced code sends the error TLV 0x0004 without any code TLV.
        if (*forced >= 0) reply.Tlv16(0x0008, uint16_t(*forced));
        reply.Tlv(0x0004, std::string("http://localhost/error"));
    } else if (error) {
        reply.Tlv(0x0004, std::string("http://localhost/error")).Tlv16(0x0008, error);
    } else {
        // On success the reply carries the session address and cookie, and the client is expected
        // to present that cookie to the session listener.
        reply.Tlv(0x0005, address).Tlv(0x0006, cookie);
    }
    // The login reply goes out on channel 4.
    connection.SendFrame(4, reply.Get());
}

void TestServer::OnSessionFrame(Connection& connection, const Frame& frame) {
    if (frame.channel == 1) {
        Reader reader(frame.data);
        if (reader.U32() != 1) return;
        std::vector<Tlv> tlvs = ParseTlvs(reader.Take(reader.Left()));
        const Tlv* cookie = FindTlv(tlvs, 0x0006);
        std::string uin;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A missing cookie TLV and an unknown cookie both leave uin empty.
            auto found = cookie ? cookies_.find(ToString(cookie->value)) : cookies_.end();
            if (found != cookies_.end()) uin = found->second;
        }
        if (uin.empty()) {
            // A session whose cookie is not recognized is closed with no reply.
            connection.Close();
            return;
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            connection.uin = uin;
        }
        // The families this server offers.
        Writer families;
        for (uint16_t family : {0x0001, 0x0002, 0x0003, 0x0004, 0x0009, 0x0013, 0x0015}) families.U16(family);
        // The list of families, sent with SNAC 0x0001/0x0003, is the server's first SNAC on a
        // session.
        connection.SendSnac(0x0001, 0x0003, 0, 0, families.Get());
        return;
    }
    auto snac = ParseSnac(frame);
    // Frames that are not channel 1 and do not parse as SNACs are ignored.
    if (!snac) return;
    Responder responder;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = responders_.find(Key(snac->family, snac->subtype));
        // The responder is copied out so it runs without the lock and may take the lock itself.
        if (found != responders_.end()) responder = found->second;
    }
    if (responder) responder(connection, *snac);
}

Bytes TestServer::SelfInfo(const Connection& connection) const {
    std::lock_guard<std::mutex> guard(lock_);
    Writer info;
    // The uin's length is written as one byte before its text, then a zero warning level.
    info.U8(uint8_t(connection.uin.size())).Text(connection.uin).U16(0);  // warning level
    // Three TLVs follow, with the status the client last set in TLV 0x0006.
    info.U16(3).Tlv16(0x0001, 0x0050).Tlv32(0x0006, connection.status).Tlv32(0x000A, 0x7F000001);
    return info.Get();
}

Bytes TestServer::Presence(const Connection& connection) const {
    std::lock_guard<std::mutex> guard(lock_);
    Writer info;
    info.U8(uint8_t(connection.uin.size())).Text(connection.uin).U16(0);  // warning level
    // Four TLVs: the same status plus the 0x000C block and the capabilities the client announced.
    info.U16(4).Tlv16(0x0001, 0x0050).Tlv32(0x0006, connection.status);
    info.Tlv(0x000C, Writer().U32(0x7F000001).U32(0).U8(4).U16(11).U32(0x11223344).U32(0).U32(1)
                         .U32(0).U32(0).U32(0).U16(0).Get());
    info.Tlv(0x000D, connection.capabilities);
    return info.Get();
}

void TestServer::AnnouncePresence(Connection& connection, bool online) {
    // Notices are gathered under the lock and sent after it is released, because Presence takes
    // the lock itself.
    std::vector<std::pair<std::shared_ptr<Connection>, bool>> notify;  // the session, and whether it watches
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto listed = [this](const std::string& owner, const std::string& contact) {
            auto account = accounts_.find(owner);
            return account != accounts_.end() &&
                   std::find(account->second.contacts.begin(), account->second.contacts.end(), contact) !=
                       account->second.contacts.end();
        };
        for (auto& other : connections_) {
            // Skips the connection itself, login connections, sessions not yet ready and closed
            // ones.
            if (other.get() == &connection || other->login || !other->ready || other->closed_) continue;
            // Nobody sees a user who put them on the invisible list.
            if (listed(other->uin, connection.uin) && !HasPrivacyRecord(connection.uin, 0x0003, other->uin))
                notify.push_back({other, true});
            // Only when coming online does the new session also learn about the contacts it lists;
            // if B lists A and A comes online, B gets A's presence.
            if (online && listed(connection.uin, other->uin) && !HasPrivacyRecord(other->uin, 0x0003, connection.uin))
                notify.push_back({other, false});
        }
    }
    // For one other session both directions may apply: if A and B list each other, A's arrival
    // also sends B's presence to A.
    for (auto& [other, watches] : notify) {
        // Watchers get 0x000B when the connection comes online and 0x000C when it leaves.
        if (watches)
            other->SendSnac(0x0003, online ? 0x000B : 0x000C, 0, 0, Presence(connection));
        else
            connection.SendSnac(0x0003, 0x000B, 0, 0, Presence(*other));
    }
}

// Unlike AnnouncePresence, this only tells watchers about this connection and always sends 0x000B.
void TestServer::AnnounceChange(Connection& connection) {
    std::vector<std::shared_ptr<Connection>> watchers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& other : connections_) {
            if (other.get() == &connection || other->login || !other->ready || other->closed_) continue;
            auto account = accounts_.find(other->uin);
            if (account == accounts_.end()) continue;
            const std::vector<std::string>& contacts = account->second.contacts;
            if (std::find(contacts.begin(), contacts.end(), connection.uin) != contacts.end() &&
                !HasPrivacyRecord(connection.uin, 0x0003, other->uin))
                watchers.push_back(other);
        }
    }
    for (auto& other : watchers) other->SendSnac(0x0003, 0x000B, 0, 0, Presence(connection));
}

bool TestServer::WaitUntilReady(const std::string& uin, int milliseconds) {
    // Counts 5 ms steps rather than measuring time, so the real wait can be longer than asked.
    for (int waited = 0; waited < milliseconds; waited += 5) {
        if (std::shared_ptr<Connection> session = Session(uin)) {
            std::lock_guard<std::mutex> guard(lock_);
            // ready is written under the lock, so it is read under the lock here too.
            if (session->ready) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool TestServer::SendMessage(const std::string& to, const std::string& from, uint16_t channel,
                             const Bytes& messageTlvs, const Bytes& cookie) {
    std::shared_ptr<Connection> target = Session(to);
    if (!target) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A session that is open but not ready counts as not signed in; RelayMessage then stores
        // the text offline.
        if (!target->ready) return false;
        if (HasPrivacyRecord(to, 0x000E, from)) return true;  // ignored: dropped as if delivered
    }
    Writer message;
    // A cookie of any length other than 8 is replaced by the server's fixed one.
    if (cookie.size() == 8)
        message.Raw(cookie);
    else
        message.U32(0x01020304).U32(0x05060708);
    // Layout: cookie, channel, sender length and text, zero warning level, one TLV, then the
    // caller's message TLVs.
    message.U16(channel).U8(uint8_t(from.size())).Text(from).U16(0);
    message.U16(1).Tlv16(0x0001, 0x0050).Raw(messageTlvs);
    target->SendSnac(0x0004, 0x0007, 0, 0, message.Get());
    return true;
}

void TestServer::StoreOfflineMessage(const std::string& to, uint32_t fromUin, const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Creates the recipient's account entry if needed; messages are kept in arrival order.
        accounts_[to].offline.push_back({fromUin, text});
    }
    // The listener is called only after the lock has been released.
    Changed();
}

std::vector<std::pair<uint32_t, std::string>> TestServer::OfflineMessages(const std::string& uin) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto account = accounts_.find(uin);
    return account == accounts_.end() ? std::vector<std::pair<uint32_t, std::string>>{} : account->second.offline;
}

void TestServer::SetPasswordCheck(std::function<bool(const std::string&, const std::string&)> check) {
    std::lock_guard<std::mutex> guard(lock_);
    passwordCheck_ = std::move(check);
}

void TestServer::SetChangeListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> guard(lock_);
    changed_ = std::move(listener);
}

void TestServer::Changed() {
    // The listener is copied out so it can call back into the server without deadlocking.
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> guard(lock_);
        listener = changed_;
    }
    if (listener) listener();
}

// Handles a client's message SNAC by forwarding it to a live session of the recipient, or storing
// its text for later when no such session exists.
void TestServer::RelayMessage(Connection& from, const Snac& snac) {
    Reader reader(snac.payload);
    Bytes cookie = reader.Take(8);
    uint16_t channel = reader.U16();
    std::string to = ToString(reader.Take(reader.U8()));
    // A payload too short for cookie, channel and recipient is dropped.
    if (!reader.ok) return;
    std::vector<Tlv> tlvs = ParseTlvs(reader.Take(reader.Left()));
    if (channel == 2) {
        // A rendezvous (an Xtraz request among them) goes to a signed-in
        // recipient only, with the sender's own cookie.
        if (const Tlv* rendezvous = FindTlv(tlvs, 0x0005))
            SendMessage(to, from.uin, 2, Writer().Tlv(0x0005, rendezvous->value).Get(), cookie);
        // A channel-2 message is never stored offline; without TLV 0x0005 nothing is sent.
        return;
    }
    const Tlv* text = FindTlv(tlvs, 0x0002);
    if (!text) return;
    Writer messageTlvs;
    // Only the text TLV is forwarded, and the client's cookie is replaced by the server's fixed
    // one.
    messageTlvs.Tlv(0x0002, text->value);
    // True also covers a recipient that ignores the sender, so an ignored message is not stored
    // either.
    if (SendMessage(to, from.uin, channel, messageTlvs.Get())) return;
    // The recipient is away: keep a plain text for its next sign-on.
    if (!FindTlv(tlvs, 0x0006) || text->value.size() < 13) return;
    Reader fragment(text->value);
    // The reads go 2 skipped bytes, a 16-bit length and that many bytes, 2 more, then the text
    // length, charset and one more 16-bit field.
    fragment.Take(2);
    fragment.Take(fragment.U16());
    fragment.Take(2);
    uint16_t length = fragment.U16();
    uint16_t charset = fragment.U16();
    fragment.U16();
    // The length counts the charset and the field after it, so a length of 9 takes 5 text bytes;
    // values below 4 take none.
    Bytes bytes = fragment.Take(length >= 4 ? length - 4u : 0u);
    // A fragment that runs past the TLV, or whose charset is not 0 or 2, is not stored.
    if (!fragment.ok || (charset != 0 && charset != 2)) return;
    // Kept as UTF-8 whatever the sender's charset, so Unicode texts are not lost.
    std::string plain = charset == 2 ? Utf16BeToUtf8(bytes) : ToString(bytes);
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    // An offline record names its sender by number only.
    if (from.uin.empty() || from.uin.size() > 10 ||
        from.uin.find_first_not_of("0123456789") != std::string::npos)
        return;
    // The sender must be 1 to 10 digits and fit 32 bits; "4294967296" passes the digit test but
    // fails here.
    unsigned long long sender = std::stoull(from.uin);
    if (sender > 0xFFFFFFFFull) return;
    StoreOfflineMessage(to, uint32_t(sender), plain);
}

void TestServer::RelayAutoResponse(Connection& from, const Snac& snac) {
    // Cookie, channel, the asker's identifier, then the rest: the asker gets
    // it with the answering client's identifier instead.
    Reader reader(snac.payload);
    Bytes cookie = reader.Take(8);
    uint16_t channel = reader.U16();
    std::string to = ToString(reader.Take(reader.U8()));
    Bytes rest = reader.Take(reader.Left());
    // A truncated payload or an empty recipient is dropped.
    if (!reader.ok || to.empty()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (HasPrivacyRecord(to, 0x000E, from.uin)) return;  // ignored people are not heard
    }
    Writer relayed;
    // Only the identifier is swapped; the cookie, channel and remaining bytes are passed on
    // unchanged.
    relayed.Raw(cookie).U16(channel).U8(uint8_t(from.uin.size())).Text(from.uin).Raw(rest);
    // Goes to every session of the recipient, with no check that the session is ready.
    for (auto& session : Sessions(to)) session->SendSnac(0x0004, 0x000B, 0, 0, relayed.Get());
}

void TestServer::InstallDefaultResponders() {
    // Builds a responder that sends a fixed payload and copies the request's id, so the client can
    // match the answer.
    auto reply = [](uint16_t family, uint16_t subtype, Bytes payload) {
        return [=](Connection& c, const Snac& s) { c.SendSnac(family, subtype, 0, s.requestId, payload); };
    };
    // Versions: echo what this server speaks.
    responders_[Key(0x0001, 0x0017)] = [](Connection& c, const Snac& s) {
        // Sends the client's own payload back under subtype 0x0018.
        c.SendSnac(0x0001, 0x0018, 0, s.requestId, s.payload);
    };
    // Rate classes: two classes with their SNAC groups.
    responders_[Key(0x0001, 0x0006)] = [](Connection& c, const Snac& s) {
        Writer rates;
        // Each of the two classes carries its id, seven 32-bit values, a zero 32-bit value and a
        // zero byte.
        rates.U16(2);
        for (uint16_t id : {1, 2}) {
            rates.U16(id).U32(80).U32(2500).U32(2000).U32(1500).U32(800).U32(3400).U32(6000).U32(0).U8(0);
        }
        // Then, for each class, its id, its group count and that many 32-bit group words.
        rates.U16(1).U16(2).U32(0x00010002).U32(0x00010006);
        rates.U16(2).U16(1).U32(0x00040006);
        c.SendSnac(0x0001, 0x0007, 0, s.requestId, rates.Get());
    };
    // Stored as null so OnSessionFrame finds the key but sends nothing.
    responders_[Key(0x0001, 0x0008)] = nullptr;  // rate acknowledgement: no answer
    // Own information: as a reply to the request, and after each status change.
    responders_[Key(0x0001, 0x000E)] = [this](Connection& c, const Snac& s) {
        c.SendSnac(0x0001, 0x000F, 0, s.requestId, SelfInfo(c));
    };
    responders_[Key(0x0001, 0x001E)] = [this](Connection& c, const Snac& s) {
        std::vector<Tlv> tlvs = ParseTlvs(s.payload);
        if (const Tlv* status = FindTlv(tlvs, 0x0006); status && status->value.size() == 4) {
            std::lock_guard<std::mutex> guard(lock_);
            // Keeps only the low two bytes of the four-byte TLV, so 00 01 00 14 sets status
            // 0x0014.
            c.status = uint16_t(status->value[2] << 8 | status->value[3]);
        }
        c.SendSnac(0x0001, 0x000F, 0, s.requestId, SelfInfo(c));
    };
    responders_[Key(0x0001, 0x0002)] = [this](Connection& c, const Snac&) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Set under the lock before announcing, since AnnouncePresence only tells sessions
            // that are ready.
            c.ready = true;
        }
        AnnouncePresence(c, true);
    };
    // The capabilities a client announces are what its contacts see.
    responders_[Key(0x0002, 0x0004)] = [this](Connection& c, const Snac& s) {
        std::vector<Tlv> tlvs = ParseTlvs(s.payload);
        bool ready;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Capabilities are replaced only when TLV 0x0005 is present.
            if (const Tlv* capabilities = FindTlv(tlvs, 0x0005)) c.capabilities = capabilities->value;
            ready = c.ready;
        }
        // Once signed in, a change (an X-status picture) reaches the watchers.
        if (ready && FindTlv(tlvs, 0x0005)) AnnounceChange(c);
    };
    responders_[Key(0x0004, 0x0006)] = [this](Connection& c, const Snac& s) { RelayMessage(c, s); };
    responders_[Key(0x0004, 0x000B)] = [this](Connection& c, const Snac& s) { RelayAutoResponse(c, s); };
    responders_[Key(0x0002, 0x0002)] = reply(0x0002, 0x0003, Writer().Tlv16(0x0001, 1024).Get());
    responders_[Key(0x0003, 0x0002)] = reply(0x0003, 0x0003, Writer().Tlv16(0x0001, 600).Tlv16(0x0002, 750).Get());
    responders_[Key(0x0004, 0x0004)] =
        reply(0x0004, 0x0005, Writer().U16(2).U32(3).U16(512).U16(999).U16(999).U32(0).Get());
    responders_[Key(0x0009, 0x0002)] = reply(0x0009, 0x0003, Writer().Tlv16(0x0001, 200).Tlv16(0x0002, 200).Get());
    responders_[Key(0x0013, 0x0002)] = reply(0x0013, 0x0003, Writer().Tlv(0x0004, Bytes(10, 0)).Get());
    // The server list, in as many packets as the account holds.
    responders_[Key(0x0013, 0x0004)] = [this](Connection& c, const Snac& s) {
        std::vector<Bytes> replies;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto account = accounts_.find(c.uin);
            // The stored replies are copied out so sending happens without the lock.
            if (account != accounts_.end()) replies = account->second.serverList;
        }
        if (replies.empty()) replies.push_back(EmptyServerList());
        for (size_t i = 0; i < replies.size(); ++i)
            c.SendSnac(0x0013, 0x0006, i + 1 < replies.size() ? 0x0001 : 0x0000, s.requestId, replies[i]);
    };
    // Meta requests: the stored offline messages, then their end.
    responders_[Key(0x0015, 0x0002)] = [this](Connection& c, const Snac& s) {
        std::vector<Tlv> tlvs = ParseTlvs(s.payload);
        const Tlv* body = FindTlv(tlvs, 0x0001);
        if (!body) return;
        Reader reader(body->value);
        // The meta body is little-endian: chunk size (ignored), uin, request type, then two
        // sequence bytes echoed in every answer.
        reader.U16LE();  // chunk size
        uint32_t uin = reader.U32LE();
        uint16_t type = reader.U16LE();
        Bytes sequence = reader.Take(2);
        if (reader.ok && type == 0x07D0) {
            // Type 0x07D0 goes to the directory along with the bytes that remain.
            directory_->Answer(c, s, uin, sequence, reader.Take(reader.Left()));
            return;
        }
        if (!reader.ok || type != 0x003C) return;
        std::vector<std::pair<uint32_t, std::string>> stored;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The stored messages are moved out, so a second request finds none; operator[]
            // creates the entry if it is missing.
            stored.swap(accounts_[c.uin].offline);
        }
        // The listener runs only when something was handed out.
        if (!stored.empty()) Changed();
        for (const auto& [from, text] : stored) {
            Writer record;
            record.U32LE(from).U16LE(2026).U8(12).U8(14).U8(10).U8(0).U8(1).U8(0);
            // The text length counts the terminating zero byte written after the text.
            record.U16LE(uint16_t(text.size() + 1)).Text(text).U8(0);
            Writer answer;
            // The chunk size is 8 bytes of uin, type and sequence plus the record; the uin echoed
            // is the one in the request, not the session's.
            answer.U16LE(uint16_t(8 + record.Get().size())).U32LE(uin).U16LE(0x0041).Raw(sequence).Raw(record.Get());
            // Flag 0x0001 on each record marks that more answers follow.
            c.SendSnac(0x0015, 0x0003, 0x0001, s.requestId, Writer().Tlv(0x0001, answer.Get()).Get());
        }
        Writer answer;
        // The end marker's chunk size is 9: the same 8 header bytes plus one zero byte.
        answer.U16LE(9).U32LE(uin).U16LE(0x0042).Raw(sequence).U8(0);
        c.SendSnac(0x0015, 0x0003, 0, s.requestId, Writer().Tlv(0x0001, answer.Get()).Get());
    };
    // Runs after the defaults, so its table entries are added last.
    InstallServerListResponders();
}

}  // namespace oscar
