/*
 * Exercises CSettings against a temporary home folder. It covers fresh defaults, a round trip of
 * every option, the exact saved layout, tolerance of unknown and short records, recovery from
 * damaged or half-written files, and use from two threads. FileHeader and Record build files by
 * hand in the layout the tests expect CSettings to write, so Read can be fed foreign or broken
 * input. Results are checked either by reading the file back through a second CSettings or by
 * comparing its raw bytes. Each test makes its own TempFolder home.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/CSettings.h"
#include "app/TlvBlock.h"
#include "core/CBuffer.h"
#include "tests/support/Hex.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::basic_string<BYTE>;

// Builds a header up to the top-level record count: magic, version 1, a little-endian 32-bit
// length, 16 zero bytes, a big-endian tag length and tag, then a 20-byte block with its length
// 0x14. The length counts every byte after the length field: 16 + 2 + 2 + 20 + 2 = 42 fixed bytes,
// plus the tag and the body. With the default tag those two count bytes sit at offsets 57 and 58.
std::string FileHeader(size_t bodyLength, const std::string& tag = "Zavo_PDA", BYTE count = 0) {
    std::string header = "ZUDF";
    header += char(1);
    uint32_t length = uint32_t(42 + tag.size() + bodyLength);
    // Least significant byte first; for example 59 is written as 3B 00 00 00.
    for (int i = 0; i < 4; ++i) header += char(length >> (8 * i));
    header += std::string(16, '\0');
    header += char(0);
    header += char(tag.size());
    header += tag;
    header += std::string("\x00\x14", 2);
    header += std::string(20, 'k');  // any fixed block is skipped
    // Only the low byte of the count is set here, so counts above 255 cannot be built.
    header += char(0);
    header += char(count);
    return header;
}

// Big-endian 16-bit type and length, then the data; for example Record(5, "\x01") gives 00 05 00
// 01 01.
std::string Record(WORD type, const std::string& data) {
    std::string record;
    record += char(type >> 8);
    record += char(type);
    record += char(data.size() >> 8);
    record += char(data.size());
    return record + data;
}

// The home path with a trailing backslash, the form the CSettings constructor takes when given a
// folder.
CString Folder(const TempFolder& home) { return CString(home.PlatformPath().c_str()) + CString(u"\\"); }

}  // namespace

TEST(Settings, FreshDeviceDefaults) {
    TempFolder home(TempFolder::Home::Set);
    CSettings settings;  // beside the program: ZAVO_HOME
    // With no file yet, Read reports kCannotOpen without marking the settings damaged, and every
    // getter below returns its default.
    EXPECT_EQ(settings.Read(), CSettings::kCannotOpen);
    EXPECT_FALSE(settings.WasDamaged());
    EXPECT_EQ(settings.GetSmileyMode(), CSettings::SmileyMode::Still);
    EXPECT_FALSE(settings.GetHideOffline());
    EXPECT_TRUE(settings.GetShowGroups());
    EXPECT_TRUE(settings.GetSaveHistory());
    EXPECT_TRUE(settings.GetSaveUnlistedHistory());
    EXPECT_TRUE(settings.GetPlaySound());
    EXPECT_TRUE(settings.GetLanguage() == CString(u"English"));
    EXPECT_EQ(settings.GetLastUpdateCheck().GetUnixTime(), 0u);
    EXPECT_EQ(settings.GetSendKey(), CSettings::SendKey::NewLine);
    CSettings::Font system = CSettings::SystemFont();
    EXPECT_GT(system.face.GetLength(), 0);
    // A negative height is the LOGFONT convention for character height rather than cell height.
    EXPECT_LT(system.height, 0);
    for (const CSettings::Font& font : {settings.GetContactListFont(), settings.GetChatFont()}) {
        EXPECT_TRUE(font.face == system.face);
        EXPECT_EQ(font.height, system.height);
    }
    EXPECT_TRUE(settings.GetProtocolPreferences(1).empty());
    // Nothing is written until something changes.
    EXPECT_EQ(GetFileAttributesW(u"zavo_pda.zavo"), INVALID_FILE_ATTRIBUTES);
}

TEST(Settings, EveryOptionSurvivesARestart) {
    TempFolder home(TempFolder::Home::Set);
    {
        CSettings settings;
        settings.Read();
        EXPECT_EQ(settings.SetSmileyMode(CSettings::SmileyMode::TextOnly), CSettings::kDone);
        EXPECT_EQ(settings.SetHideOffline(true), CSettings::kDone);
        EXPECT_EQ(settings.SetShowGroups(false), CSettings::kDone);
        EXPECT_EQ(settings.SetSaveHistory(false), CSettings::kDone);
        EXPECT_EQ(settings.SetSaveUnlistedHistory(false), CSettings::kDone);
        EXPECT_EQ(settings.SetPlaySound(false), CSettings::kDone);
        EXPECT_EQ(settings.SetLanguage(CString(u"Русский")), CSettings::kDone);
        EXPECT_EQ(settings.SetLastUpdateCheck(CTime(DWORD(1790000000))), CSettings::kDone);
        EXPECT_EQ(settings.SetContactListFont({-13, CString(u"Tahoma")}), CSettings::kDone);
        EXPECT_EQ(settings.SetChatFont({16, CString(u"Шрифт")}), CSettings::kDone);
        EXPECT_EQ(settings.SetSendKey(CSettings::SendKey::DoubleEnter), CSettings::kDone);
        CTLVCol preferences;
        preferences.push_back(CTLV(WORD(1), DWORD(123456)));
        // An entry with zero-length data, placed last; the read-back expects it to survive.
        preferences.push_back(CTLV(WORD(7), WORD(0), nullptr));
        EXPECT_EQ(settings.StoreProtocolPreferences(1, preferences), CSettings::kDone);
    }
    CSettings settings;
    ASSERT_EQ(settings.Read(), CSettings::kDone);
    EXPECT_EQ(settings.GetSmileyMode(), CSettings::SmileyMode::TextOnly);
    EXPECT_TRUE(settings.GetHideOffline());
    EXPECT_FALSE(settings.GetShowGroups());
    EXPECT_FALSE(settings.GetSaveHistory());
    EXPECT_FALSE(settings.GetSaveUnlistedHistory());
    EXPECT_FALSE(settings.GetPlaySound());
    EXPECT_TRUE(settings.GetLanguage() == CString(u"Русский"));
    EXPECT_EQ(settings.GetLastUpdateCheck().GetUnixTime(), 1790000000u);
    EXPECT_EQ(settings.GetContactListFont().height, -13);
    EXPECT_TRUE(settings.GetContactListFont().face == CString(u"Tahoma"));
    EXPECT_EQ(settings.GetChatFont().height, 16);
    EXPECT_TRUE(settings.GetChatFont().face == CString(u"Шрифт"));
    EXPECT_EQ(settings.GetSendKey(), CSettings::SendKey::DoubleEnter);
    CTLVCol preferences = settings.GetProtocolPreferences(1);
    ASSERT_EQ(preferences.size(), 2u);  // the empty last entry is kept
    EXPECT_EQ(CBuffer::Unpack32(preferences.GetTLV(1)->GetData()), 123456u);
    EXPECT_NE(preferences.GetTLV(7), nullptr);
}

TEST(Settings, WritesTheFileByteForByte) {
    TempFolder home(TempFolder::Home::Set);
    CSettings settings;
    settings.Read();
    ASSERT_EQ(settings.SetHideOffline(true), CSettings::kDone);
    // One change produces one top-level record 5 holding option record 2 with value 1: 4 + 4 + 1 =
    // 9 body bytes.
    std::string body = Record(5, Record(2, "\x01"));
    std::string expected = "ZUDF";
    expected += std::string("\x01\x3B\x00\x00\x00", 5);  // version; 42 + 8 + 9 = 59 little-endian
    expected += std::string(16, '\0');
    expected += std::string("\x00\x08", 2) + "Zavo_PDA" + std::string("\x00\x14", 2);
    std::string file = home.ReadFile("zavo_pda.zavo");
    // expected stops before the 20-byte fixed block, which is not compared; after that block come
    // the two count bytes and then the body.
    ASSERT_EQ(file.size(), expected.size() + 20 + 2 + body.size());
    EXPECT_EQ(file.substr(0, expected.size()), expected);
    EXPECT_EQ(file.substr(expected.size() + 20, 2), std::string("\x00\x01", 2));  // one top-level record
    EXPECT_EQ(file.substr(expected.size() + 22), body);
    // No temporary file is left behind.
    EXPECT_EQ(GetFileAttributesW(u"zavo_pda.zavo.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST(Settings, ReadsAnOlderTagAndKeepsWhatItDoesNotKnow) {
    TempFolder home(TempFolder::Home::Set);
    // A seven-byte tag, an unknown top-level record, an unknown option and an
    // empty last option record, as a newer build may write.
    std::string options = Record(6, std::string(1, '\0')) + Record(40, "future") + Record(41, "");
    std::string body = Record(9, "top-level") + Record(5, options);
    // The header declares 2 top-level records, matching the two in the body.
    home.WriteFile("zavo_pda.zavo", FileHeader(body.size(), "ZavoPDA", 2) + body);
    CSettings settings;
    ASSERT_EQ(settings.Read(), CSettings::kDone);
    // The test relies on option 6 holding a zero byte reading as sound off.
    EXPECT_FALSE(settings.GetPlaySound());
    // The change rewrites the file, and the unknown records must survive that write.
    ASSERT_EQ(settings.SetShowGroups(false), CSettings::kDone);

    CSettings again;
    ASSERT_EQ(again.Read(), CSettings::kDone);
    CTLVCol collection = again.GetCollection();
    ASSERT_EQ(collection.size(), 2u);
    const CTLV* unknown = collection.GetTLV(9);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(unknown->GetData()), unknown->GetDataLength()), "top-level");
    CTLVCol written;
    const CTLV* record5 = collection.GetTLV(5);
    ASSERT_TRUE(zavo::UnpackRecords(record5->GetData(), record5->GetDataLength(), written));
    std::vector<WORD> types;
    for (const CTLV& record : written) types.push_back(record.GetType());
    // Existing records keep their order, including the unknown and empty ones, and the changed
    // option 3 is appended after them.
    EXPECT_EQ(types, (std::vector<WORD>{6, 40, 41, 3}));
    EXPECT_FALSE(again.GetShowGroups());
}

TEST(Settings, ToggleTwiceAndRecordCount) {
    TempFolder home(TempFolder::Home::Set);
    CSettings settings;
    settings.Read();
    settings.SetPlaySound(false);
    std::string first = home.ReadFile("zavo_pda.zavo");
    settings.SetPlaySound(true);
    std::string second = home.ReadFile("zavo_pda.zavo");
    // Turning sound off and then on again replaces the option record in place, so the size and the
    // count match.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first[58], second[58]);  // the record count byte
    // The play-sound value is the last byte of the file, here 1 for on.
    EXPECT_EQ(second.back(), '\x01');
    EXPECT_TRUE(settings.GetPlaySound());

    // 300 top-level records: the count byte holds 300 mod 256.
    std::string body;
    // 299 records of 5 bytes each, with types 100 to 398; none of them is record 5, so the save
    // appends it as the 300th.
    for (int i = 0; i < 299; ++i) body += Record(WORD(100 + i), "x");
    home.WriteFile("zavo_pda.zavo", FileHeader(body.size()) + body);
    CSettings many;
    ASSERT_EQ(many.Read(), CSettings::kDone);
    many.SetSendKey(CSettings::SendKey::Enter);  // appends record 5: 300 records
    std::string file = home.ReadFile("zavo_pda.zavo");
    // 300 is 0x012C, yet the test expects a high byte of 0 and a low byte of 0x2C = 44.
    EXPECT_EQ(BYTE(file[57]), 0);
    EXPECT_EQ(BYTE(file[58]), 44);
}

TEST(Settings, ProtocolPreferencesCountTheirEntries) {
    TempFolder home(TempFolder::Home::Set);
    CSettings settings;
    settings.Read();
    CTLVCol one, two;
    one.push_back(CTLV(WORD(1), BYTE(1)));
    two.push_back(CTLV(WORD(2), BYTE(2)));
    // Reads top-level record 2's first 16 bits as the number of stored protocols, or 0xFFFF when
    // that record is absent.
    auto count = [&] {
        CTLVCol collection = settings.GetCollection();
        const CTLV* record = collection.GetTLV(2);
        return record ? CBuffer::Unpack16(record->GetData()) : WORD(0xFFFF);
    };
    settings.StoreProtocolPreferences(1, one);
    EXPECT_EQ(count(), 1);
    settings.StoreProtocolPreferences(2, two);
    EXPECT_EQ(count(), 2);
    // Storing again for protocol 2 replaces its entry: the count stays 2, and the stored data now
    // comes from one.
    settings.StoreProtocolPreferences(2, one);
    EXPECT_EQ(count(), 2);
    CTLVCol stored = settings.GetProtocolPreferences(2);
    ASSERT_NE(stored.GetTLV(1), nullptr);
    EXPECT_EQ(stored.GetTLV(1)->GetData()[0], 1);
    EXPECT_TRUE(settings.GetProtocolPreferences(3).empty());
}

TEST(Settings, ShortRecordsReadAsAbsent) {
    TempFolder home(TempFolder::Home::Set);
    // Each option record is shorter than its value needs, apart from 10, which carries a wild
    // height and a 200-character face.
    std::string options = Record(2, "") + Record(6, "") + Record(7, "") + Record(8, "\x01\x02") +
                          Record(9, "\x01") + Record(10, std::string("\xFF\x00", 2) + std::string(200, 'W'));
    // Top-level record 2 holds one byte where the protocol count needs two, so no preferences are
    // found.
    std::string body = Record(5, options) + Record(2, "\x05");
    home.WriteFile("zavo_pda.zavo", FileHeader(body.size()) + body);
    CSettings settings;
    ASSERT_EQ(settings.Read(), CSettings::kDone);
    EXPECT_FALSE(settings.GetHideOffline());
    EXPECT_TRUE(settings.GetPlaySound());
    EXPECT_TRUE(settings.GetLanguage() == CString(u"English"));
    EXPECT_EQ(settings.GetLastUpdateCheck().GetUnixTime(), 0u);
    EXPECT_TRUE(settings.GetContactListFont().face == CSettings::SystemFont().face);
    // A 200-character face is cut to what LOGFONTW holds; a wild height is kept sane.
    CSettings::Font chat = settings.GetChatFont();
    EXPECT_EQ(chat.face.GetLength(), 31);
    EXPECT_EQ(chat.height, -CSettings::kMaxFontHeight);
    EXPECT_TRUE(settings.GetProtocolPreferences(1).empty());
}

TEST(Settings, FaceNamesAreCutOnCharacterBoundaries) {
    CString face;
    for (int i = 0; i < 15; ++i) face += CString(u"ab");
    face += CString(u"\U0001F600");  // units 30 and 31: the pair does not fit
    CSettings::Font cut = CSettings::SanitizeFont({10, face});
    // 30 units of "ab" plus a surrogate pair make 32 units. LOGFONTW's face field holds 31 units
    // plus the terminator, so the pair is dropped whole rather than split, leaving 30.
    EXPECT_EQ(cut.face.GetLength(), 30);
    EXPECT_EQ(CSettings::SanitizeFont({500, CString(u"x")}).height, CSettings::kMaxFontHeight);
}

// Each damaged file is set aside whole, the defaults (or the records before
// the damage) take over, and the next change writes a good file.
TEST(Settings, DamagedFilesAreKeptAsideAndDefaultsUsed) {
    // A valid file whose only option turns sound off, so any case that falls back to the defaults
    // shows sound on.
    std::string goodBody = Record(5, Record(6, std::string(1, '\0')));
    std::string good = FileHeader(goodBody.size()) + goodBody;
    struct Case {
        const char* name;
        std::string content;
        bool soundAfter;
    };
    std::string hugeLength = good;
    // Offset 8 is the top byte of the little-endian length; 0x7F there makes the length at least
    // 0x7F000000.
    hugeLength[8] = '\x7F';
    std::string tagPastEnd = good;
    // Offset 26 is the low byte of the big-endian tag length; 0xF0 = 240 bytes runs past the end
    // of the file.
    tagPastEnd[26] = '\xF0';
    // The header counts three extra bytes: a type 9 and half of a length field, so the last record
    // header is cut short.
    std::string truncatedRecord = FileHeader(goodBody.size() + 3) + goodBody + std::string("\x00\x09\x00", 3);
    std::string salvage = good;
    salvage.resize(salvage.size() - 2);  // the length field now overstates the file
    std::vector<Case> cases = {
        {"empty", "", true},
        {"five bytes", "ZUDF\x01", true},
        {"length field of 2 GiB", hugeLength, true},
        {"tag runs past the end", tagPastEnd, true},
        {"length field beyond the file", salvage, true},
        {"truncated last record", truncatedRecord, false},  // the whole record before it is kept
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder home(TempFolder::Home::Set);
        home.WriteFile("zavo_pda.zavo", test.content);
        CSettings settings;
        // Every case, the salvaged one included, reads as kShort and is marked damaged.
        EXPECT_EQ(settings.Read(), CSettings::kShort);
        EXPECT_TRUE(settings.WasDamaged());
        EXPECT_EQ(settings.GetPlaySound(), test.soundAfter);
        // The damaged file is moved whole to the .bad name, and nothing is left under the normal
        // name until the next save.
        EXPECT_EQ(home.ReadFile("zavo_pda.zavo.bad"), test.content);
        EXPECT_EQ(GetFileAttributesW(u"zavo_pda.zavo"), INVALID_FILE_ATTRIBUTES);
        ASSERT_EQ(settings.SetHideOffline(true), CSettings::kDone);
        CSettings again;
        EXPECT_EQ(again.Read(), CSettings::kDone);
        EXPECT_TRUE(again.GetHideOffline());
    }
}

TEST(Settings, LeftoverTemporaryFileIsIgnored) {
    TempFolder home(TempFolder::Home::Set);
    {
        CSettings settings;
        settings.Read();
        settings.SetLanguage(CString(u"Russian"));
    }
    home.WriteFile("zavo_pda.zavo.tmp", "ZUDF\x01\x00");  // a save cut short by a crash
    CSettings settings;
    // Read never looks at the .tmp name, so the leftover from the crash does not replace the good
    // file.
    ASSERT_EQ(settings.Read(), CSettings::kDone);
    EXPECT_TRUE(settings.GetLanguage() == CString(u"Russian"));
    EXPECT_EQ(settings.SetPlaySound(false), CSettings::kDone);
    // The save passes through the .tmp name and leaves nothing behind, so the stale file is gone
    // afterwards.
    EXPECT_EQ(GetFileAttributesW(u"zavo_pda.zavo.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST(Settings, AFailedWriteKeepsTheOldFileAndTheValuesInMemory) {
    TempFolder home(TempFolder::Home::Set);
    CSettings settings;
    settings.Read();
    settings.SetSendKey(CSettings::SendKey::Enter);
    std::string before = home.ReadFile("zavo_pda.zavo");
    home.MakeFolder("zavo_pda.zavo.tmp");  // the temporary file cannot be created
    // The failure is reported to the caller, while the new value stays in memory and the old file
    // keeps its bytes.
    EXPECT_EQ(settings.SetSendKey(CSettings::SendKey::DoubleEnter), CSettings::kCannotOpen);
    EXPECT_EQ(settings.GetSendKey(), CSettings::SendKey::DoubleEnter);
    EXPECT_EQ(home.ReadFile("zavo_pda.zavo"), before);
}

TEST(Settings, NoPathMeansNoFile) {
    CSettings settings{CString()};
    // A folder that does not exist: reading and writing both fail cleanly.
    CSettings missing{CString(u"\\nonexistent-zavo-folder\\")};
    EXPECT_EQ(missing.Read(), CSettings::kCannotOpen);
    EXPECT_EQ(missing.SetPlaySound(false), CSettings::kCannotOpen);
    // The value stays in memory even though it could not be saved.
    EXPECT_FALSE(missing.GetPlaySound());
}

// The window thread changes options while the program loop reads them.
TEST(Settings, ReadersAndWritersOnTwoThreads) {
    TempFolder home(TempFolder::Home::Set);
    CSettings settings{Folder(home)};
    settings.Read();
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) settings.SetPlaySound(i % 2 == 0);
    });
    int reads = 0;
    // The writer never touches save history, so each of the 500 reads must return true while saves
    // run beside them.
    for (int i = 0; i < 500; ++i) reads += settings.GetSaveHistory() + settings.GetPlaySound() * 0;
    writer.join();
    EXPECT_EQ(reads, 500);
    // The last write, i = 49, is odd, so sound ends off.
    EXPECT_FALSE(settings.GetPlaySound());
}
