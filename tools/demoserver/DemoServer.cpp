/*
 * Builds the demo server from stored or default data and keeps it going. The constructor loads the
 * data file (or Defaults), registers each stored account and its list except numbers the demo
 * contacts use, and stores the offline messages. It then gives each demo contact a random password
 * and a Friends list of those accounts, installs the password check, and signs the contacts in.
 * Tick, called from the main loop, saves through Save and Snapshot once the server's change
 * listener has set m_dirty, reports sign-ins and sign-offs, and lets talker contacts speak.
 * AddAccount works only on the data file, for a later start.
 */
#include "tools/demoserver/DemoServer.h"

#include <sodium.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "tests/support/oscar/OscarTestServer.h"

namespace demo {

namespace {

constexpr const char* kTalker = "100003";

const char16_t* const kTalkerLines[] = {u"Nice weather today :-)", u"Did you see the news? ;-)", u"Как дела?",
                                        u"I'm off for a coffee :-D"};

// Accepts 1 to 10 digits without a leading zero, up to 4294967295: "100001" passes, while "0",
// "0123" and "4294967296" fail. The length test first keeps stoull within range.
bool IsUin(const std::string& text) {
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    if (text.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

// ToServer and FromServer copy the same five fields between the stored and the server's item
// forms; the braces follow each struct's own member order.
oscar::SsiItem ToServer(const ListItem& item) {
    return {item.name, item.groupId, item.itemId, item.type, oscar::Bytes(item.tlvs.begin(), item.tlvs.end())};
}

ListItem FromServer(const oscar::SsiItem& item) {
    return {item.name, item.type, item.groupId, item.itemId, std::vector<uint8_t>(item.tlvs.begin(), item.tlvs.end())};
}

// A group item (type 1, item id 0) whose TLV 0x00C8 holds the member item ids, each written with
// Writer::U16.
ListItem Group(const std::string& name, uint16_t groupId, const std::vector<uint16_t>& members) {
    oscar::Writer ids;
    for (uint16_t id : members) ids.U16(id);
    oscar::Bytes tlvs = oscar::Writer().Tlv(0x00C8, ids.Get()).Get();
    return {name, 1, groupId, 0, std::vector<uint8_t>(tlvs.begin(), tlvs.end())};
}

// A contact item (type 0) named by the number, in group `groupId`, carrying `nick` in TLV 0x0131.
ListItem Contact(const std::string& uin, uint16_t groupId, uint16_t itemId, const std::string& nick) {
    oscar::Bytes tlvs = oscar::Writer().Tlv(0x0131, nick).Get();
    return {uin, 0, groupId, itemId, std::vector<uint8_t>(tlvs.begin(), tlvs.end())};
}

// The demo account's list: one group holding the demo contacts.
std::vector<ListItem> DemoList() {
    // Contacts take item ids from 10 upward in Cast order (five roles: 10 to 14), all in group 1;
    // the group item is then put at the front, ahead of its members.
    std::vector<ListItem> items;
    std::vector<uint16_t> members;
    uint16_t itemId = 10;
    for (const ContactRole& role : DemoServer::Cast()) {
        members.push_back(itemId);
        items.push_back(Contact(role.uin, 1, itemId++, role.nick));
    }
    items.insert(items.begin(), Group("Demo", 1, members));
    return items;
}

// Twelve characters, each drawn uniformly by randombytes_uniform from the 57 listed letters and
// digits; sizeof letters - 1 leaves out the terminating NUL.
std::string RandomPassword() {
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    for (int i = 0; i < 12; ++i) password += letters[randombytes_uniform(sizeof letters - 1)];
    return password;
}

}  // namespace

// crypto_pwhash_str yields a self-contained string (algorithm, parameters, salt and hash) that
// crypto_pwhash_str_verify checks in CheckPassword; a failure is reported by throwing.
std::string HashPassword(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    return hash;
}

std::vector<ContactRole> DemoServer::Cast() {
    return {
        {"100002", "Echo", true, 0x0000, 11, u"Listening", u"Write me anything: I say it back", true, false},
        {kTalker, "Talker", true, 0x2000, 0, u"", u"", false, true},
        {"100004", "Sleeper", false, 0x0000, 0, u"", u"", false, false},
        {"100005", "Walker", true, 0x0100, 0, u"", u"", false, false},
        {"100006", "Worker", true, 0x1000, 23, u"Working", u"In a meeting until noon", false, false},
    };
}

// The demo account starts with the hash of kDemoPassword, the list from DemoList, and two offline
// messages from 100004, the role that never signs in.
DemoData DemoServer::Defaults() {
    DemoData data;
    data.accounts.push_back({kDemoUin, HashPassword(kDemoPassword), DemoList()});
    data.offline.push_back({kDemoUin, 100004, "I am away for now; write to Echo (100002), it answers."});
    data.offline.push_back({kDemoUin, 100004, "This one came while you were offline."});
    return data;
}

DemoServer::DemoServer(const std::string& dataFolder, std::chrono::milliseconds talkEvery)
    : m_talkEvery(talkEvery), m_lastTalk(std::chrono::steady_clock::now()) {
    // RandomPassword and the hashing calls need libsodium started; sodium_init returns 1 when it
    // is already running, which also passes the < 0 test.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    DemoData data;
    bool loaded = false;
    if (!dataFolder.empty()) {
        m_store = std::make_unique<DemoStore>(dataFolder);
        LoadResult result = m_store->Load(data, m_notice);
        loaded = result == LoadResult::Loaded;
    }
    // A missing or damaged file, or no folder at all, starts from Defaults; only with a store is
    // the data marked dirty, so that the next Save writes it.
    if (!loaded) {
        data = Defaults();
        m_dirty = m_store != nullptr;  // the first run (or a damaged file) writes a fresh one
    }

    m_server = std::make_unique<oscar::TestServer>();
    std::set<std::string> cast;
    for (const ContactRole& role : Cast()) cast.insert(role.uin);
    for (const Account& account : data.accounts) {
        // Such an account is skipped because the server registers that number for the demo contact
        // below; AddAccount refuses these numbers as well.
        if (cast.count(account.uin)) continue;  // the demo contacts' numbers are taken
        m_accounts.push_back({account.uin, account.passwordHash});
        ListAccount(account);
    }
    for (const OfflineMessage& message : data.offline) m_server->StoreOfflineMessage(message.to, message.from, message.text);

    // The demo contacts list the accounts, so they see who writes to them.
    std::vector<ListItem> friends;
    // The Friends list is built once, from the accounts loaded here, and each demo contact gets
    // the same copy.
    std::vector<uint16_t> members;
    uint16_t itemId = 10;
    for (const auto& [uin, hash] : m_accounts) {
        members.push_back(itemId);
        friends.push_back(Contact(uin, 1, itemId++, uin));
    }
    friends.insert(friends.begin(), Group("Friends", 1, members));
    std::vector<oscar::SsiItem> friendItems;
    for (const ListItem& item : friends) friendItems.push_back(ToServer(item));
    for (const ContactRole& role : Cast()) {
        std::string password = RandomPassword();  // nobody but the demo contact itself signs in as it
        m_botPasswords.push_back({role.uin, password});
        // Registered with an empty password; logins are decided by CheckPassword, installed below,
        // which compares these numbers against m_botPasswords.
        m_server->AddAccount(role.uin, "");
        m_server->SetServerItems(role.uin, friendItems);
    }
    m_server->SetPasswordCheck(
        [this](const std::string& uin, const std::string& password) { return CheckPassword(uin, password); });
    m_server->SetChangeListener([this] { m_dirty = true; });

    // Contacts are created only after the password check is installed, and all of them are
    // constructed before any signs in; each finds its password by number in m_botPasswords.
    for (const ContactRole& role : Cast()) {
        std::string password;
        for (const auto& [uin, secret] : m_botPasswords)
            if (uin == role.uin) password = secret;
        m_contacts.push_back(std::make_unique<DemoContact>(role, m_server->LoginPort(), password));
    }
    for (auto& contact : m_contacts) contact->SignIn();
}

DemoServer::~DemoServer() {
    m_contacts.clear();  // signed off while the server still answers
    m_server.reset();
}

unsigned short DemoServer::LoginPort() const { return m_server->LoginPort(); }

// Registers the number with an empty password (the hash stays in m_accounts for CheckPassword) and
// loads its stored list into the server.
void DemoServer::ListAccount(const Account& account) {
    m_server->AddAccount(account.uin, "");
    std::vector<oscar::SsiItem> items;
    for (const ListItem& item : account.items) items.push_back(ToServer(item));
    m_server->SetServerItems(account.uin, items);
}

// Edits the file directly, with no running server. A missing or damaged file (moved aside by Load)
// becomes Defaults plus this account; an existing number only gets a new hash and keeps its list.
bool DemoServer::AddAccount(const std::string& folder, const std::string& uin, const std::string& password,
                            std::string& message) {
    bool plain = !password.empty() && password.size() <= 16;
    for (char c : password) plain = plain && c >= 0x20 && c <= 0x7E;
    bool demoContact = false;
    for (const ContactRole& role : Cast()) demoContact = demoContact || role.uin == uin;
    if (!IsUin(uin) || demoContact || !plain) {
        // Clients send at most 16 characters, in their own code page: longer
        // or non-ASCII passwords would never match what arrives.
        message = "an account needs an ICQ number that is not a demo contact's and a password of 1 to 16 ASCII "
                  "characters";
        return false;
    }
    // Needed here too, because this static call can run without any DemoServer having been built.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    DemoStore store(folder);
    DemoData data;
    std::string notice;
    if (store.Load(data, notice) != LoadResult::Loaded) data = Defaults();
    auto account = std::find_if(data.accounts.begin(), data.accounts.end(),
                                [&](const Account& known) { return known.uin == uin; });
    if (account != data.accounts.end())
        account->passwordHash = HashPassword(password);
    else
        data.accounts.push_back({uin, HashPassword(password), DemoList()});
    // On success `message` holds only Load's notice, which is empty unless a damaged file was
    // moved aside.
    if (!store.Save(data, message)) return false;
    message = notice;
    return true;
}

// Copies what it needs under m_lock and runs the slow hash check after releasing it. Demo contacts
// must match their random password byte for byte through sodium_memcmp after an equal-length test.
// Other numbers need a stored hash that verifies, so an unknown number, with its empty hash,
// fails.
bool DemoServer::CheckPassword(const std::string& uin, const std::string& password) const {
    std::string hash, secret;
    bool bot = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [account, stored] : m_accounts)
            if (account == uin) hash = stored;
        for (const auto& [account, stored] : m_botPasswords)
            if (account == uin) {
                secret = stored;
                bot = true;
            }
    }
    if (bot)
        return secret.size() == password.size() && sodium_memcmp(secret.data(), password.data(), secret.size()) == 0;
    return !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// Collects what the data file holds: the accounts and hashes under m_lock, each account's current
// server list, and the offline messages waiting for any account, any valid number on their lists,
// or any demo contact. Each recipient is asked once, in first-seen order.
DemoData DemoServer::Snapshot() const {
    DemoData data;
    std::vector<std::string> recipients;
    auto addRecipient = [&](const std::string& uin) {
        if (IsUin(uin) && std::find(recipients.begin(), recipients.end(), uin) == recipients.end())
            recipients.push_back(uin);
    };
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [uin, hash] : m_accounts) data.accounts.push_back({uin, hash, {}});
    }
    for (Account& account : data.accounts) {
        addRecipient(account.uin);
        for (const oscar::SsiItem& item : m_server->ServerItems(account.uin)) {
            account.items.push_back(FromServer(item));
            if (item.type == 0) addRecipient(item.name);  // messages left for people on the lists
        }
    }
    for (const ContactRole& role : Cast()) addRecipient(role.uin);
    for (const std::string& to : recipients)
        for (const auto& [from, text] : m_server->OfflineMessages(to))
            if (from != 0) data.offline.push_back({to, from, text});
    return data;
}

bool DemoServer::Save(std::string& message) {
    if (!m_store || !m_dirty.exchange(false)) return true;
    // Taken after the flag is cleared: a change made meanwhile marks it again.
    if (m_store->Save(Snapshot(), message)) return true;
    // A failed write sets the flag again so that the next Save retries.
    m_dirty = true;
    return false;
}

std::vector<std::string> DemoServer::Tick() {
    std::vector<std::string> news;
    std::string message;
    bool saved = Save(message);
    if (!saved && !m_saveFailed) news.push_back(message);  // once, not at every tick
    // Remembers the last result: a run of failures is reported on its first tick only, and a
    // success resets the flag so that a later failure is reported again.
    m_saveFailed = !saved;

    // The numbers are copied under the lock so that the waits below run without holding it.
    std::vector<std::string> accounts;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [uin, hash] : m_accounts) accounts.push_back(uin);
    }
    for (const std::string& uin : accounts) {
        // Compares readiness with m_signedIn so that only changes are reported: an account ready
        // for the first time gives "<uin> signed in", and one no longer ready gives "<uin> signed
        // off".
        bool ready = m_server->WaitUntilReady(uin, 1);
        auto known = std::find(m_signedIn.begin(), m_signedIn.end(), uin);
        if (ready && known == m_signedIn.end()) {
            m_signedIn.push_back(uin);
            news.push_back(uin + " signed in");
        } else if (!ready && known != m_signedIn.end()) {
            m_signedIn.erase(known);
            news.push_back(uin + " signed off");
        }
    }

    auto now = std::chrono::steady_clock::now();
    // Talkers speak at most once per m_talkEvery; until then Tick returns only the save and
    // sign-in news.
    if (now - m_lastTalk < m_talkEvery) return news;
    m_lastTalk = now;
    for (auto& contact : m_contacts) {
        if (!contact->Role().talker || !contact->Online()) continue;
        // m_nextLine is shared by all talkers, so successive turns step through the four lines and
        // wrap around: 0, 1, 2, 3, 0.
        const char16_t* line = kTalkerLines[m_nextLine++ % std::size(kTalkerLines)];
        for (const std::string& uin : accounts) {
            if (!m_server->WaitUntilReady(uin, 1)) continue;  // signed in and ready, not waited for
            // The account's current server list decides, so removing the talker from that list
            // stops its lines.
            std::vector<oscar::SsiItem> items = m_server->ServerItems(uin);
            bool listed = std::any_of(items.begin(), items.end(), [&](const oscar::SsiItem& item) {
                return item.type == 0 && item.name == contact->Role().uin;
            });
            if (listed) contact->Say(uin, line);  // only to those who keep it on their list
        }
    }
    return news;
}

}  // namespace demo
