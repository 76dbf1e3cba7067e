/*
 * Serves a test server's meta-information requests. Answer reads the request subtype and routes it
 * to a details lookup, one of three searches, or a save. Every answer goes through SendReply,
 * which wraps it in a meta frame inside TLV 1 of a 0x0015/0x0003 SNAC and sets flag 1 on every
 * reply except the last. Per-account details, the recorded saves and the active fault share the
 * directory's lock. Account and session facts come from the server under the server's lock. The
 * two locks are taken one after the other, not together.
 */
#include "tests/support/oscar/OscarDirectory.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "tests/support/oscar/OscarTestServer.h"

namespace oscar {

namespace {

// Meta type that SendReply writes into the head of every reply.
constexpr uint16_t kReply = 0x07DA;

// A meta string: length with the zero, the bytes, the zero.
Writer& MetaString(Writer& w, const std::string& text) { return w.U16LE(uint16_t(text.size() + 1)).Text(text).U8(0); }

// Reads a little-endian length and then that many bytes, and drops one trailing zero: a length of
// 4 over "abc\0" gives "abc". Callers that care about truncation must check reader.ok, as StringOf
// does.
std::string ReadMetaString(Reader& r) {
    uint16_t size = r.U16LE();
    std::string text = ToString(r.Take(size));
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// Searches are case-insensitive only through this byte-wise lowering. The cast keeps bytes above
// 0x7F from reaching tolower as negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The reply frame: the meta head, the subtype and the result, then `data`.
void SendReply(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, uint16_t subtype, uint8_t result,
               const Bytes& data, bool more) {
    // The body starts with the requester's own uin, and `seq` is echoed unchanged so the client
    // can pair the reply with its request.
    Writer body;
    body.U32LE(ownUin).U16LE(kReply).Raw(seq).U16LE(subtype).U8(result).Raw(data);
    Writer meta;
    // The leading length counts only the body bytes, not the two length bytes themselves.
    meta.U16LE(uint16_t(body.Get().size())).Raw(body.Get());
    c.SendSnac(0x0015, 0x0003, more ? 0x0001 : 0x0000, s.requestId, Writer().Tlv(0x0001, meta.Get()).Get());
}

// Writes exactly `count` entries, padding with code 0 and an empty text and ignoring extras. For
// example, two past backgrounds with count 3 write those two plus one {0, ""}.
void Categories(Writer& w, const std::vector<Category>& entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Category entry = i < entries.size() ? entries[i] : Category{0, ""};
        MetaString(w.U16LE(entry.first), entry.second);
    }
}

// Returns the eight payloads in send order and pushes each one's subtype into `subtypes` in step,
// so parts[i] always goes out under subtypes[i].
std::vector<Bytes> DetailParts(const Details& d, DirectoryFault fault, std::vector<uint16_t>& subtypes) {
    std::vector<Bytes> parts;
    Writer basic;
    // Under this fault the basic part is only the nick with a length 200 bytes too large, and none
    // of its other fields are written.
    if (fault == DirectoryFault::OverlongString) {
        basic.U16LE(uint16_t(d.nick.size() + 200)).Text(d.nick);
    } else {
        for (const std::string* text : {&d.nick, &d.first, &d.last, &d.email, &d.homeCity, &d.homeState, &d.homePhone,
                                        &d.homeFax, &d.homeStreet, &d.cellular, &d.homeZip})
            MetaString(basic, *text);
        // Casting gmtOffset to uint8_t keeps its two's-complement byte, so -5 is sent as 0xFB.
        basic.U16LE(d.homeCountry).U8(uint8_t(d.gmtOffset)).U8(d.authorization).U8(d.webAware);
        basic.U8(d.directConnection).U8(d.publishEmail);
    }
    parts.push_back(basic.Get());
    subtypes.push_back(0x00C8);

    Writer more;
    more.U16LE(d.age).U8(d.gender);
    MetaString(more, d.homepage).U16LE(d.birthYear).U8(d.birthMonth).U8(d.birthDay);
    more.U8(d.languages[0]).U8(d.languages[1]).U8(d.languages[2]).U16LE(0);
    MetaString(more, d.originCity);
    MetaString(more, d.originState).U16LE(d.originCountry).U8(d.maritalStatus).U32LE(0);
    MetaString(more, d.distribution).U32LE(0).U32LE(0);
    MetaString(more, d.extra);
    parts.push_back(more.Get());
    subtypes.push_back(0x00DC);

    Writer emails;
    // One count byte, then each address preceded by a zero byte.
    emails.U8(uint8_t(d.emails.size()));
    for (const std::string& email : d.emails) MetaString(emails.U8(0), email);
    parts.push_back(emails.Get());
    subtypes.push_back(0x00EB);

    parts.push_back(Writer().U8(0).Get());  // no homepage category
    subtypes.push_back(0x010E);

    Writer work;
    for (const std::string* text : {&d.workCity, &d.workState, &d.workPhone, &d.workFax, &d.workStreet, &d.workZip})
        MetaString(work, *text);
    work.U16LE(d.workCountry);
    MetaString(work, d.company);
    MetaString(work, d.department);
    MetaString(work, d.position).U16LE(d.occupation);
    MetaString(work, d.workHomepage);
    parts.push_back(work.Get());
    subtypes.push_back(0x00D2);

    Writer notes;
    MetaString(notes, d.notes);
    parts.push_back(notes.Get());
    subtypes.push_back(0x00E6);

    Writer interests;
    // The fault sends six made-up entries with codes 101 to 106. Otherwise at most the first four
    // stored interests are sent, and the count byte matches what follows.
    if (fault == DirectoryFault::TooManyInterests) {
        interests.U8(6);
        for (uint16_t i = 1; i <= 6; ++i) MetaString(interests.U16LE(uint16_t(100 + i)), "interest " + std::to_string(i));
    } else {
        interests.U8(uint8_t(std::min<size_t>(d.interests.size(), 4)));
        for (size_t i = 0; i < d.interests.size() && i < 4; ++i)
            MetaString(interests.U16LE(d.interests[i].first), d.interests[i].second);
    }
    parts.push_back(interests.Get());
    subtypes.push_back(0x00F0);

    Writer background;
    // Both lists always claim three entries, and Categories pads or truncates to match.
    background.U8(3);
    Categories(background, d.pastBackgrounds, 3);
    background.U8(3);
    Categories(background, d.affiliations, 3);
    parts.push_back(background.Get());
    subtypes.push_back(0x00FA);
    return parts;
}

// Yields 0 when fewer than two bytes remain at `at`, so a one-byte value reads as 0.
uint16_t U16LEOf(const Bytes& v, size_t at = 0) { return v.size() >= at + 2 ? uint16_t(v[at] | v[at + 1] << 8) : 0; }

// A truncated meta string yields an empty text rather than partial bytes.
std::string StringOf(const Bytes& v, size_t at = 0) {
    Reader r(v, at);
    std::string text = ReadMetaString(r);
    return r.ok ? text : std::string();
}

}  // namespace

// Stops when fewer than four bytes remain, which drops a trailing fragment, or when a value claims
// more bytes than are left.
std::vector<Tlv> ParseTlvsLE(const Bytes& bytes) {
    std::vector<Tlv> tlvs;
    Reader reader(bytes);
    while (reader.Left() >= 4) {
        uint16_t type = reader.U16LE();
        Bytes value = reader.Take(reader.U16LE());
        if (!reader.ok) break;
        tlvs.push_back({type, value});
    }
    return tlvs;
}

void Directory::SetDetails(const std::string& uin, const Details& details) {
    std::lock_guard<std::mutex> guard(lock_);
    details_[uin] = details;
}

// Returns a copy, and an unknown uin gets a default Details.
Details Directory::GetDetails(const std::string& uin) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = details_.find(uin);
    return found == details_.end() ? Details() : found->second;
}

void Directory::SetFault(DirectoryFault fault) {
    std::lock_guard<std::mutex> guard(lock_);
    fault_ = fault;
}

void Directory::NeverAnswerSearches(bool never) {
    std::lock_guard<std::mutex> guard(lock_);
    neverAnswer_ = never;
}

std::vector<std::vector<Tlv>> Directory::Saves() const {
    std::lock_guard<std::mutex> guard(lock_);
    return saves_;
}

// Bodies too short for a subtype, and subtypes not listed below, get no reply at all.
void Directory::Answer(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, const Bytes& body) {
    Reader reader(body);
    uint16_t subtype = reader.U16LE();
    if (!reader.ok) return;
    Bytes rest = reader.Take(reader.Left());
    switch (subtype) {
    case 0x04D0:
    case 0x04B2: {
        // Both details subtypes carry the target uin as four little-endian bytes, and a shorter
        // rest is ignored.
        Reader target(rest);
        uint32_t uin = target.U32LE();
        if (target.ok) AnswerDetails(c, s, ownUin, seq, uin);
        return;
    }
    case 0x0569:
    case 0x0573:
    case 0x055F:
        AnswerSearch(c, s, ownUin, seq, subtype, ParseTlvsLE(rest));
        return;
    case 0x0C3A:
        Save(c, s, ownUin, seq, ParseTlvsLE(rest));
        return;
    default:
        return;
    }
}

// A uin counts as known if the server has an account for it or details were set for it. A known
// account with no details is answered from a default Details.
void Directory::AnswerDetails(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, uint32_t target) {
    std::string uin = std::to_string(target);
    bool known;
    {
        // The server's lock is released before the directory's lock is taken.
        std::lock_guard<std::mutex> guard(server_.lock_);
        known = server_.accounts_.count(uin) > 0;
    }
    Details details;
    DirectoryFault fault;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = details_.find(uin);
        known = known || found != details_.end();
        if (found != details_.end()) details = found->second;
        fault = fault_;
    }
    if (!known) {
        // An unknown uin gets a single basic-part reply with result 0x14 and no data.
        SendReply(c, s, ownUin, seq, 0x00C8, 0x14, {}, false);
        return;
    }
    std::vector<uint16_t> subtypes;
    std::vector<Bytes> parts = DetailParts(details, fault, subtypes);
    // FailBasic empties only the basic part and marks it 0x14, and the other seven parts are still
    // sent. Every part except the eighth carries the "more" flag.
    for (size_t i = 0; i < parts.size(); ++i) {
        bool failed = fault == DirectoryFault::FailBasic && subtypes[i] == 0x00C8;
        SendReply(c, s, ownUin, seq, subtypes[i], failed ? 0x14 : 0x0A, failed ? Bytes() : parts[i],
                  i + 1 < parts.size());
    }
}

void Directory::AnswerSearch(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, uint16_t subtype,
                             const std::vector<Tlv>& tlvs) {
    // Candidates are the server's accounts first, then uins that only have details. Online state
    // is looked up only for server accounts, so details-only uins read as offline through
    // online[uin].
    std::vector<std::string> accounts;
    std::map<std::string, bool> online;
    {
        std::lock_guard<std::mutex> guard(server_.lock_);
        for (const auto& [uin, account] : server_.accounts_) accounts.push_back(uin);
    }
    for (const std::string& uin : accounts) {
        std::shared_ptr<Connection> session = server_.Session(uin);
        std::lock_guard<std::mutex> guard(server_.lock_);
        online[uin] = session && session->ready;
    }
    std::map<std::string, Details> details;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The online state is gathered before this check, and a suppressed search returns without
        // sending anything.
        if (neverAnswer_) return;
        // Matching runs on a copy, so the directory's lock is not held while comparing.
        details = details_;
        for (const auto& [uin, d] : details_)
            if (std::find(accounts.begin(), accounts.end(), uin) == accounts.end()) accounts.push_back(uin);
    }
    auto text = [&](uint16_t type) -> std::optional<std::string> {
        const Tlv* tlv = FindTlv(tlvs, type);
        if (!tlv) return std::nullopt;
        return Lower(StringOf(tlv->value));
    };
    // Accepts a one-byte value or a little-endian word: {0x02} gives 2, {0x2C, 0x01} gives 300,
    // and an empty value gives 0.
    auto number = [&](uint16_t type) -> std::optional<uint16_t> {
        const Tlv* tlv = FindTlv(tlvs, type);
        if (!tlv) return std::nullopt;
        return tlv->value.size() == 1 ? uint16_t(tlv->value[0]) : U16LEOf(tlv->value);
    };
    auto category = [](const std::vector<Category>& entries, uint16_t code) {
        return std::any_of(entries.begin(), entries.end(), [&](const Category& e) { return e.first == code; });
    };
    std::vector<std::string> hits;
    for (const std::string& uin : accounts) {
        // operator[] on the local copy gives accounts without details a default Details to match
        // against.
        const Details& d = details[uin];
        bool match = true;
        if (subtype == 0x0569) {
            const Tlv* tlv = FindTlv(tlvs, 0x0136);
            // Matches only the one uin whose decimal text equals the four little-endian bytes:
            // 0x39 0x30 0x00 0x00 gives "12345".
            match = tlv && tlv->value.size() == 4 &&
                    std::to_string(uint32_t(tlv->value[0] | tlv->value[1] << 8 | tlv->value[2] << 16 |
                                            uint32_t(tlv->value[3]) << 24)) == uin;
        } else if (subtype == 0x0573) {
            auto email = text(0x015E);
            // The address must be non-empty and equal, ignoring case, to the main address or to
            // one of the extra addresses.
            match = email && !email->empty() &&
                    (Lower(d.email) == *email ||
                     std::any_of(d.emails.begin(), d.emails.end(), [&](const std::string& e) { return Lower(e) == *email; }));
        } else {
            // Every criterion present in the request narrows the result, and absent criteria match
            // everyone. Text fields match as case-insensitive prefixes (rfind at 0), so an empty
            // wanted text matches any field.
            auto prefix = [&](uint16_t type, const std::string& field) {
                auto wanted = text(type);
                if (wanted && Lower(field).rfind(*wanted, 0) != 0) match = false;
            };
            prefix(0x0154, d.nick);
            prefix(0x0140, d.first);
            prefix(0x014A, d.last);
            prefix(0x015E, d.email);
            prefix(0x0190, d.homeCity);
            // The language matches if any of the three stored language slots holds it.
            if (auto v = number(0x0186); v && std::find(d.languages, d.languages + 3, *v) == d.languages + 3) match = false;
            if (auto v = number(0x017C); v && d.gender != *v) match = false;
            if (auto v = number(0x033E); v && d.maritalStatus != *v) match = false;
            if (auto v = number(0x01A4); v && d.homeCountry != *v) match = false;
            if (auto v = number(0x01CC); v && d.occupation != *v) match = false;
            // Minimum in the first word, maximum in the second, both inclusive. A range of 18 to
            // 30 matches age 25, and a two-byte TLV reads its maximum as 0.
            if (const Tlv* age = FindTlv(tlvs, 0x0168))
                if (d.age < U16LEOf(age->value) || d.age > U16LEOf(age->value, 2)) match = false;
            if (auto v = number(0x01EA); v && !category(d.interests, *v)) match = false;
            if (auto v = number(0x01D6); v && !category(d.pastBackgrounds, *v)) match = false;
            if (auto v = number(0x01FE); v && !category(d.affiliations, *v)) match = false;
            // A non-zero first byte restricts the result to accounts whose session is ready.
            if (const Tlv* only = FindTlv(tlvs, 0x0230); only && !only->value.empty() && only->value[0] && !online[uin])
                match = false;
        }
        if (match) hits.push_back(uin);
    }
    if (hits.empty()) {
        // No hits is answered with one final 0x01AE reply carrying result 0x14.
        SendReply(c, s, ownUin, seq, 0x01AE, 0x14, {}, false);
        return;
    }
    // Each hit goes in its own reply, length-prefixed. Every reply except the last uses 0x01A4
    // with the "more" flag, and the last uses 0x01AE.
    for (size_t i = 0; i < hits.size(); ++i) {
        const Details& d = details[hits[i]];
        Writer person;
        person.U32LE(uint32_t(std::stoul(hits[i])));
        MetaString(person, d.nick);
        MetaString(person, d.first);
        MetaString(person, d.last);
        MetaString(person, d.email);
        // Online state is sent as a word, 1 or 0.
        person.U8(d.authorization).U16LE(online[hits[i]] ? 1 : 0).U8(d.gender).U16LE(d.age);
        Writer record;
        record.U16LE(uint16_t(person.Get().size())).Raw(person.Get());
        bool last = i + 1 == hits.size();
        SendReply(c, s, ownUin, seq, last ? 0x01AE : 0x01A4, 0x0A, record.Get(), !last);
    }
}

void Directory::Save(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, const std::vector<Tlv>& tlvs) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The request is recorded before the fault check, so Saves() also lists refused saves,
        // while the stored details stay unchanged.
        saves_.push_back(tlvs);
        if (fault_ == DirectoryFault::RefuseSaves) {
            SendReply(c, s, ownUin, seq, 0x0C3F, 0x14, {}, false);
            return;
        }
        // A save always changes the sender's own entry, creating it if missing.
        Details& d = details_[std::to_string(ownUin)];
        std::map<uint16_t, std::string*> strings = {
            {0x0154, &d.nick},       {0x0140, &d.first},       {0x014A, &d.last},        {0x0190, &d.homeCity},
            {0x019A, &d.homeState},  {0x0262, &d.homeStreet},  {0x0276, &d.homePhone},   {0x0280, &d.homeFax},
            {0x028A, &d.cellular},   {0x0320, &d.originCity},  {0x032A, &d.originState}, {0x029E, &d.workCity},
            {0x02A8, &d.workState},  {0x0294, &d.workStreet},  {0x02C6, &d.workPhone},   {0x02D0, &d.workFax},
            {0x01AE, &d.company},    {0x01B8, &d.department},  {0x01C2, &d.position},    {0x02DA, &d.workHomepage},
            {0x0213, &d.homepage},   {0x0258, &d.notes}};
        std::map<uint16_t, uint16_t*> words = {{0x01A4, &d.homeCountry}, {0x0334, &d.originCountry},
                                               {0x02B2, &d.workCountry}, {0x01CC, &d.occupation},
                                               {0x0172, &d.age}};
        std::vector<Category> interests, past, affiliations;
        size_t language = 0;
        // Later TLVs of the same type overwrite earlier ones. String fields are read as meta
        // strings, and word fields as little-endian words, with 0 for short values.
        for (const Tlv& tlv : tlvs) {
            if (auto found = strings.find(tlv.type); found != strings.end()) *found->second = StringOf(tlv.value);
            if (auto found = words.find(tlv.type); found != words.end()) *found->second = U16LEOf(tlv.value);
            switch (tlv.type) {
            // The address is followed by one byte that sets publishEmail.
            case 0x015E: {
                Reader r(tlv.value);
                d.email = ReadMetaString(r);
                d.publishEmail = r.U8();
                break;
            }
            case 0x026C:
            case 0x02BC: {
                Reader r(tlv.value);
                // The zip arrives as a number and is stored as decimal text, so 10115 becomes
                // "10115" and 0 becomes empty.
                uint32_t zip = r.U32LE();
                (tlv.type == 0x026C ? d.homeZip : d.workZip) = zip ? std::to_string(zip) : std::string();
                break;
            }
            case 0x017C: d.gender = tlv.value.empty() ? 0 : tlv.value[0]; break;
            case 0x033E: d.maritalStatus = tlv.value.empty() ? 0 : tlv.value[0]; break;
            // Year, month and day come as three little-endian words, and month and day keep only
            // their low byte.
            case 0x023A:
                d.birthYear = U16LEOf(tlv.value);
                d.birthMonth = uint8_t(U16LEOf(tlv.value, 2));
                d.birthDay = uint8_t(U16LEOf(tlv.value, 4));
                break;
            case 0x0186:
                // The first language TLV of a save clears all three slots, so saving one language
                // drops the others. Any language past the third is ignored.
                if (language == 0) std::fill(d.languages, d.languages + 3, 0);
                if (language < 3) d.languages[language++] = uint8_t(U16LEOf(tlv.value));
                break;
            // Each entry is a code word followed by a meta string at offset 2. A list is replaced
            // only when the save carried at least one entry of its kind.
            case 0x01EA: interests.push_back({U16LEOf(tlv.value), StringOf(tlv.value, 2)}); break;
            case 0x01D6: past.push_back({U16LEOf(tlv.value), StringOf(tlv.value, 2)}); break;
            case 0x01FE: affiliations.push_back({U16LEOf(tlv.value), StringOf(tlv.value, 2)}); break;
            // An empty value defaults to 1, the value that does not require authorization.
            case 0x02F8: d.authorization = tlv.value.empty() ? 1 : tlv.value[0]; break;
            case 0x030C: d.webAware = tlv.value.empty() ? 0 : tlv.value[0]; break;
            default: break;
            }
        }
        if (!interests.empty()) d.interests = interests;
        if (!past.empty()) d.pastBackgrounds = past;
        if (!affiliations.empty()) d.affiliations = affiliations;
    }
    // The success reply is sent after the directory's lock is released.
    SendReply(c, s, ownUin, seq, 0x0C3F, 0x0A, {}, false);
}

}  // namespace oscar
