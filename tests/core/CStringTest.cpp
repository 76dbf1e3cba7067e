/*
 * Tests CString, a UTF-16 string whose buffer is zero-terminated even when empty, from
 * construction and copying through appending, ordinal comparison, search and substrings to
 * conversions to and from code-page bytes and UTF-8. Lengths and positions count UTF-16 code
 * units, so a character outside the basic plane counts as two. Invalid or truncated UTF-8 and
 * bytes a code page rejects give an empty string rather than partial text. EncodeUTF8 can be asked
 * with a null buffer for the size it needs, then called again to write.
 */
#include "core/CString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

}  // namespace

TEST(CString, EmptyStringsHaveAValidZeroTerminatedBuffer) {
    // The byte constructor takes bytes, a length and a code page; a zero or negative length and a
    // null pointer each give an empty string.
    const CString cases[] = {CString(), CString(static_cast<const WCHAR*>(nullptr)), CString("abc", 0, 0),
                             CString(nullptr, 5, 0), CString("abc", -3, 0)};
    for (const CString& s : cases) {
        ASSERT_NE(static_cast<const WCHAR*>(s), nullptr);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(static_cast<const WCHAR*>(s)[0], 0);
    }
}

TEST(CString, CopiesAreDeepAndSelfAssignmentKeepsTheText) {
    CString original(u"abc");
    CString copy(original);
    CString assigned;
    assigned = original;
    // Writing through the original's mutable buffer shows the copy and the assigned string hold
    // separate storage.
    static_cast<WCHAR*>(original)[0] = u'X';
    EXPECT_EQ(Text(copy), u"abc");
    EXPECT_EQ(Text(assigned), u"abc");
    EXPECT_NE(static_cast<const WCHAR*>(copy), static_cast<const WCHAR*>(original));

    CString& alias = assigned;
    // Assigning a string to itself through a reference must keep its text.
    assigned = alias;
    EXPECT_EQ(Text(assigned), u"abc");
}

TEST(CString, SurrogatePairsCountAsTwoUnits) {
    // U+1F600 is stored as a surrogate pair, so the string is a, two units, then b: length 4, with
    // b at index 3.
    CString smile(u"a\U0001F600b");
    EXPECT_EQ(smile.GetLength(), 4);
    EXPECT_EQ(smile.Find(CString(u"b"), 0), 3);
}

TEST(CString, AppendGrowsInPlaceAndHandlesItself) {
    CString s(u"ab");
    // Appending a string to itself must give both copies: ab becomes abab.
    s += s;
    EXPECT_EQ(Text(s), u"abab");
    s += CString(u"");
    EXPECT_EQ(Text(s), u"abab");
    CString joined = CString(u"x") + CString(u"yz");
    EXPECT_EQ(Text(joined), u"xyz");
    EXPECT_EQ(joined.GetLength(), 3);
}

TEST(CString, ComparesOrdinallyByUnsignedCodeUnits) {
    struct Case {
        const char16_t* left;
        const char16_t* right;
        int order;  // -1 left < right, 0 equal, 1 left > right
    } cases[] = {
        {u"B", u"a", -1},          // code unit order, not alphabetical
        {u"ab", u"abc", -1},       // a prefix is smaller
        {u"abc", u"abc", 0},
        {u"", u"a", -1},
        {u"\uFFFF", u"a", 1},      // unsigned: U+FFFF is the largest unit
        {u"\U0001F600", u"\uFFFF", -1},  // a high surrogate is below U+FFFF
    };
    // Comparison is by unsigned 16-bit units, not code points: U+1F600 begins with the high
    // surrogate 0xD83D, which is below 0xFFFF, so it sorts before U+FFFF.
    for (const Case& c : cases) {
        CString left(c.left), right(c.right);
        // Labels each case with its index so a failure names it.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(left == right, c.order == 0);
        EXPECT_EQ(left != right, c.order != 0);
        EXPECT_EQ(left < right, c.order < 0);
        EXPECT_EQ(left <= right, c.order <= 0);
        EXPECT_EQ(left > right, c.order > 0);
        EXPECT_EQ(left >= right, c.order >= 0);
    }
}

TEST(CString, FindCountsFromTheStartOfTheWholeString) {
    struct Case {
        const char16_t* text;
        const char16_t* needle;
        int start;
        int expected;
    } cases[] = {
        {u"abcabc", u"c", 3, 5}, {u"abcabc", u"c", 6, -1}, {u"abcd", u"", 2, 2},
        {u"abcabc", u"bc", 0, 1}, {u"abc", u"abcd", 0, -1}, {u"", u"", 0, 0},
        {u"abc", u"a", -1, -1},  {u"abc", u"a", 4, -1},   // out-of-range starts find nothing
    };
    // Find returns an index into the whole string, not one relative to start: searching abcabc for
    // c from 3 gives 5. An empty needle matches at start, and a start below 0 or past the length
    // gives -1.
    for (const Case& c : cases) EXPECT_EQ(CString(c.text).Find(CString(c.needle), c.start), c.expected);
}

TEST(CString, SubStringTakesStartAndCount) {
    CString abcd(u"abcd");
    // The count is cut to what remains: from 2 in abcd only 2 units are left, so 10 gives cd; a
    // start equal to the length gives empty text.
    EXPECT_EQ(Text(abcd.SubString(2, 10)), u"cd");
    EXPECT_EQ(Text(abcd.SubString(1, 0)), u"");
    EXPECT_EQ(Text(abcd.SubString(0, 4)), u"abcd");
    EXPECT_EQ(Text(abcd.SubString(4, 1)), u"");
    EXPECT_EQ(Text(abcd.SubString(1, 2)), u"bc");
}

TEST(CString, RemoveAndToLowerWorkUnitByUnit) {
    // Remove drops every unit equal to the given one, and removing all of them leaves an empty
    // string.
    EXPECT_EQ(Text(CString(u" a b ").Remove(u' ')), u"ab");
    EXPECT_EQ(Text(CString(u"xxx").Remove(u'x')), u"");
    // ToLower also maps letters beyond ASCII, such as Ä and Ж, and leaves the two surrogate units
    // of U+1F600 unchanged.
    EXPECT_EQ(Text(CString(u"AbC ÄЖ\U0001F600").ToLower()), u"abc äж\U0001F600");
}

TEST(CString, ConstructsFromSingleByteCodePages) {
    CString latin("caf\xE9", 4, 1252);
    EXPECT_EQ(Text(latin), u"café");
    CString cyrillic("\xCF\xF0\xE8\xE2\xE5\xF2", 6, 1251);
    EXPECT_EQ(Text(cyrillic), u"Привет");
    // The length is an upper bound: conversion stops at the first zero byte, so ab, zero, cd gives
    // ab. Code page 0 is the system ANSI page.
    CString stopsAtZero("ab\0cd", 5, 0);
    EXPECT_EQ(Text(stopsAtZero), u"ab");
    CString ansi("host.example", 12, 0);
    EXPECT_EQ(Text(ansi), u"host.example");
    // A lone lead byte is not complete UTF-8, so the whole conversion is rejected and the string
    // is empty.
    CString rejected("\xC3", 1, CP_UTF8);
    EXPECT_EQ(rejected.GetLength(), 0);
}

TEST(CString, MultiByteBufferIsZeroTerminatedAnsi) {
    CString abc(u"abc");
    // GetMultiByteBuffer returns a new zero-terminated ANSI copy that is handed back to
    // FreeMultiByteBuffer.
    char* bytes = abc.GetMultiByteBuffer();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "abc\0", 4), 0);
    CString().FreeMultiByteBuffer(bytes);  // any string may release it

    CString lacking(u"a\u4E2Db");  // the ANSI page lacks the character
    // A character the ANSI page cannot hold becomes a question mark rather than failing the
    // conversion.
    char* replaced = lacking.GetMultiByteBuffer();
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced, "a?b");
    lacking.FreeMultiByteBuffer(replaced);
}

TEST(CString, ImportUTF8) {
    unsigned char mixed[] = {'A', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80};
    // 7 bytes decode to A, é and U+1F600, the last as two units.
    EXPECT_EQ(Text(CString::ImportUTF8(mixed, 7)), u"Aé\U0001F600");
    unsigned char withZero[] = {0x41, 0x00, 0x42};
    // A zero byte ends the import even inside the given length, and a length of -1 reads up to the
    // first zero.
    EXPECT_EQ(Text(CString::ImportUTF8(withZero, 3)), u"A");
    unsigned char terminated[] = {'h', 'i', 0, 'x'};
    EXPECT_EQ(Text(CString::ImportUTF8(terminated, -1)), u"hi");
    EXPECT_EQ(CString::ImportUTF8(mixed, 0).GetLength(), 0);
    // A zero length or a null pointer gives an empty string.
    EXPECT_EQ(CString::ImportUTF8(nullptr, 5).GetLength(), 0);

    // Each malformed row is rejected as a whole, with no partial text kept; so is input that ends
    // inside a sequence, even after a valid ok.
    unsigned char malformed[][3] = {{0xC3, 0x28, 0x41}, {0xC0, 0xAF, 0x41}, {0xED, 0xA0, 0x80}};
    for (auto& bytes : malformed) EXPECT_EQ(CString::ImportUTF8(bytes, 3).GetLength(), 0);
    unsigned char truncated[] = {'o', 'k', 0xE2, 0x82};
    EXPECT_EQ(CString::ImportUTF8(truncated, 4).GetLength(), 0);
}

TEST(CString, EncodeUTF8SizesAndWrites) {
    unsigned char guard[8];
    std::memset(guard, 0x5A, sizeof guard);
    // With a null buffer EncodeUTF8 returns the size needed including the terminating zero, 1 for
    // an empty string; given a buffer it returns the bytes written without the zero.
    EXPECT_EQ(CString::EncodeUTF8(CString(), nullptr, 0), 1);
    EXPECT_EQ(CString::EncodeUTF8(CString(), guard, 8), 0);
    EXPECT_EQ(guard[0], 0x5A);  // untouched, not even a zero byte

    CString e(u"é");
    // é needs 2 bytes plus the zero, so the size asked for is 3, and writing into 3 bytes returns
    // 2.
    EXPECT_EQ(CString::EncodeUTF8(e, nullptr, 0), 3);
    EXPECT_EQ(CString::EncodeUTF8(e, guard, 3), 2);
    EXPECT_EQ(std::memcmp(guard, "\xC3\xA9\0", 3), 0);
    EXPECT_EQ(guard[3], 0x5A);

    std::memset(guard, 0x5A, sizeof guard);
    // A buffer one byte smaller than needed, 2 for é or 1 for a, makes the call write nothing and
    // return 0.
    EXPECT_EQ(CString::EncodeUTF8(e, guard, 2), 0);
    EXPECT_EQ(guard[2], 0x5A);  // nothing past the given size
    EXPECT_EQ(CString::EncodeUTF8(CString(u"a"), guard, 1), 0);
    EXPECT_EQ(guard[1], 0x5A);

    // U+1F600 takes 4 UTF-8 bytes, made from its surrogate pair, plus the zero: 5.
    EXPECT_EQ(CString::EncodeUTF8(CString(u"\U0001F600"), nullptr, 0), 5);
}

TEST(CString, EncodeThenImportRoundTrips) {
    CString original(u"Привет, мир! \U0001F600 café");
    // Sizing first and then encoding into exactly that size writes size - 1 bytes, which import
    // back to an equal string.
    int size = CString::EncodeUTF8(original, nullptr, 0);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    ASSERT_EQ(CString::EncodeUTF8(original, bytes.data(), size), size - 1);
    EXPECT_EQ(CString::ImportUTF8(bytes.data(), size - 1), original);
}
