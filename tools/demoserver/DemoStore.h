// What the demo server keeps between runs: its accounts (number and
// password hash), each account's server-stored list, and the offline
// messages waiting for anyone, in one text file in its data folder.
//
// The file is line based so a user can read it:
//
//   zavo-demoserver 1
//   account UIN PASSWORD-HASH
//   item UIN TYPE GROUP-ID ITEM-ID NAME-HEX TLVS-HEX
//   offline TO-UIN FROM-UIN TEXT-HEX
//   end RECORDS
//
// Names, TLVs and texts are written as hex ("-" when empty) so any byte
// survives. An item belongs to an account listed before it. The end line
// counts the records above it: a file cut short never passes for a
// complete one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct ListItem {
    std::string name;
    uint16_t type = 0;
    uint16_t groupId = 0;
    uint16_t itemId = 0;
    std::vector<uint8_t> tlvs;
    bool operator==(const ListItem&) const = default;
};

struct Account {
    std::string uin;
    std::string passwordHash;
    std::vector<ListItem> items;
    bool operator==(const Account&) const = default;
};

struct OfflineMessage {
    std::string to;
    uint32_t from = 0;
    std::string text;  // UTF-8
    bool operator==(const OfflineMessage&) const = default;
};

struct DemoData {
    std::vector<Account> accounts;
    std::vector<OfflineMessage> offline;
    bool operator==(const DemoData&) const = default;
};

// Bounds the reader holds every file to. Names, TLVs and texts may be as
// long as the wire's 16-bit lengths allow, so whatever the server took in
// is read back.
constexpr size_t kMaxFileSize = 64u << 20;
constexpr size_t kMaxNameBytes = 0xFFFF;
constexpr size_t kMaxTlvBytes = 0xFFFF;
constexpr size_t kMaxTextBytes = 0xFFFF;
constexpr size_t kMaxHashBytes = 255;

std::string Serialize(const DemoData& data);
// Reads a whole file. False with `error` naming the line and what is wrong;
// `data` is then left as it was.
bool Parse(std::string_view text, DemoData& data, std::string& error);

enum class LoadResult { Loaded, Missing, Damaged };

// The data file in one folder.
class DemoStore {
public:
    explicit DemoStore(std::string folder);

    const std::string& FilePath() const { return m_file; }
    // Reads the file. A file that cannot be read back whole is moved aside
    // (`message` says where) and Damaged returned, so the next save cannot
    // overwrite what the user may want to mend by hand.
    LoadResult Load(DemoData& data, std::string& message);
    // Writes a temporary file (owner-only) beside the data file and renames
    // it over the data file, so a crash leaves the old or the new file whole.
    bool Save(const DemoData& data, std::string& message);

private:
    std::string m_folder;
    std::string m_file;
};

}  // namespace demo
