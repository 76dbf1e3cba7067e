// The test server's server-stored lists: the structured list per account,
// the edit SNACs with their acknowledgements, the pushes to an account's
// other sessions, and the authorization requests and replies relayed
// between accounts.
#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/support/oscar/OscarTestServer.h"

namespace oscar {

namespace {

// Only contacts and groups have names here, and other item types are compared by number.
constexpr uint16_t kContact = 0x0000;
constexpr uint16_t kGroup = 0x0001;

// Result codes of an edit's acknowledgement.
constexpr uint16_t kOk = 0x0000;
constexpr uint16_t kNotFound = 0x0002;
constexpr uint16_t kExists = 0x0003;
constexpr uint16_t kInvalid = 0x000A;
constexpr uint16_t kNeedsAuthorization = 0x000E;

// Parses the big-endian TLV block again on every call.
bool HasTlv(const Bytes& tlvs, uint16_t type) { return FindTlv(ParseTlvs(tlvs), type) != nullptr; }

}  // namespace

// Writes the name length, the name, the group id, the item id, the type and the TLV block length,
// each as a big-endian word, followed by the TLVs. ReadSsiItem reads the same layout.
Bytes SsiItemBytes(const SsiItem& item) {
    Writer writer;
    writer.U16(uint16_t(item.name.size())).Text(item.name).U16(item.groupId).U16(item.itemId).U16(item.type);
    writer.U16(uint16_t(item.tlvs.size())).Raw(item.tlvs);
    return writer.Get();
}

// On truncation this returns false with the item possibly half filled, so callers discard it.
bool ReadSsiItem(Reader& reader, SsiItem& item) {
    item.name = ToString(reader.Take(reader.U16()));
    item.groupId = reader.U16();
    item.itemId = reader.U16();
    item.type = reader.U16();
    item.tlvs = reader.Take(reader.U16());
    return reader.ok;
}

// Member ids are big-endian words in TLV 0x00C8. An odd trailing byte is ignored, and a missing
// TLV gives an empty list.
std::vector<uint16_t> SsiMembers(const SsiItem& group) {
    std::vector<uint16_t> ids;
    std::vector<Tlv> tlvs = ParseTlvs(group.tlvs);
    if (const Tlv* members = FindTlv(tlvs, 0x00C8)) {
        Reader reader(members->value);
        while (reader.Left() >= 2) ids.push_back(reader.U16());
    }
    return ids;
}

// Marks the account structured, so its contacts are rebuilt from the items from now on. A
// perPacket of 0 sends all items in one reply.
void TestServer::SetServerItems(const std::string& uin, std::vector<SsiItem> items, size_t perPacket) {
    std::lock_guard<std::mutex> guard(lock_);
    Account& account = accounts_[uin];
    account.structured = true;
    account.items = std::move(items);
    account.perPacket = perPacket;
    RebuildContacts(account);
}

std::vector<SsiItem> TestServer::ServerItems(const std::string& uin) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto account = accounts_.find(uin);
    return account == accounts_.end() ? std::vector<SsiItem>{} : account->second.items;
}

// Each queued list answers one edit SNAC in arrival order and replaces real processing: those
// edits change nothing.
void TestServer::ForceSsiResults(std::vector<std::vector<uint16_t>> acknowledgements) {
    std::lock_guard<std::mutex> guard(lock_);
    forcedSsi_ = std::move(acknowledgements);
}

void TestServer::HoldSsiAcks(bool hold) {
    std::vector<std::function<void()>> release;
    {
        std::lock_guard<std::mutex> guard(lock_);
        holdSsi_ = hold;
        // Held acknowledgements are taken out under the lock and sent after it is released.
        if (!hold) release.swap(heldSsi_);
    }
    for (auto& send : release) send();
}

void TestServer::RequireAuthorization(const std::string& uin, bool required) {
    std::lock_guard<std::mutex> guard(lock_);
    accounts_[uin].requiresAuthorization = required;
}

// Counts the account's non-login 0x0013/0x0011 frames minus its 0x0013/0x0012 frames. Two of the
// first and one of the second give 1.
int TestServer::EditBalance(const std::string& uin) const {
    std::lock_guard<std::mutex> guard(lock_);
    int balance = 0;
    for (const RecordedFrame& frame : frames_) {
        if (frame.login || frame.uin != uin || !frame.snac || frame.snac->family != 0x0013) continue;
        if (frame.snac->subtype == 0x0011) ++balance;
        if (frame.snac->subtype == 0x0012) --balance;
    }
    return balance;
}

void TestServer::PushSsi(const std::string& uin, uint16_t subtype, const SsiItem& item) {
    // The result code is ignored, so the item is pushed to every session of the account even when
    // the edit was refused.
    ApplySsiEdit(uin, subtype, item);
    for (auto& session : Sessions(uin)) session->SendSnac(0x0013, subtype, 0, 0, SsiItemBytes(item));
}

// Checks about once a millisecond, up to milliseconds + 1 times, and succeeds as soon as every
// connection reports Idle.
bool TestServer::WaitUntilHandled(int milliseconds) const {
    for (int waited = 0; waited <= milliseconds; ++waited) {
        bool idle = true;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& connection : connections_)
                if (!connection->Idle()) idle = false;
        }
        if (idle) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::shared_ptr<Connection>> TestServer::Sessions(const std::string& uin) {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::shared_ptr<Connection>> found;
    for (auto& connection : connections_)
        if (!connection->login && connection->uin == uin && !connection->closed_) found.push_back(connection);
    return found;
}

// Lock held.
void TestServer::RebuildContacts(Account& account) {
    // Accounts that are not structured keep their contacts untouched. Otherwise contacts follow
    // the order of the contact items.
    if (!account.structured) return;
    account.contacts.clear();
    for (const SsiItem& item : account.items)
        if (item.type == kContact) account.contacts.push_back(item.name);
}

// Lock held.
bool TestServer::HasPrivacyRecord(const std::string& owner, uint16_t type, const std::string& who) const {
    auto account = accounts_.find(owner);
    if (account == accounts_.end()) return false;
    for (const SsiItem& item : account->second.items)
        if (item.type == type && item.name == who) return true;
    return false;
}

// Accounts that are not structured return their stored list as is. Structured ones are cut into
// chunks of perPacket items. The do-while always yields at least one reply, even for no items, and
// 5 items with perPacket 2 give counts 2, 2 and 1.
std::vector<Bytes> TestServer::ServerListReplies(const std::string& uin) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = accounts_.find(uin);
    if (found == accounts_.end()) return {};
    const Account& account = found->second;
    if (!account.structured) return account.serverList;
    std::vector<Bytes> replies;
    size_t step = account.perPacket ? account.perPacket : std::max<size_t>(account.items.size(), 1);
    size_t at = 0;
    do {
        size_t count = std::min(step, account.items.size() - at);
        Writer reply;
        reply.U8(0).U16(uint16_t(count));
        for (size_t i = 0; i < count; ++i) reply.Raw(SsiItemBytes(account.items[at + i]));
        reply.U32(0x5A000000);  // last change
        replies.push_back(reply.Get());
        at += count;
    } while (at < account.items.size());
    return replies;
}

// Subtype 0x0008 adds, 0x0009 replaces and 0x000A removes an item. Items are identified by the
// pair of group id and item id. The account is created and marked structured even when the edit is
// refused.
uint16_t TestServer::ApplySsiEdit(const std::string& uin, uint16_t subtype, const SsiItem& item) {
    std::lock_guard<std::mutex> guard(lock_);
    Account& account = accounts_[uin];
    account.structured = true;
    auto& items = account.items;
    auto same = [&](const SsiItem& other) { return other.groupId == item.groupId && other.itemId == item.itemId; };
    auto found = std::find_if(items.begin(), items.end(), same);
    if (subtype == 0x0008) {
        if (found != items.end()) return kExists;
        bool named = item.type == kContact || item.type == 0x0002 || item.type == 0x0003 || item.type == 0x000E ||
                     item.type == kGroup;
        if (named && item.name.empty()) return kInvalid;
        if (item.type == kContact) {
            // A contact needs a non-zero group id that names an existing group, and its name must
            // be new within that group.
            bool groupKnown = item.groupId != 0 && std::any_of(items.begin(), items.end(), [&](const SsiItem& g) {
                                  return g.type == kGroup && g.groupId == item.groupId;
                              });
            if (!groupKnown) return kInvalid;
            for (const SsiItem& other : items)
                if (other.type == kContact && other.groupId == item.groupId && other.name == item.name) return kExists;
            auto target = accounts_.find(item.name);
            // Adding an account that requires authorization is refused unless the item carries TLV
            // 0x0066.
            if (target != accounts_.end() && target->second.requiresAuthorization && !HasTlv(item.tlvs, 0x0066))
                return kNeedsAuthorization;
        }
        // Other item types, except 0x0004, must be unique by type and name across the whole list.
        if (item.type != kContact && item.type != kGroup && item.type != 0x0004)
            for (const SsiItem& other : items)
                if (other.type == item.type && other.name == item.name) return kExists;
        items.push_back(item);
    } else if (subtype == 0x0009) {
        // Replace and remove need an item with the same ids and the same type.
        if (found == items.end() || found->type != item.type) return kNotFound;
        *found = item;
    } else if (subtype == 0x000A) {
        if (found == items.end() || found->type != item.type) return kNotFound;
        items.erase(found);
    } else {
        return kInvalid;
    }
    RebuildContacts(account);
    return kOk;
}

// Reads records until one fails to parse. A queued forced result wins and nothing is applied. With
// no readable record the answer is one kInvalid. Otherwise there is one code per record, in order.
void TestServer::OnSsiEdit(Connection& connection, const Snac& snac) {
    std::vector<SsiItem> records;
    Reader reader(snac.payload);
    while (reader.Left() > 0) {
        SsiItem item;
        if (!ReadSsiItem(reader, item)) break;
        records.push_back(std::move(item));
    }
    std::optional<std::vector<uint16_t>> forced;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!forcedSsi_.empty()) {
            forced = forcedSsi_.front();
            forcedSsi_.erase(forcedSsi_.begin());
        }
    }
    std::vector<uint16_t> codes;
    std::vector<SsiItem> applied;
    if (forced) {
        codes = *forced;
    } else if (records.empty()) {
        codes.push_back(kInvalid);  // a record that does not parse
    } else {
        for (const SsiItem& item : records) {
            uint16_t code = ApplySsiEdit(connection.uin, snac.subtype, item);
            codes.push_back(code);
            if (code == kOk) applied.push_back(item);
        }
    }
    Writer ack;
    for (uint16_t code : codes) ack.U16(code);
    Bytes payload = ack.Get();
    std::shared_ptr<Connection> self;
    std::vector<std::shared_ptr<Connection>> others;
    for (auto& session : Sessions(connection.uin)) {
        if (session.get() == &connection)
            self = session;
        else
            others.push_back(session);
    }
    // The acknowledgement is wrapped in a closure so it can be held. If the editing connection is
    // no longer among the sessions, nothing is sent.
    std::function<void()> send = [self, payload, requestId = snac.requestId] {
        if (self) self->SendSnac(0x0013, 0x000E, 0, requestId, payload);
    };
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (holdSsi_) {
            heldSsi_.push_back(send);
            send = nullptr;
        }
    }
    if (send) send();
    // Changed runs only when at least one record was applied.
    if (!applied.empty()) Changed();
    // The account's other clients learn of the change; the people added
    // learn that they were, and their presence reaches the adder.
    for (const SsiItem& item : applied) {
        for (auto& other : others) other->SendSnac(0x0013, snac.subtype, 0, 0, SsiItemBytes(item));
        if (snac.subtype != 0x0008 || item.type != kContact) continue;
        // Only sessions of the added account that are ready are told who added them. Without TLV
        // 0x0066, each of those sessions' presence is also sent to all of the adder's sessions.
        for (auto& added : Sessions(item.name)) {
            bool ready;
            {
                std::lock_guard<std::mutex> guard(lock_);
                ready = added->ready;
            }
            if (!ready) continue;
            added->SendSnac(0x0013, 0x001C, 0, 0, Writer().U8(uint8_t(connection.uin.size())).Text(connection.uin).Get());
            if (!HasTlv(item.tlvs, 0x0066))
                for (auto& session : Sessions(connection.uin)) session->SendSnac(0x0003, 0x000B, 0, 0, Presence(*added));
        }
    }
}

// 0x18 (a request) reaches the target as 0x19, 0x1A (a reply) as 0x1B, 0x14
// (a grant in advance) as 0x15; each with the sender in front.
void TestServer::RelayAuthorization(Connection& from, const Snac& snac) {
    // The sender's uin is put in front of the relayed payload. A reply keeps its flag and reason,
    // and the other two kinds carry the reason and then a zero word.
    Reader reader(snac.payload);
    std::string to = ToString(reader.Take(reader.U8()));
    Writer relayed;
    relayed.U8(uint8_t(from.uin.size())).Text(from.uin);
    uint16_t subtype = 0;
    if (snac.subtype == 0x001A) {
        uint8_t flag = reader.U8();
        Bytes reason = reader.Take(reader.U16());
        relayed.U8(flag).U16(uint16_t(reason.size())).Raw(reason);
        subtype = 0x001B;
    } else {
        Bytes reason = reader.Take(reader.U16());
        relayed.U16(uint16_t(reason.size())).Raw(reason).U16(0);
        subtype = snac.subtype == 0x0018 ? 0x0019 : 0x0015;
    }
    // The payload is built before this check, and a truncated request or an empty target is
    // dropped without any answer.
    if (!reader.ok || to.empty()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (HasPrivacyRecord(to, 0x000E, from.uin)) return;  // ignored people are not heard
    }
    for (auto& session : Sessions(to)) session->SendSnac(0x0013, subtype, 0, 0, relayed.Get());
}

void TestServer::InstallServerListResponders() {
    for (uint16_t subtype : {0x0008, 0x0009, 0x000A})
        responders_[uint32_t(0x0013) << 16 | subtype] = [this](Connection& c, const Snac& s) { OnSsiEdit(c, s); };
    // These two subtypes are registered with an empty handler.
    for (uint16_t subtype : {0x0011, 0x0012}) responders_[uint32_t(0x0013) << 16 | subtype] = nullptr;
    for (uint16_t subtype : {0x0014, 0x0018, 0x001A})
        responders_[uint32_t(0x0013) << 16 | subtype] = [this](Connection& c, const Snac& s) {
            RelayAuthorization(c, s);
        };
    // The list is sent as 0x0006 replies with flag 1 on all but the last. An account with nothing
    // stored gets EmptyServerList.
    responders_[uint32_t(0x0013) << 16 | 0x0004] = [this](Connection& c, const Snac& s) {
        std::vector<Bytes> replies = ServerListReplies(c.uin);
        if (replies.empty()) replies.push_back(EmptyServerList());
        for (size_t i = 0; i < replies.size(); ++i)
            c.SendSnac(0x0013, 0x0006, i + 1 < replies.size() ? 0x0001 : 0x0000, s.requestId, replies[i]);
    };
}

}  // namespace oscar
