// The code lists: the reader on crafted bytes, and the eight files the
// build writes into the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "snacwire/CDataList.h"

namespace {

// Copies the CString's characters up to its terminating zero into a std::u16string, so that
// EXPECT_EQ can compare list texts with u"" literals and print both sides when they differ.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// Encodes each UTF-16 code unit little-endian, low byte first, which is the byte order the list
// reader is fed here. For example, u'A' (0x0041) becomes 41 00, the Cyrillic 0x0420 becomes 20 04,
// and the byte-order mark U+FEFF becomes FF FE.
std::vector<BYTE> Utf16(const std::u16string& text) {
    std::vector<BYTE> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<BYTE>(unit));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

// Returns the list by value after loading, so every case starts from a fresh CDataList with no
// entries left over from an earlier case.
CDataList Read(const std::vector<BYTE>& bytes) {
    CDataList list;
    std::vector<BYTE> exact(bytes);  // exact size: a read past it is caught
    list.LoadBytes(exact.data(), exact.size());
    return list;
}

}  // namespace

// Each case loads one file, looks up one code, and checks the text found and the number of
// entries. "later line wins" expects one entry for two lines with code 5, so a repeated code
// replaces the earlier text. "two semicolons" shows that separators after the first are dropped
// (abc;def gives abcdef). A line whose start is not a number is stored under 0.
TEST(DataList, ReadsLinesAsTheFilesHoldThem) {
    struct Case {
        const char* name;
        std::u16string file;
        long code;
        std::u16string text;
        size_t count;
    } cases[] = {
        {"plain", u"7;Seven\r\n8;Eight\r\n", 8, u"Eight", 2},
        {"no final line end", u"7;Seven\r\n8;Eight", 8, u"Eight", 2},
        {"two semicolons", u"12;abc;def\r\n", 12, u"abcdef", 1},
        {"later line wins", u"5;old\r\n5;new\r\n", 5, u"new", 1},
        {"byte-order mark", u"\uFEFF7;Seven\r\n", 7, u"Seven", 1},
        {"bare LF", u"1;a\n2;b\n", 2, u"b", 2},
        {"not a number", u"abc;x\r\n", 0, u"x", 1},
        {"digits then letters", u"12ab;x\r\n", 12, u"x", 1},
        {"no separator", u"42\r\n", 42, u"", 1},
        {"Cyrillic", u"3;\u0420\u043E\u0441\u0441\u0438\u044F\r\n", 3, u"\u0420\u043E\u0441\u0441\u0438\u044F", 1},
        {"empty lines", u"\r\n\r\n9;z\r\n", 9, u"z", 1},
        {"empty file", u"", 1, u"", 0},
    };
    // The case name is streamed into each expectation, so a failure report says which file shape
    // broke.
    for (const Case& c : cases) {
        CDataList list = Read(Utf16(c.file));
        EXPECT_EQ(Text(list.Lookup(c.code)), c.text) << c.name;
        EXPECT_EQ(list.Entries().size(), c.count) << c.name;
    }
    EXPECT_EQ(Read(Utf16(u"7;Seven")).Lookup(8).GetLength(), 0);  // unknown code: empty
}

// Appending 0x41 leaves half a code unit at the end. The lookup of 2 still gives "two", so the
// dangling byte is ignored and the last full line survives.
TEST(DataList, OddBytesAndOverlongLinesStayInside) {
    std::vector<BYTE> odd = Utf16(u"1;one\r\n2;two");
    odd.push_back(0x41);
    EXPECT_EQ(Text(Read(odd).Lookup(2)), u"two");

    // A 400-character text is longer than one line may be. The expected length kMaxLine - 2 shows
    // that the "1;" prefix counts against the limit. Finding "after" proves that the rest of the
    // overlong line is skipped and does not run into the next entry.
    std::u16string longText(400, u'x');
    CDataList list = Read(Utf16(u"1;" + longText + u"\r\n2;after\r\n"));
    EXPECT_EQ(list.Lookup(1).GetLength(), CDataList::kMaxLine - 2);  // cut at 254 characters
    EXPECT_EQ(Text(list.Lookup(2)), u"after");

    // A null buffer with a nonzero length must leave the list empty, and Load must report failure
    // for a file that does not exist.
    CDataList nothing;
    nothing.LoadBytes(nullptr, 10);
    EXPECT_TRUE(nothing.Entries().empty());
    EXPECT_FALSE(nothing.Load(CString(u"Snacwire\\no-such-list.txt")));
}

// ZAVO_HOME is pointed at the built program folder, so DataList(kind) reads the eight files the
// build produced there. Each case checks one known code and a lower bound on the file's size. A
// failing EXPECT does not stop the test, so the unsetenv at the end still runs.
TEST(DataList, ProgramFolderShipsTheEightLists) {
    setenv("ZAVO_HOME", ZAVO_TEST_PROGRAM_DIR, 1);
    struct Case {
        DataListKind kind;
        long code;
        const char16_t* text;
        size_t atLeast;
    } cases[] = {
        {DataListKind::Countries, 7, u"Russia", 100},
        {DataListKind::Countries, 44, u"United Kingdom", 100},
        {DataListKind::Countries, 107, u"Canada", 100},
        {DataListKind::Occupations, 5, u"Computers", 20},
        {DataListKind::Languages, 12, u"English", 60},
        {DataListKind::Languages, 38, u"Russian", 60},
        {DataListKind::Interests, 113, u"Music", 50},
        {DataListKind::Groups, 217, u"Union", 20},
        {DataListKind::PastBackgrounds, 303, u"University", 8},
        {DataListKind::Genders, 1, u"Female", 2},
        {DataListKind::Genders, 2, u"Male", 2},
        {DataListKind::MaritalStatuses, 20, u"Married", 7},
    };
    for (const Case& c : cases) {
        const CDataList& list = DataList(c.kind);
        EXPECT_EQ(Text(list.Lookup(c.code)), c.text) << c.code;
        EXPECT_GE(list.Entries().size(), c.atLeast);
    }
    unsetenv("ZAVO_HOME");
}
