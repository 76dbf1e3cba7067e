// The demo server's data file: what is written reads back the same, what
// is damaged or cut short is refused with the line at fault and moved
// aside, and the file is written whole and owner-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempFolder.h"
#include "tools/demoserver/DemoStore.h"

namespace {

using demo::DemoData;
using demo::DemoStore;
using demo::LoadResult;

// Covers the edge cases a round trip must keep. These are an item with no name, a name with
// control bytes, a tab and Cyrillic, an item with no TLVs, the largest 32-bit number with a
// one-character hash, and offline texts that are non-ASCII or empty.
DemoData Sample() {
    DemoData data;
    data.accounts.push_back({"100001", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", {}});
    auto& items = data.accounts.back().items;
    items.push_back({"Friends", 1, 1, 0, {0x00, 0xC8, 0x00, 0x02, 0x00, 0x0A}});
    items.push_back({"100002", 0, 1, 10, {0x01, 0x31, 0x00, 0x02, 'E', 'c'}});
    items.push_back({"", 4, 0, 0x1234, {0x00, 0xCA, 0x00, 0x01, 0x04}});  // visibility record, no name
    items.push_back({"Друзья \x01 tab\there", 1, 2, 0, {}});            // any bytes in a name
    data.accounts.push_back({"4294967295", "x", {}});
    data.offline.push_back({"100001", 100004, "Привет!"});
    data.offline.push_back({"100004", 100001, ""});
    return data;
}

TEST(DemoStore, WhatIsWrittenReadsBackTheSame) {
    DemoData read;
    std::string error;
    // Parse must give back exactly the DemoData that Serialize was given.
    ASSERT_TRUE(demo::Parse(demo::Serialize(Sample()), read, error)) << error;
    EXPECT_EQ(read, Sample());

    DemoData empty;
    // The same `read` that holds Sample is parsed into again, so a successful Parse must replace
    // the data, not add to it.
    ASSERT_TRUE(demo::Parse(demo::Serialize(empty), read, error)) << error;
    EXPECT_EQ(read, empty);
}

TEST(DemoStore, DamagedFilesAreRefusedWithTheLineAtFault) {
    const std::string header = "zavo-demoserver 1\n";
    const std::string account = "account 100001 hash\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // the start of the reader's complaint
    };
    const Case cases[] = {
        {"empty", "", "cut short"},
        {"another program's file", "[Settings]\nend 0\n", "line 1: not a demo server data file"},
        {"a newer version", "zavo-demoserver 2\nend 0\n", "line 1: not a demo server data file"},
        {"no end line", header + account, "cut short: no end line"},
        {"cut inside a line", header + "account 1000", "cut short: the last line"},
        {"end counts more records", header + account + "end 2\n", "line 3: the end line counts 2"},
        {"text after the end", header + "end 0\naccount 1 x\n", "line 3: text after the end"},
        {"unknown record", header + "contact 1\nend 1\n", "line 2: an unknown record"},
        {"account without hash", header + "account 100001\nend 1\n", "line 2: an account needs"},
        {"number with letters", header + "account 10o001 h\nend 1\n", "line 2: not an ICQ number"},
        {"number too large", header + "account 4294967296 h\nend 1\n", "line 2: not an ICQ number"},
        {"number with leading zero", header + "account 0100001 h\nend 1\n", "line 2: not an ICQ number"},
        {"hash with a control byte", header + "account 100001 h\x01\nend 1\n", "line 2: not a password hash"},
        {"same account twice", header + account + account + "end 2\n", "line 3: the account 100001 again"},
        {"item before its account", header + "item 100001 0 1 2 31 -\nend 1\n", "line 2: an item of an account"},
        {"item id too large", header + account + "item 100001 0 1 65536 31 -\nend 2\n", "line 3: a type or id"},
        {"odd hex name", header + account + "item 100001 0 1 2 313 -\nend 2\n", "line 3: a damaged name"},
        {"hex TLVs with a bad digit", header + account + "item 100001 0 1 2 31 0g\nend 2\n", "line 3: damaged TLVs"},
        {"same item twice", header + account + "item 100001 0 1 2 31 -\nitem 100001 0 1 2 32 -\nend 3\n",
         "line 4: a second item"},
        {"offline without text", header + "offline 100001 100004\nend 1\n", "line 2: an offline message needs"},
        {"offline from no number", header + "offline 100001 0 41\nend 1\n", "line 2: not an ICQ number"},
        {"extra space", header + "account  100001 h\nend 1\n", "line 2: an account needs"},
        {"carriage return", header + "account 100001 h\r\nend 1\n", "line 2: not a password hash"},
    };
    for (const Case& c : cases) {
        // Starts from Sample, so the check below proves a refused parse leaves the data untouched.
        DemoData data = Sample();
        std::string error;
        EXPECT_FALSE(demo::Parse(c.text, data, error)) << c.what;
        // Only the start of the error is compared, so text after the line and reason can change.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
        EXPECT_EQ(data, Sample()) << c.what << ": a refused file changed the data";
    }
}

TEST(DemoStore, EveryCutOfAGoodFileIsRefused) {
    std::string text = demo::Serialize(Sample());
    // Every proper prefix fails, from empty up to the text without its final newline; the full
    // length is left out.
    for (size_t length = 0; length < text.size(); ++length) {
        DemoData data;
        std::string error;
        EXPECT_FALSE(demo::Parse(text.substr(0, length), data, error)) << "cut at " << length;
    }
}

TEST(DemoStore, SavesOwnerOnlyAndLoadsItBack) {
    TempFolder folder;
    // The folder does not exist yet, so the first Load reports Missing, not Damaged.
    DemoStore store(folder.Path() + "/data");  // made by the first save
    DemoData data;
    std::string message;
    EXPECT_EQ(store.Load(data, message), LoadResult::Missing);
    ASSERT_TRUE(store.Save(Sample(), message)) << message;
    struct stat status {};
    ASSERT_EQ(::stat(store.FilePath().c_str(), &status), 0);
    // The file is owner read and write only.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder.Path() + "/data").c_str(), &status), 0);
    // The folder gives no access to group or others.
    EXPECT_EQ(status.st_mode & 0077, 0u);

    DemoData changed = Sample();
    changed.offline.clear();
    // A second save replaces the whole file; the cleared offline list must not come back.
    ASSERT_TRUE(store.Save(changed, message)) << message;
    ASSERT_EQ(store.Load(data, message), LoadResult::Loaded) << message;
    EXPECT_EQ(data, changed);
    // Only the data file is left: no temporary file stays behind.
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.Path() + "/data")) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "demoserver.data");
    }
    EXPECT_EQ(files, 1u);
}

TEST(DemoStore, ADamagedFileIsMovedAsideNotOverwritten) {
    TempFolder folder;
    DemoStore store(folder.Path());
    std::string good = demo::Serialize(Sample());
    // Dropping the last 4 bytes cuts off the end line, so this is read as cut short.
    std::string cut = good.substr(0, good.size() - 4);
    folder.WriteFile("demoserver.data", cut);
    folder.WriteFile("demoserver.data.damaged", "an older damaged file");

    DemoData data;
    std::string message;
    EXPECT_EQ(store.Load(data, message), LoadResult::Damaged);
    EXPECT_NE(message.find("is damaged (cut short"), std::string::npos) << message;
    // The ".damaged" name is taken, so the new copy becomes ".damaged.2" and the message gives its
    // full path.
    EXPECT_NE(message.find("kept as " + folder.Path() + "/demoserver.data.damaged.2"), std::string::npos) << message;
    EXPECT_EQ(folder.ReadFile("demoserver.data.damaged.2"), cut);
    // The earlier damaged file is not overwritten.
    EXPECT_EQ(folder.ReadFile("demoserver.data.damaged"), "an older damaged file");

    // The next save writes a fresh file; the damaged one stays as it was.
    ASSERT_TRUE(store.Save(Sample(), message)) << message;
    EXPECT_EQ(store.Load(data, message), LoadResult::Loaded);
    // The save writes a new data file and leaves the moved copy alone.
    EXPECT_EQ(folder.ReadFile("demoserver.data.damaged.2"), cut);
}

TEST(DemoStore, ALinkInPlaceOfTheFileIsNotFollowed) {
    TempFolder folder;
    folder.WriteFile("elsewhere", demo::Serialize(Sample()));
    ASSERT_EQ(::symlink((folder.Path() + "/elsewhere").c_str(), (folder.Path() + "/demoserver.data").c_str()), 0);
    DemoStore store(folder.Path());
    DemoData data;
    std::string message;
    // The link points at a valid file, yet Load reports Damaged.
    EXPECT_EQ(store.Load(data, message), LoadResult::Damaged);
    EXPECT_TRUE(data.accounts.empty());
    // The link's target keeps its content.
    EXPECT_EQ(folder.ReadFile("elsewhere"), demo::Serialize(Sample()));
}

}  // namespace
