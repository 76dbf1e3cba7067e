/*
 * Keeps DemoData in one text file, demoserver.data, in the given folder. Serialize writes a header
 * line, then account, item and offline records with their byte fields in hex, then an end line
 * counting the records. Parse accepts only that shape, checks every number, size and duplicate,
 * and fills `data` only when the whole file passes. Load reads and parses the file, and moves an
 * unreadable or damaged one to a free .damaged name rather than leaving it for a Save to
 * overwrite. Save writes a temporary file, syncs it and renames it over the data file.
 */
#include "tools/demoserver/DemoStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace demo {

namespace {

constexpr std::string_view kHeader = "zavo-demoserver 1";
constexpr char kFileName[] = "demoserver.data";

// Two lowercase digits per byte, high nibble first: bytes 0xAB 0x01 give "ab01". An empty value is
// written as "-", because FromHex refuses an empty field.
std::string Hex(const void* data, size_t size) {
    if (size == 0) return "-";
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses Hex: "-" gives an empty value; anything else must be an even number of hex digits
// (either case) of at most `limit` bytes, so "abc" fails on its odd length.
bool FromHex(std::string_view text, size_t limit, std::string& out) {
    out.clear();
    if (text == "-") return true;
    if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > limit) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += char(high << 4 | low);
    }
    return true;
}

// Plain decimal of at most 10 digits, with "0" allowed but no other leading zero. Ten digits
// always fit in 64 bits, so the sum cannot wrap before the `maximum` test; for example, "65536"
// with maximum 0xFFFF fails.
bool Number(std::string_view text, uint64_t maximum, uint64_t& value) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return value <= maximum;
}

// An ICQ number as the server keys its accounts: digits, no leading zero.
bool Uin(std::string_view text) {
    uint64_t value = 0;
    return Number(text, 0xFFFFFFFFull, value) && value != 0;
}

// A stored hash must be printable ASCII without spaces, because spaces separate the fields, and at
// most kMaxHashBytes long.
bool Hash(std::string_view text) {
    if (text.empty() || text.size() > kMaxHashBytes) return false;
    for (char c : text)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

// Splits at every single space without trimming, so "a  b" gives "a", "" and "b", and any line
// yields at least one field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (true) {
        size_t space = line.find(' ', at);
        fields.push_back(line.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return fields;
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// Each account is written before its items, which Parse requires. `records` counts every account,
// item and offline line for the end line: one account with two items and one message ends with
// "end 4".
std::string Serialize(const DemoData& data) {
    std::string text(kHeader);
    text += '\n';
    size_t records = 0;
    for (const Account& account : data.accounts) {
        text += "account " + account.uin + " " + account.passwordHash + "\n";
        ++records;
        for (const ListItem& item : account.items) {
            text += "item " + account.uin + " " + std::to_string(item.type) + " " + std::to_string(item.groupId) +
                    " " + std::to_string(item.itemId) + " " + Hex(item.name.data(), item.name.size()) + " " +
                    Hex(item.tlvs.data(), item.tlvs.size()) + "\n";
            ++records;
        }
    }
    for (const OfflineMessage& message : data.offline) {
        text += "offline " + message.to + " " + std::to_string(message.from) + " " +
                Hex(message.text.data(), message.text.size()) + "\n";
        ++records;
    }
    text += "end " + std::to_string(records) + "\n";
    return text;
}

bool Parse(std::string_view text, DemoData& data, std::string& error) {
    if (text.size() > kMaxFileSize) {
        error = "larger than " + std::to_string(kMaxFileSize) + " bytes";
        return false;
    }
    // With a final newline guaranteed, every line below finds its '\n', so `newline` is never
    // npos.
    if (text.empty() || text.back() != '\n') {
        error = "cut short: the last line is not complete";
        return false;
    }
    DemoData read;
    // Both ids are below 65536, so group << 16 | item is unique for each pair: group 1, item 10
    // gives 0x1000A.
    std::set<std::pair<std::string, uint32_t>> itemKeys;  // account, group id << 16 | item id
    size_t records = 0;
    size_t lineNumber = 0;
    bool ended = false;
    size_t at = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    // Records collect in `read` and reach `data` only at the end, so a failure leaves the caller's
    // data as it was.
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline - at);
        at = newline + 1;
        ++lineNumber;
        if (ended) return fail("text after the end line");
        // The header is checked but not counted as a record.
        if (lineNumber == 1) {
            if (line != kHeader) return fail("not a demo server data file of this version");
            continue;
        }
        std::vector<std::string_view> fields = Fields(line);
        std::string_view kind = fields[0];
        if (kind == "account") {
            if (fields.size() != 3) return fail("an account needs a number and a password hash");
            if (!Uin(fields[1])) return fail("not an ICQ number");
            if (!Hash(fields[2])) return fail("not a password hash");
            for (const Account& other : read.accounts)
                if (other.uin == fields[1]) return fail("the account " + other.uin + " again");
            read.accounts.push_back({std::string(fields[1]), std::string(fields[2]), {}});
        } else if (kind == "item") {
            if (fields.size() != 7) return fail("an item needs an account, type, group, item, name and TLVs");
            Account* owner = nullptr;
            for (Account& account : read.accounts)
                if (account.uin == fields[1]) owner = &account;
            // An item must come after its account's line in the file.
            if (!owner) return fail("an item of an account not listed before it");
            uint64_t type = 0, group = 0, item = 0;
            if (!Number(fields[2], 0xFFFF, type) || !Number(fields[3], 0xFFFF, group) ||
                !Number(fields[4], 0xFFFF, item))
                return fail("a type or id that is not a number from 0 to 65535");
            ListItem record;
            record.type = uint16_t(type);
            record.groupId = uint16_t(group);
            record.itemId = uint16_t(item);
            std::string tlvs;
            if (!FromHex(fields[5], kMaxNameBytes, record.name)) return fail("a damaged name");
            if (!FromHex(fields[6], kMaxTlvBytes, tlvs)) return fail("damaged TLVs");
            record.tlvs.assign(tlvs.begin(), tlvs.end());
            if (!itemKeys.insert({owner->uin, uint32_t(group << 16 | item)}).second)
                return fail("a second item with the same group and item id");
            owner->items.push_back(std::move(record));
        } else if (kind == "offline") {
            if (fields.size() != 4) return fail("an offline message needs a recipient, a sender and a text");
            uint64_t from = 0;
            // Both numbers must be nonzero ICQ numbers; the sender is then converted to its value.
            if (!Uin(fields[1]) || !Uin(fields[2]) || !Number(fields[2], 0xFFFFFFFFull, from))
                return fail("not an ICQ number");
            OfflineMessage message{std::string(fields[1]), uint32_t(from), {}};
            if (!FromHex(fields[3], kMaxTextBytes, message.text))
                return fail("a damaged message text");
            read.offline.push_back(std::move(message));
        } else if (kind == "end") {
            uint64_t count = 0;
            if (fields.size() != 2 || !Number(fields[1], 0xFFFFFFFFull, count)) return fail("a damaged end line");
            if (count != records)
                return fail("the end line counts " + std::to_string(count) + " records, the file holds " +
                            std::to_string(records));
            // The end line is not counted itself and skips the increment below; any line after it
            // fails.
            ended = true;
            continue;
        } else {
            return fail("an unknown record");
        }
        ++records;
    }
    if (!ended) {
        error = "cut short: no end line";
        return false;
    }
    data = std::move(read);
    return true;
}

DemoStore::DemoStore(std::string folder) : m_folder(std::move(folder)), m_file(m_folder + "/" + kFileName) {}

// Returns Missing only when the file does not exist. Any other failure to open (O_NOFOLLOW makes a
// symbolic link one of them), a non-regular or oversized file, a read error or a parse error ends
// as Damaged, with `message` saying what happened and where the file went.
LoadResult DemoStore::Load(DemoData& data, std::string& message) {
    int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) return LoadResult::Missing;
    std::string text, reason;
    if (fd < 0) {
        reason = SystemError("cannot be opened");
    } else {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            reason = "is not a regular file";
        } else if (size_t(status.st_size) > kMaxFileSize) {
            reason = "is larger than " + std::to_string(kMaxFileSize) + " bytes";
        } else {
            char buffer[65536];
            ssize_t got;
            // Reading stops once the text passes kMaxFileSize, so a file that grew after fstat is
            // refused by Parse's size check.
            while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxFileSize)
                text.append(buffer, size_t(got));
            if (got < 0) reason = SystemError("cannot be read");
        }
        ::close(fd);
    }
    if (reason.empty()) {
        std::string error;
        if (Parse(text, data, error)) return LoadResult::Loaded;
        reason = "is damaged (" + error + ")";
    }
    // Moved aside rather than overwritten: it may hold the only copy of
    // what the user changed.
    std::string aside;
    // Tries name.damaged, then name.damaged.2, .3 and on up to 999, taking the first name that
    // lstat reports as absent; if every name is taken, the file stays where it is.
    for (int n = 1; n < 1000 && aside.empty(); ++n) {
        std::string candidate = m_file;
        candidate.append(".damaged");
        if (n > 1) candidate.append(".").append(std::to_string(n));
        struct stat existing {};
        if (::lstat(candidate.c_str(), &existing) != 0 && errno == ENOENT) aside = candidate;
    }
    message = m_file + " " + reason + "; ";
    if (!aside.empty() && ::rename(m_file.c_str(), aside.c_str()) == 0) {
        message += "kept as " + aside + ", starting from the demo accounts and contacts";
        return LoadResult::Damaged;
    }
    message += "it could not be moved aside";
    return LoadResult::Damaged;
}

bool DemoStore::Save(const DemoData& data, std::string& message) {
    // Mode 0700 makes a newly created folder owner-only; an existing folder is used as it is.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        message = SystemError("the folder " + m_folder + " cannot be made");
        return false;
    }
    std::string text = Serialize(data);
    // The temporary file lives in the same folder as the data file, so the rename below replaces
    // the file in one step and a reader sees either the old content or the new.
    std::string temporary = m_file + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());  // created owner-only
    if (fd < 0) {
        message = SystemError("no temporary file in " + m_folder);
        return false;
    }
    bool written = true;
    // Continues after partial writes, retries on EINTR, and treats a zero or failed write as an
    // error.
    for (size_t at = 0; at < text.size() && written;) {
        ssize_t put = ::write(fd, text.data() + at, text.size() - at);
        if (put < 0 && errno == EINTR) continue;
        written = put > 0;
        if (written) at += size_t(put);
    }
    if (!written) message = SystemError("cannot write " + temporary);
    // Synced before the rename, so the content is on disk by the time the data file's name points
    // to it.
    if (written && ::fsync(fd) != 0) {
        message = SystemError("cannot write " + temporary);
        written = false;
    }
    ::close(fd);
    if (written && ::rename(temporary.c_str(), m_file.c_str()) != 0) {
        message = SystemError("cannot replace " + m_file);
        written = false;
    }
    // On any failure the temporary file is removed and the old data file is left as it was.
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    if (int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace demo
