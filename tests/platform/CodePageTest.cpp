/*
 * Tests the runtime's Windows-style text conversion for code pages 1251, 1252 and UTF-8, along
 * with the ANSI code page choice, towlowerW and lstrlenW. Decode and Encode run each conversion
 * twice: first to learn the size, then into a buffer of exactly that size. They report failures
 * through gtest expectations, so the tests can compare whole strings. Failure cases call the
 * converters directly, clear the last error first, and check both the zero return and the error
 * code. Tests that need host features (iconv tables, a C.UTF-8 locale, a particular environment)
 * skip when those are absent.
 */
#include "platform/runtime/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reinterprets the byte vector for the char-based converter arguments without copying; the pointer
// is valid only while the vector lives and is unchanged.
const char* AsChars(const Bytes& bytes) { return reinterpret_cast<const char*>(bytes.data()); }

// Renders bytes as uppercase hex pairs, each followed by a space, for trace messages; for example
// {0x41, 0x0A} becomes "41 0A ".
std::string Hex(const Bytes& bytes) {
    std::string text;
    char cell[4];
    for (uint8_t byte : bytes) {
        // The four-byte cell holds exactly two hex digits, a space and the terminator, so no
        // output is cut.
        std::snprintf(cell, sizeof cell, "%02X ", byte);
        text += cell;
    }
    return text;
}

// Converts through a sizing call and an exact-size call, which must agree.
std::u16string Decode(UINT codePage, const Bytes& bytes, DWORD flags = 0) {
    // The sizing call passes a null destination and zero size; the second call must then write
    // exactly that many units. An empty vector yields a zero count, which
    // BadArgumentsAreInvalidParameters expects to be rejected, so callers pass at least one byte.
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, AsChars(bytes), length, nullptr, 0);
    EXPECT_GT(needed, 0) << "error " << GetLastError();
    // Returning empty after a failed sizing call avoids building a buffer from a zero or negative
    // count; the failed expectation has already reported the error.
    if (needed <= 0) return {};
    std::u16string units(needed, u'\0');
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, AsChars(bytes), length, units.data(), needed),
              needed);
    return units;
}

// Mirrors Decode for the encoding direction, forwarding the optional default character and used
// flag to both calls. The used flag is written by whichever call runs last.
Bytes Encode(UINT codePage, const std::u16string& units, BOOL* usedDefault = nullptr,
             LPCSTR defaultChar = nullptr) {
    const int length = static_cast<int>(units.size());
    const int needed = WideCharToMultiByte(codePage, 0, units.data(), length, nullptr, 0,
                                           defaultChar, usedDefault);
    EXPECT_GT(needed, 0) << "error " << GetLastError();
    if (needed <= 0) return {};
    Bytes bytes(needed);
    auto* out = reinterpret_cast<LPSTR>(bytes.data());
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, units.data(), length, out, needed, defaultChar,
                                  usedDefault),
              needed);
    return bytes;
}

// One case checked in both directions: the bytes must decode to the units and the units must
// encode back to the bytes.
struct Pair {
    UINT codePage;
    Bytes bytes;
    std::u16string units;
};

// Each case must convert exactly both ways, and the encode must not fall back to the default
// character. An embedded zero byte is an ordinary character here because explicit lengths are
// passed.
TEST(CodePageTest, SingleBytePagesConvertBothWays) {
    const Pair cases[] = {
        {1251, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, u"Привет"},
        {1251, {0x80, 0x88, 0xA8, 0xB8, 0xB9}, u"Ђ€Ёё№"},
        {1251, {0xA5, 0xB4, 0xC0, 0xFF, 0x99}, u"ҐґАя™"},
        {1252, {0x80, 0x88, 0x8A, 0x9F, 0x99}, u"€ˆŠŸ™"},
        {1252, {0x43, 0x61, 0x66, 0xE9, 0xA0, 0xFF}, u"Caf\u00E9\u00A0\u00FF"},
        {1252, {0x61, 0x00, 0x62}, std::u16string(u"a\0b", 3)},  // zero bytes are characters
        {1251, {0x00}, std::u16string(1, u'\0')},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex(c.bytes));
        EXPECT_EQ(Decode(c.codePage, c.bytes), c.units);
        // Starts at TRUE so the later EXPECT_FALSE proves the converter actually cleared the flag.
        BOOL used = TRUE;
        EXPECT_EQ(Encode(c.codePage, c.units, &used), c.bytes);
        EXPECT_FALSE(used);
    }
}

// Every byte, holes included, decodes to a distinct unit that encodes back
// to the same byte.
TEST(CodePageTest, EveryByteRoundTrips) {
    // All 256 byte values, converted in one call per page.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    for (UINT codePage : {1251u, 1252u}) {
        SCOPED_TRACE(codePage);
        std::u16string units = Decode(codePage, all);
        // One unit per byte: no byte may be dropped or expanded.
        ASSERT_EQ(units.size(), 256u);
        // Bytes below 0x80 must decode to the unit of the same value.
        for (int i = 0; i < 0x80; ++i) EXPECT_EQ(units[i], i);
        // Sized for every possible char16_t value, so the index can never run out of range.
        std::vector<bool> seen(0x10000);
        for (char16_t unit : units) {
            EXPECT_FALSE(seen[unit]) << "unit " << unsigned{unit} << " appears twice";
            seen[unit] = true;
        }
        BOOL used = TRUE;
        // Because the units are distinct and re-encode to the original table, the mapping is a
        // bijection on the 256 bytes, holes included.
        EXPECT_EQ(Encode(codePage, units, &used), all);
        EXPECT_FALSE(used);
    }
}

// The tables are typed in by hand; the host's own converter is an
// independent copy of the same published tables to check every entry
// against, holes included.
TEST(CodePageTest, TablesAgreeWithHostConverter) {
    const struct {
        const char* name;
        UINT codePage;
    } pages[] = {{"CP1251", 1251}, {"CP1252", 1252}};
    for (const auto& [name, codePage] : pages) {
        SCOPED_TRACE(name);
        // Opens a host converter from the named code page to wchar_t.
        iconv_t host = iconv_open("WCHAR_T", name);
        // iconv_open signals failure with (iconv_t)-1; the test then skips instead of failing.
        if (host == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "host converter lacks " << name;
        // Only the upper half is compared; the lower half is covered by EveryByteRoundTrips.
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            SCOPED_TRACE(byte);
            char in = static_cast<char>(byte);
            wchar_t out = 0;
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(&out);
            size_t inLeft = 1, outLeft = sizeof out;
            // Calling iconv with all-null arguments resets its conversion state, so each byte is
            // judged on its own.
            iconv(host, nullptr, nullptr, nullptr, nullptr);
            // iconv returns (size_t)-1 when it cannot convert the byte; that is taken to mean the
            // byte is a hole in the host's table.
            const bool defined = iconv(host, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1);
            char16_t unit = 0;
            // Cleared so that a stale error code cannot satisfy the later
            // ERROR_NO_UNICODE_TRANSLATION check.
            SetLastError(0);
            // A strict decode must succeed exactly where the host defines the byte, and must yield
            // the same value.
            const int strict =
                MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &unit, 1);
            if (defined) {
                EXPECT_EQ(strict, 1);
                EXPECT_EQ(static_cast<unsigned>(unit), static_cast<unsigned>(out));
            } else {
                EXPECT_EQ(strict, 0);
                EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
            }
        }
        iconv_close(host);
    }
}

// Without MB_ERR_INVALID_CHARS, a hole byte decodes to the unit of equal value, which falls in the
// C1 range. With the flag, the whole call fails. Several bytes are holes in one page but defined
// in the other, so each page is checked against the other's holes.
TEST(CodePageTest, UndefinedBytesAreC1UnlessRejected) {
    const struct {
        UINT codePage;
        uint8_t byte;
        bool defined;
    } cases[] = {
        {1252, 0x81, false}, {1252, 0x8D, false}, {1252, 0x8F, false}, {1252, 0x90, false},
        {1252, 0x9D, false}, {1251, 0x98, false}, {1252, 0x80, true},  {1252, 0x8E, true},
        {1252, 0x9E, true},  {1251, 0x81, true},  {1251, 0x8D, true},  {1251, 0x90, true},
        {1251, 0x9D, true},  {1252, 0x98, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex({c.byte}));
        // The hole byte is framed by two ordinary bytes so the test also sees that its neighbours
        // still decode: three bytes in, three units out.
        const Bytes text = {0x41, c.byte, 0x42};
        std::u16string lax = Decode(c.codePage, text);
        ASSERT_EQ(lax.size(), 3u);
        if (c.defined) {
            // A defined byte in 0x80..0x9F must map to a real character rather than a C1 control,
            // and strict decoding must give the same result as lax decoding.
            EXPECT_FALSE(lax[1] >= 0x80 && lax[1] < 0xA0) << "decoded to C1 " << unsigned{lax[1]};
            EXPECT_EQ(Decode(c.codePage, text, MB_ERR_INVALID_CHARS), lax);
            continue;
        }
        EXPECT_EQ(lax[1], c.byte);
        // Capacity 0 makes a sizing call with a null destination. Both the sizing call and the
        // writing call must reject the hole byte.
        for (int capacity : {0, 3}) {
            char16_t out[3] = {};
            SetLastError(0);
            EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, AsChars(text), 3,
                                          capacity ? out : nullptr, capacity),
                      0);
            EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
        }
    }
}

// Units missing from the target page are replaced by the default character, '?' when none is
// given, and the used flag is set. A surrogate pair becomes two defaults, one per unit. A longer
// default string contributes only its first byte: "*#" yields '*'.
TEST(CodePageTest, LackedUnitsBecomeTheDefaultChar) {
    const std::u16string pair = {0xD83D, 0xDE00};
    const struct {
        UINT codePage;
        std::u16string units;
        LPCSTR defaultChar;
        Bytes bytes;
    } cases[] = {
        {1252, u"aЖb", nullptr, {0x61, '?', 0x62}},
        {1251, u"é", nullptr, {'?'}},
        {1252, u"\u0080\u0098\u20AD", nullptr, {'?', '?', '?'}},  // near table entries
        {1251, u"\u0450\u0460", nullptr, {'?', '?'}},
        {1252, pair, nullptr, {'?', '?'}},
        {1251, std::u16string(1, 0xDC00), nullptr, {'?'}},
        {1252, u"x\uFFFF", "*#", {'x', '*'}},
        {1251, u"日", "\xBF", {0xBF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex(c.bytes));
        BOOL used = FALSE;
        EXPECT_EQ(Encode(c.codePage, c.units, &used, c.defaultChar), c.bytes);
        EXPECT_TRUE(used);
        // A null used flag must not change the substituted output.
        EXPECT_EQ(Encode(c.codePage, c.units, nullptr, c.defaultChar), c.bytes);
    }
}

TEST(CodePageTest, SizingCallReportsDefaultCharUse) {
    BOOL used = FALSE;
    // A sizing call with no destination still sets the used flag. The same text needs no
    // substitution in 1251, which then clears the flag.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"Жx", 2, nullptr, 0, nullptr, &used), 2);
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"Жx", 2, nullptr, 0, nullptr, &used), 2);
    EXPECT_FALSE(used);
}

// A count of -1 treats the input as zero-terminated and includes the terminator in the result, so
// "abc" gives 4. Conversion stops at the first zero: the units after it stay 'x'.
TEST(CodePageTest, MinusOneLengthIncludesTheTerminator) {
    for (UINT codePage : {UINT{1251}, UINT{1252}, UINT{CP_UTF8}, UINT{CP_ACP}}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", -1, nullptr, 0), 4);
        char16_t units[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
        ASSERT_EQ(MultiByteToWideChar(codePage, 0, "abc\0def", -1, units, 6), 4);
        EXPECT_EQ(std::u16string(units, 6), std::u16string(u"abc\0xx", 6));
        // An empty string with -1 still produces its terminator: one unit.
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "", -1, units, 6), 1);
        EXPECT_EQ(units[0], u'\0');

        EXPECT_EQ(WideCharToMultiByte(codePage, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
        char bytes[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
        ASSERT_EQ(WideCharToMultiByte(codePage, 0, u"abc\0def", -1, bytes, 6, nullptr, nullptr), 4);
        EXPECT_EQ(std::string(bytes, 6), std::string("abc\0xx", 6));
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, u"", -1, bytes, 6, nullptr, nullptr), 1);
        EXPECT_EQ(bytes[0], '\0');
    }
    // Without -1 the count covers only what was asked for.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
    // In UTF-8, 'Ж' takes two bytes and 'x' one, giving 3; with -1 the terminator adds one more,
    // giving 4.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Жx", 2, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Жx", -1, nullptr, 0, nullptr, nullptr), 4);
}

// A destination one short must fail without a write past its end; the
// bigger buffer behind it holds guard values.
TEST(CodePageTest, TooSmallDestinationIsNotWrittenPast) {
    // For each capacity from 1 up to one less than needed, the call must fail with
    // ERROR_INSUFFICIENT_BUFFER, and every guard cell from index capacity onward must still hold
    // '#'. The cells inside the allowed capacity are not checked.
    const Pair decodes[] = {
        {1251, {0xCF, 0xF0, 0xE8}, u"При"},
        {1252, {0x41}, u"A"},
        {CP_UTF8, {0x41, 0xF0, 0x9F, 0x98, 0x80}, {u'A', 0xD83D, 0xDE00}},  // pair split by the end
        {CP_UTF8, {0xD0, 0x96, 0xD0, 0x96}, u"ЖЖ"},
    };
    for (const Pair& c : decodes) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex(c.bytes));
        const int needed = static_cast<int>(c.units.size());
        const int length = static_cast<int>(c.bytes.size());
        // For the split-pair case, needed is 3 units; capacity 2 leaves room for 'A' and the high
        // half only, which must still fail.
        for (int capacity = 1; capacity < needed; ++capacity) {
            std::u16string buffer(needed + 4, u'#');
            SetLastError(0);
            EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, AsChars(c.bytes), length, buffer.data(),
                                          capacity),
                      0);
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(buffer.substr(capacity), std::u16string(buffer.size() - capacity, u'#'));
        }
    }
    const Pair encodes[] = {
        {1251, {0xCF, 0xF0, 0xE8}, u"При"},
        {1252, {0x41}, u"A"},
        {CP_UTF8, {0x41, 0xD0, 0x96}, u"AЖ"},
        {CP_UTF8, {0xE2, 0x82, 0xAC}, u"€"},
        {CP_UTF8, {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
    };
    for (const Pair& c : encodes) {
        SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex(c.bytes));
        const int needed = static_cast<int>(c.bytes.size());
        const int count = static_cast<int>(c.units.size());
        // Multi-byte UTF-8 sequences are included so that a capacity ending mid-sequence must also
        // fail without a partial write past that capacity.
        for (int capacity = 1; capacity < needed; ++capacity) {
            std::string buffer(needed + 4, '#');
            SetLastError(0);
            EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.units.data(), count, buffer.data(),
                                          capacity, nullptr, nullptr),
                      0);
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(buffer.substr(capacity), std::string(buffer.size() - capacity, '#'));
        }
    }
    // -1 counts the terminator: room for the text alone is not enough.
    char16_t units[3];
    // "abc" with -1 needs 4 units including the terminator, so 3 is one short.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, units, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Each listed misuse must return 0 and set ERROR_INVALID_PARAMETER. The cases cover code pages the
// converter rejects, a null input, a zero count, counts below -1, a negative size, and a null
// destination with a nonzero size.
TEST(CodePageTest, BadArgumentsAreInvalidParameters) {
    const struct {
        const char* what;
        UINT codePage;
        const char* input;
        int count;
        bool output;  // pass a destination rather than null
        int capacity;
    } decodes[] = {
        {"unknown page 1250", 1250, "a", 1, true, 8},
        {"unknown page 20127", 20127, "a", 1, true, 8},
        {"unknown page 437, sizing", 437, "a", 1, false, 0},
        {"null input", 1252, nullptr, 3, true, 8},
        {"null input, -1", CP_UTF8, nullptr, -1, true, 8},
        {"zero count", 1252, "a", 0, true, 8},
        {"zero count, sizing", CP_UTF8, "a", 0, false, 0},
        {"count -2", 1251, "a", -2, true, 8},
        {"negative size", 1252, "a", 1, true, -1},
        {"null destination with a size", CP_UTF8, "a", 1, false, 8},
    };
    for (const auto& c : decodes) {
        SCOPED_TRACE(c.what);
        char16_t units[8];
        // Cleared first so the error code checked afterwards must come from this call.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.input, c.count, c.output ? units : nullptr,
                                      c.capacity),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    const struct {
        const char* what;
        UINT codePage;
        const char16_t* input;
        int count;
        bool output;
        int capacity;
        const char* defaultChar;
        bool usedFlag;  // pass usedDefaultChar
    } encodes[] = {
        {"unknown page 1250", 1250, u"a", 1, true, 8, nullptr, false},
        {"unknown page 20127", 20127, u"a", 1, true, 8, nullptr, false},
        {"null input", 1252, nullptr, 3, true, 8, nullptr, false},
        {"zero count", 1251, u"a", 0, true, 8, nullptr, false},
        {"count -2", CP_UTF8, u"a", -2, true, 8, nullptr, false},
        {"negative size", 1252, u"a", 1, true, -1, nullptr, false},
        {"null destination with a size", 1252, u"a", 1, false, 8, nullptr, false},
        {"UTF-8 with a default char", CP_UTF8, u"a", 1, true, 8, "?", false},
        {"UTF-8 with a used flag", CP_UTF8, u"a", 1, true, 8, nullptr, true},
        {"UTF-8 sizing with a used flag", CP_UTF8, u"a", 1, false, 0, nullptr, true},
    };
    // For encoding, the misuses also include passing a default character or a used flag with
    // UTF-8, which must be rejected, even in a sizing call.
    for (const auto& c : encodes) {
        SCOPED_TRACE(c.what);
        char bytes[8];
        BOOL used = 7;
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.input, c.count, c.output ? bytes : nullptr,
                                      c.capacity, c.defaultChar, c.usedFlag ? &used : nullptr),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// Covers the smallest and largest value of each UTF-8 sequence length, the edges around the
// surrogate range, and embedded zeros. Lax decoding, strict decoding and re-encoding must all
// match. For example, C2 80 is the smallest two-byte form and decodes to U+0080.
TEST(CodePageTest, Utf8ConvertsBothWays) {
    const Pair cases[] = {
        {CP_UTF8, {0x41}, u"A"},
        {CP_UTF8, {0x7F}, u"\u007F"},
        {CP_UTF8, {0xC2, 0x80}, u"\u0080"},
        {CP_UTF8, {0xDF, 0xBF}, u"\u07FF"},
        {CP_UTF8, {0xE0, 0xA0, 0x80}, u"\u0800"},
        {CP_UTF8, {0xE2, 0x82, 0xAC}, u"€"},
        {CP_UTF8, {0xED, 0x9F, 0xBF}, u"\uD7FF"},
        {CP_UTF8, {0xEE, 0x80, 0x80}, u"\uE000"},
        {CP_UTF8, {0xEF, 0xBF, 0xBF}, u"\uFFFF"},
        {CP_UTF8, {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}},
        {CP_UTF8, {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
        {CP_UTF8, {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},
        {CP_UTF8, {0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8}, u"При"},
        {CP_UTF8, {0x61, 0x00, 0xC3, 0xA9, 0x00}, std::u16string(u"a\0é\0", 4)},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(Decode(c.codePage, c.bytes), c.units);
        EXPECT_EQ(Decode(c.codePage, c.bytes, MB_ERR_INVALID_CHARS), c.units);
        EXPECT_EQ(Encode(c.codePage, c.units), c.bytes);
    }
}

// Each malformed input must fail with ERROR_NO_UNICODE_TRANSLATION even without
// MB_ERR_INVALID_CHARS, in both sizing and writing calls. Decoding never substitutes for bad
// input.
TEST(CodePageTest, MalformedUtf8IsRejected) {
    const Bytes cases[] = {
        {0x80},                          // continuation without lead
        {0xBF},
        {0x41, 0x80},                    // extra continuation after ASCII
        {0xC3, 0xA9, 0xA9},              // extra continuation after a sequence
        {0xC0, 0x80},                    // overlong NUL
        {0xC1, 0xBF},                    // overlong 7F
        {0xE0, 0x80, 0x80},              // overlong three-byte forms
        {0xE0, 0x9F, 0xBF},
        {0xF0, 0x80, 0x80, 0x80},        // overlong four-byte forms
        {0xF0, 0x8F, 0xBF, 0xBF},
        {0xED, 0xA0, 0x80},              // encoded D800
        {0xED, 0xBF, 0xBF},              // encoded DFFF
        {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80},  // encoded surrogate pair
        {0xF4, 0x90, 0x80, 0x80},        // U+110000
        {0xF5, 0x80, 0x80, 0x80},
        {0xF7, 0xBF, 0xBF, 0xBF},
        {0xF8, 0x88, 0x80, 0x80, 0x80},  // five- and six-byte forms
        {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80},
        {0xFE},
        {0xFF},
        {0xC3},                          // truncated at the end
        {0xE2, 0x82},
        {0xF0, 0x9F, 0x98},
        {0x41, 0x42, 0xE2, 0x82},
        {0xC3, 0x41},                    // continuation missing
        {0xE2, 0x41, 0xAC},
        {0xE2, 0x82, 0x41},
        {0xF0, 0x9F, 0x41, 0x80},
        {0xF0, 0x9F, 0x98, 0x41},
        {0xC3, 0x00},
        {0xC3, 0xC3, 0xA9},              // lead where a continuation belongs
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(Hex(bytes));
        const int length = static_cast<int>(bytes.size());
        for (DWORD flags : {DWORD{0}, DWORD{MB_ERR_INVALID_CHARS}}) {
            for (int capacity : {0, 16}) {
                char16_t units[16];
                SetLastError(0);
                EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, AsChars(bytes), length,
                                              capacity ? units : nullptr, capacity),
                          0);
                EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
            }
        }
    }
    // A sequence cut by the terminator of a -1 input is malformed too.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xE2\x82", -1, nullptr, 0), 0);
    // The converter reads up to and including the terminator, so the incomplete sequence just
    // before it is treated as truncated.
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// Encoding to UTF-8 never fails on an unpaired surrogate; each lone half becomes EF BF BD, the
// encoding of U+FFFD. A valid pair next to a lone half is still encoded as one four-byte sequence.
TEST(CodePageTest, LoneSurrogatesEncodeAsReplacementChar) {
    const struct {
        std::u16string units;
        Bytes bytes;
    } cases[] = {
        {{0xD800}, {0xEF, 0xBF, 0xBD}},
        {{0xDFFF}, {0xEF, 0xBF, 0xBD}},
        {{u'a', 0xD83D, u'b'}, {0x61, 0xEF, 0xBF, 0xBD, 0x62}},
        {{0xDE00, 0xD83D}, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},  // pair in the wrong order
        {{0xD83D, 0xD83D, 0xDE00}, {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
        {{0xD83D, 0xDE00, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80, 0xEF, 0xBF, 0xBD}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(Encode(CP_UTF8, c.units), c.bytes);
    }
    // The count cuts a pair: the high half left alone is replaced.
    const char16_t pair[] = {0xD83D, 0xDE00};
    char bytes[3];
    // With a count of 1, the high half is read alone and becomes the three-byte replacement.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, pair, 1, bytes, 3, nullptr, nullptr), 3);
    EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0xEF, 0xBF, 0xBD}));
}

// The test requires Cyrillic-language locales (ru, uk, be, bg) to map to 1251, with or without
// territory, encoding or modifier suffixes. Everything else maps to 1252, including empty, null,
// C, POSIX and "rus"; a language part that merely begins with "ru" therefore does not count.
TEST(CodePageTest, AnsiCodePageFollowsTheLocale) {
    const struct {
        const char* locale;
        UINT codePage;
    } cases[] = {
        {"ru_RU.UTF-8", 1251}, {"ru", 1251}, {"uk_UA", 1251}, {"be_BY@latin", 1251}, {"bg_BG.CP1251", 1251},
        {"en_US.UTF-8", 1252}, {"de_DE", 1252}, {"C", 1252}, {"POSIX", 1252}, {"", 1252}, {"rus", 1252},
    };
    for (const auto& c : cases) EXPECT_EQ(AnsiCodePageForLocale(c.locale), c.codePage) << c.locale;
    EXPECT_EQ(AnsiCodePageForLocale(nullptr), 1252u);
}

TEST(CodePageTest, AnsiCodePageDefaultsTo1252) {
    // The expected 1252 holds only when ZAVO_CODEPAGE is unset and no non-empty LC_ALL, LC_CTYPE
    // or LANG maps to another page, so the test skips otherwise.
    if (std::getenv("ZAVO_CODEPAGE")) GTEST_SKIP() << "ZAVO_CODEPAGE is set";
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* locale = std::getenv(name); locale && *locale && AnsiCodePageForLocale(locale) != 1252)
            GTEST_SKIP() << "the locale asks for another code page";
    EXPECT_EQ(GetACP(), 1252u);
    // 0x81 is a hole in 1252, so lax decoding passes it through as U+0081, as in
    // UndefinedBytesAreC1UnlessRejected.
    EXPECT_EQ(Decode(CP_ACP, {0x80, 0x81}), u"€\u0081");
    EXPECT_EQ(Encode(CP_ACP, u"Ÿ"), (Bytes{0x9F}));
}

// ASCII letters must always be lowered, and other ASCII and surrogate halves must be left
// unchanged. Letters outside ASCII are checked only where the host has a C.UTF-8 locale.
TEST(CodePageTest, LowerCase) {
    const struct {
        char16_t unit;
        char16_t lower;
    } ascii[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {u'a', u'a'}, {u'@', u'@'}, {u'[', u'['}, {u'1', u'1'},
        {0xD800, 0xD800}, {0xDBFF, 0xDBFF}, {0xDC00, 0xDC00}, {0xDFFF, 0xDFFF},
    };
    for (const auto& c : ascii) EXPECT_EQ(towlowerW(c.unit), c.lower) << unsigned{c.unit};

    // The locale is created only to probe for availability and is freed at once; newlocale returns
    // null when the host lacks the locale.
    locale_t probe = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (!probe) GTEST_SKIP() << "no C.UTF-8 locale: only ASCII is mapped";
    freelocale(probe);
    const struct {
        char16_t unit;
        char16_t lower;
    } unicode[] = {
        {u'Ä', u'ä'}, {u'Ж', u'ж'}, {u'Ё', u'ё'}, {u'Σ', u'σ'}, {u'ä', u'ä'},
        {u'ß', u'ß'}, {u'Ÿ', u'ÿ'}, {u'Ґ', u'ґ'}, {u'€', u'€'}, {u'Ａ', u'ａ'},
    };
    // Characters with no single-unit lowercase form, such as 'ß' and '€', must come back
    // unchanged.
    for (const auto& c : unicode) EXPECT_EQ(towlowerW(c.unit), c.lower) << unsigned{c.unit};
}

TEST(CodePageTest, WideLength) {
    // A null pointer counts as length 0 rather than failing.
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u""), 0);
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    // Counting stops at the first zero unit, so the embedded zero ends the string at 1.
    EXPECT_EQ(lstrlenW(u"a\0bc"), 1);
    EXPECT_EQ(lstrlenW(u"😀"), 2);  // a surrogate pair is two units
}

}  // namespace
