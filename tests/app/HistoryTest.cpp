/*
 * Checks the on-disk history format and the CHistory append and read paths against files in a
 * temporary folder. Tests write through Append, then either inspect raw bytes with the helpers
 * below or read back through ReadRecords and Read. Damaged or hand-made files are written with
 * TempFolder::WriteFile and read again to check the result code and how many records survive. In
 * the header, offset 4 holds the body length, 34 the record count, 38 the last record number and
 * 44 the id length, followed by the id, a name length and the name. Paging is checked through
 * CHistoryPages.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "app/CHistory.h"
#include "core/CBuffer.h"
#include "tests/support/TempFolder.h"

namespace {

// Ends the folder with a backslash; files then appear under History inside it.
CString Folder(const TempFolder& home) { return CString(home.PlatformPath().c_str()) + CString(u"\\"); }

// Reads the 4-byte field at offset through CBuffer::Unpack32.
DWORD At32(const std::string& file, size_t offset) {
    return CBuffer::Unpack32(reinterpret_cast<const BYTE*>(file.data()) + offset);
}

// 16-bit lengths are stored high byte first ("\x00\x07" is 7). With the id "123456" plus its
// terminator (7 bytes) and a 9-byte name: 46 + 7 + 2 + 9 = 64.
size_t HeaderSize(const std::string& file) {
    size_t l1 = CBuffer::Unpack16(reinterpret_cast<const BYTE*>(file.data()) + 44);
    return 46 + l1 + 2 + CBuffer::Unpack16(reinterpret_cast<const BYTE*>(file.data()) + 46 + l1);
}

}  // namespace

// Built without a folder, CHistory writes under the home folder that TempFolder sets. The file
// name is "1_" + id + ".zhf" inside History.
TEST(History, FirstAppendCreatesTheFolderAndTheFile) {
    TempFolder home(TempFolder::Home::Set);
    CHistory history;  // the program's folder: ZAVO_HOME
    ASSERT_EQ(history.Append(CString(u"123456"), CString(u"Анна"), CHistory::Direction::Received, 1790000000,
                             CString(u"привет")),
              CHistory::kDone);
    std::string file = home.ReadFile("History/1_123456.zhf");
    ASSERT_GE(file.size(), 60u);
    EXPECT_EQ(file.substr(0, 4), std::string("ZHF\x01"));
    EXPECT_EQ(At32(file, 34), 1u);  // count
    EXPECT_EQ(At32(file, 38), 1u);  // last number
    EXPECT_EQ(file.substr(42, 2), std::string("\x00\x01", 2));
    EXPECT_EQ(file.substr(44, 2), std::string("\x00\x07", 2));
    EXPECT_EQ(file.substr(46, 7), std::string("123456\0", 7));
    EXPECT_EQ(file.substr(53, 2), std::string("\x00\x09", 2));  // "Анна" is 8 UTF-8 bytes
    // 64, as traced in HeaderSize.
    size_t header = HeaderSize(file);
    EXPECT_EQ(header, 64u);
    // The body-length field equals every byte after the header.
    EXPECT_EQ(At32(file, 4), file.size() - header);
    // Kind 1, the body length, then the four records.
    std::string expectedBody = std::string("\x00\x01\x00\x04\x00\x00\x00\x01", 8) +
                               std::string("\x00\x02\x00\x04", 4) + std::string("\x6A\xB1\x3B\x80", 4) +
                               std::string("\x00\x03\x00\x03\x00\x00\x01", 7) + std::string("\x00\x04\x00\x0C", 4) +
                               "привет";
    // The body is 8 + 4 + 4 + 7 + 4 + 12 = 39 bytes, so only the low byte of the four-byte length
    // is nonzero.
    EXPECT_EQ(file.substr(header, 6), std::string("\x00\x01\x00\x00\x00", 5) + char(expectedBody.size()));
    EXPECT_EQ(file.substr(header + 6), expectedBody);
}

// Ten appends cycle through five texts: a long one (3000 repeats of an 8-unit word), an empty
// string and one beginning with a character outside the BMP. Direction alternates, and the
// read-back direction equals i % 2, so Received reads as 0 and Sent as 1. Record numbers start at
// 1 and ascend.
TEST(History, CountersAndReadBackInOrder) {
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    std::u16string longUnits;
    for (int i = 0; i < 3000; ++i) longUnits += u"Длинный ";
    CString longText(longUnits.c_str());
    std::vector<CString> texts = {CString(u"one"), CString(u"Привет, мир"), longText, CString(u""),
                                  CString(u"\U0001F600 smile")};
    for (int i = 0; i < 10; ++i) {
        const CString& text = texts[size_t(i) % texts.size()];
        ASSERT_EQ(history.Append(CString(u"42"), CString(u"Bob"),
                                 i % 2 ? CHistory::Direction::Sent : CHistory::Direction::Received, DWORD(1000 + i), text),
                  CHistory::kDone);
    }
    std::string file = home.ReadFile("History/1_42.zhf");
    EXPECT_EQ(At32(file, 34), 10u);
    EXPECT_EQ(At32(file, 38), 10u);
    EXPECT_EQ(At32(file, 4), file.size() - HeaderSize(file));

    std::vector<HistoryRecord> records;
    HistoryHeader header;
    ASSERT_EQ(history.ReadRecords(CString(u"42"), records, &header), CHistory::kDone);
    EXPECT_TRUE(header.id == CString(u"42"));
    EXPECT_TRUE(header.name == CString(u"Bob"));
    ASSERT_EQ(records.size(), 10u);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].number, i + 1);
        EXPECT_EQ(records[i].time, 1000 + i);
        EXPECT_EQ(records[i].direction, i % 2);
        EXPECT_TRUE(records[i].text == texts[i % texts.size()]) << i;
    }
    std::list<CTLVCol> collections;
    // Read returns one collection per record, each with four entries.
    ASSERT_EQ(history.Read(CString(u"42"), collections), CHistory::kDone);
    ASSERT_EQ(collections.size(), 10u);
    EXPECT_EQ(collections.front().size(), 4u);
}

// 33000 two-byte characters make 66,000 bytes. The text is cut to 32767 characters (65,534 bytes)
// so that no character is split.
TEST(History, TextsPastTheRecordLimitAreCutOnACharacter) {
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    CString huge(std::u16string(33000, u'я').c_str());  // 66,000 UTF-8 bytes
    ASSERT_EQ(history.Append(CString(u"7"), CString(u"x"), CHistory::Direction::Sent, 1, huge), CHistory::kDone);
    std::vector<HistoryRecord> records;
    ASSERT_EQ(history.ReadRecords(CString(u"7"), records), CHistory::kDone);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text.GetLength(), 32767);  // 65,534 bytes: whole characters only
}

// A 43-byte id is kept, while a 44-byte name is stored as empty. After the id and its terminator
// (46 + 44), the name length is 1 and the name is a lone zero byte.
TEST(History, HeaderStringsOfFortyThreeBytesAreKeptLongerOnesStoredEmpty) {
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    CString exact(std::u16string(43, u'a').c_str()), over(std::u16string(44, u'b').c_str());
    ASSERT_EQ(history.Append(exact, over, CHistory::Direction::Sent, 1, CString(u"x")), CHistory::kDone);
    std::vector<HistoryRecord> records;
    HistoryHeader header;
    ASSERT_EQ(history.ReadRecords(exact, records, &header), CHistory::kDone);
    EXPECT_TRUE(header.id == exact);
    EXPECT_EQ(header.name.GetLength(), 0);
    std::string file = home.ReadFile("History/1_" + std::string(43, 'a') + ".zhf");
    EXPECT_EQ(file.substr(46 + 44, 3), std::string("\x00\x01\x00", 3));
}

// A header written by another build with strings our encoder would write
// differently: appending rewrites only the counters, never the strings.
TEST(History, AppendNeverShiftsTheStoredStrings) {
    // The name field is replaced by length 0x3D (60 bytes plus a terminator). After a second
    // append, the header from offset 42 to the end of the strings must match byte for byte, and
    // both records must still read back.
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    ASSERT_EQ(history.Append(CString(u"5"), CString(u"n"), CHistory::Direction::Sent, 1, CString(u"first")),
              CHistory::kDone);
    std::string file = home.ReadFile("History/1_5.zhf");
    // Replace the name by 60 bytes of invalid UTF-8 (our encoder would store it empty).
    size_t nameAt = 46 + 2;
    std::string forged = file.substr(0, nameAt) + std::string("\x00\x3D", 2) + std::string(60, '\xFF') + '\0' +
                         file.substr(HeaderSize(file));
    home.WriteFile("History/1_5.zhf", forged);
    ASSERT_EQ(history.Append(CString(u"5"), CString(u"n"), CHistory::Direction::Received, 2, CString(u"second")),
              CHistory::kDone);
    std::string after = home.ReadFile("History/1_5.zhf");
    EXPECT_EQ(after.substr(42, HeaderSize(forged) - 42), forged.substr(42, HeaderSize(forged) - 42));
    std::vector<HistoryRecord> records;
    ASSERT_EQ(history.ReadRecords(CString(u"5"), records), CHistory::kDone);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].text == CString(u"first"));
    EXPECT_TRUE(records[1].text == CString(u"second"));
}

TEST(History, DamagedFilesAreReadAsFarAsTheyAreWhole) {
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    for (int i = 0; i < 4; ++i)
        history.Append(CString(u"9"), CString(u"n"), CHistory::Direction::Sent, DWORD(i), CString(u"text"));
    std::string good = home.ReadFile("History/1_9.zhf");
    size_t header = HeaderSize(good);
    // All four records are equal in size, because each holds the same text.
    size_t recordSize = (good.size() - header) / 4;

    struct Case {
        const char* name;
        std::string content;
        int result;
        size_t records;
    };
    // Bytes 37 and 41 are the low bytes of the count and the last number, and byte 7 is the low
    // byte of the body length, raised by one record's size.
    std::string countsFive = good;  // an older writer's crash: counters raised, record missing
    countsFive[37] = 5;
    countsFive[41] = 5;
    countsFive[7] = char(countsFive[7] + recordSize);
    std::string hugeLength = good;
    // Byte header + 2 is the high byte of the first record's length.
    hugeLength[header + 2] = '\x7F';  // the first record claims 2 GiB
    std::string version2 = good;
    version2[3] = 2;
    // An id length of 0xFFFF followed by only three bytes.
    std::string stringPastEnd = good.substr(0, 44) + std::string("\xFF\xFF", 2) + "abc";
    // Tails shorter than the body length claims, or extra bytes beyond it, still give kDone with
    // only the whole records. A bad record length gives zero records but still kDone. A version
    // byte of 2 and a truncated header are refused.
    std::vector<Case> cases = {
        {"header counts a record that is not there", countsFive, CHistory::kDone, 4},
        {"uncommitted tail", good + std::string(recordSize - 3, 'x'), CHistory::kDone, 4},
        {"last record cut short", good.substr(0, good.size() - 2), CHistory::kDone, 3},
        {"record length past the file", hugeLength, CHistory::kDone, 0},
        {"future version", version2, CHistory::kBadVersion, 0},
        {"string length past the file", stringPastEnd, CHistory::kShortHeader, 0},
        {"ten bytes", good.substr(0, 10), CHistory::kShortHeader, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        home.WriteFile("History/1_9.zhf", test.content);
        std::vector<HistoryRecord> records;
        EXPECT_EQ(history.ReadRecords(CString(u"9"), records), test.result);
        EXPECT_EQ(records.size(), test.records);
    }

    // Appending repairs what it can and never appends to a file it cannot read.
    home.WriteFile("History/1_9.zhf", countsFive);
    ASSERT_EQ(history.Append(CString(u"9"), CString(u"n"), CHistory::Direction::Sent, 9, CString(u"new")),
              CHistory::kDone);
    std::vector<HistoryRecord> records;
    ASSERT_EQ(history.ReadRecords(CString(u"9"), records), CHistory::kDone);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[4].number, 6u);  // numbers are never reused
    EXPECT_TRUE(records[4].text == CString(u"new"));
    std::string repaired = home.ReadFile("History/1_9.zhf");
    EXPECT_EQ(At32(repaired, 4), repaired.size() - HeaderSize(repaired));

    // The trailing "partial" is dropped before writing. "after" is one byte longer than "text",
    // hence good plus one record plus 1.
    home.WriteFile("History/1_9.zhf", good + "partial");
    ASSERT_EQ(history.Append(CString(u"9"), CString(u"n"), CHistory::Direction::Sent, 9, CString(u"after")),
              CHistory::kDone);
    EXPECT_EQ(home.ReadFile("History/1_9.zhf").size(), good.size() + recordSize + 1);

    // A file with an unsupported version is left unchanged.
    home.WriteFile("History/1_9.zhf", version2);
    EXPECT_EQ(history.Append(CString(u"9"), CString(u"n"), CHistory::Direction::Sent, 9, CString(u"no")),
              CHistory::kBadVersion);
    EXPECT_EQ(home.ReadFile("History/1_9.zhf"), version2);
}

// Identifiers come off the network; none may lead outside the History folder.
TEST(History, FileNamesNeverLeaveTheHistoryFolder) {
    struct Case {
        const char16_t* id;
        const char16_t* name;
    };
    std::vector<Case> cases = {
        {u"123456", u"123456"},
        {u"user@mail.ru", u"user@mail.ru"},
        {u"..", u".."},
        {u"..\\..\\zavo_pda", u"..%5C..%5Czavo_pda"},
        {u"../../etc/passwd", u"..%2F..%2Fetc%2Fpasswd"},
        {u"CON", u"CON"},
        {u"a b%", u"a%20b%25"},
        {u"Вася", u"%D0%92%D0%B0%D1%81%D1%8F"},
        {u"c:x", u"c%3Ax"},
        {u"", u""},
    };
    // Backslash, slash, space, percent, colon and non-ASCII UTF-8 bytes become %XX. ".." and "CON"
    // pass through unchanged, and a 200-character id maps to an empty name.
    for (const Case& test : cases) EXPECT_TRUE(CHistory::SafeFileName(CString(test.id)) == CString(test.name));
    EXPECT_EQ(CHistory::SafeFileName(CString(std::u16string(200, u'1').c_str())).GetLength(), 0);

    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    // The id's backslashes are encoded, so the file lands inside History. An empty id yields
    // kCannotOpen.
    ASSERT_EQ(history.Append(CString(u"..\\..\\evil"), CString(u"x"), CHistory::Direction::Received, 1, CString(u"t")),
              CHistory::kDone);
    EXPECT_EQ(home.ReadFile("History/1_..%5C..%5Cevil.zhf").substr(0, 3), "ZHF");
    EXPECT_EQ(history.Append(CString(u""), CString(u"x"), CHistory::Direction::Received, 1, CString(u"t")),
              CHistory::kCannotOpen);
}

// The program loop appends what arrives while the window thread appends
// what is sent: numbers stay unique and the counters right.
TEST(History, TwoThreadsAppendToOneFile) {
    // 100 appends from each of two threads must produce numbers 1 to 200 with no gaps or repeats,
    // and a header count of 200.
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    auto appendMany = [&](CHistory::Direction direction) {
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(history.Append(CString(u"77"), CString(u"n"), direction, DWORD(i), CString(u"m")),
                      CHistory::kDone);
    };
    std::thread received(appendMany, CHistory::Direction::Received);
    appendMany(CHistory::Direction::Sent);
    received.join();
    std::vector<HistoryRecord> records;
    HistoryHeader header;
    ASSERT_EQ(history.ReadRecords(CString(u"77"), records, &header), CHistory::kDone);
    ASSERT_EQ(records.size(), 200u);
    EXPECT_EQ(header.count, 200u);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].number, i + 1);
}

TEST(History, MissingFileAndPages) {
    TempFolder home(TempFolder::Home::Set);
    CHistory history{Folder(home)};
    std::vector<HistoryRecord> records;
    // A contact with no file gives kCannotOpen.
    EXPECT_EQ(history.ReadRecords(CString(u"1"), records), CHistory::kCannotOpen);

    // 250 records in pages of 100 make 3 pages. Page 0 covers the last 100 (first index 150), and
    // page 2 covers the oldest 50 from index 0. Page 3 is past the end, so its count is 0, and
    // zero records make no pages.
    CHistoryPages pages(250, 100);
    ASSERT_EQ(pages.GetPageCount(), 3u);
    size_t first = 0, count = 0;
    pages.GetPage(0, first, count);
    EXPECT_EQ(first, 150u);
    EXPECT_EQ(count, 100u);
    pages.GetPage(2, first, count);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 50u);
    pages.GetPage(3, first, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CHistoryPages(0, 100).GetPageCount(), 0u);
}
