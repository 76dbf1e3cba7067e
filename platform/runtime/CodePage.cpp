#include "platform/runtime/CodePage.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Every conversion runs twice over the input: a first pass validates and
// counts, a second one writes into a destination already known to be big
// enough. So a failing call never touches the destination, and the error
// reported does not depend on the destination size (bad input wins over a
// small buffer), which keeps sizing calls and real calls consistent.

namespace {

// Bytes 0x80..0xFF of a single-byte page; 0x00..0x7F are ASCII in every
// page handled here.
using HighHalf = std::array<char16_t, 128>;

// Bytes a page leaves undefined ("holes") decode to the C1 control of the
// same value, as the platform's converter does, so that any byte string
// survives a round trip; the hole masks below let MB_ERR_INVALID_CHARS
// reject them. Bit n stands for byte 0x80 + n: all holes lie in 0x80..0x9F.
constexpr uint32_t HoleBit(unsigned byte) { return uint32_t{1} << (byte - 0x80); }

constexpr HighHalf kCp1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};
constexpr uint32_t kCp1252Holes =
    HoleBit(0x81) | HoleBit(0x8D) | HoleBit(0x8F) | HoleBit(0x90) | HoleBit(0x9D);

constexpr HighHalf kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};
constexpr uint32_t kCp1251Holes = HoleBit(0x98);

constexpr bool HolesAreC1(const HighHalf& high, uint32_t holes) {
    for (unsigned i = 0; i < 32; ++i)
        if ((holes >> i & 1) && unsigned{high[i]} != 0x80 + i) return false;
    return true;
}
static_assert(HolesAreC1(kCp1252, kCp1252Holes));
static_assert(HolesAreC1(kCp1251, kCp1251Holes));

// Unit -> byte lookup in two steps: the unit's high byte picks a 256-entry
// block, the low byte the entry. Only a handful of blocks hold characters
// of a page (Latin-1, Latin Extended, Cyrillic, punctuation, letterlike
// symbols), so the table stays small while a lookup costs two loads.
// Entry 0 means "not in the page": no unit past ASCII maps to byte 0.
class ReverseTable {
public:
    static constexpr unsigned kMaxBlocks = 8;  // block 0 is the empty one

    constexpr explicit ReverseTable(const HighHalf& high) {
        unsigned used = 1;
        for (unsigned i = 0; i < high.size(); ++i) {
            unsigned unit = high[i];
            uint8_t& block = blockOf_[unit >> 8];
            if (block == 0) {
                // A throw in a constant expression stops the build: more
                // blocks are needed for the page.
                if (used == kMaxBlocks) throw "ReverseTable::kMaxBlocks is too small";
                block = static_cast<uint8_t>(used++);
            }
            blocks_[block][unit & 0xFF] = static_cast<uint8_t>(0x80 + i);
        }
    }

    // The byte of a unit at or above 0x80, or 0 if the page lacks it.
    constexpr uint8_t Find(char16_t unit) const {
        return blocks_[blockOf_[unit >> 8]][unit & 0xFF];
    }

private:
    std::array<uint8_t, 256> blockOf_{};
    std::array<std::array<uint8_t, 256>, kMaxBlocks> blocks_{};
};

// A table that maps two bytes to one unit would lose one of them on the
// way back; checking it here keeps typing slips in the tables from going
// unnoticed.
constexpr bool RoundTrips(const HighHalf& high) {
    ReverseTable reverse(high);
    for (unsigned i = 0; i < high.size(); ++i)
        if (high[i] < 0x80 || unsigned{reverse.Find(high[i])} != 0x80 + i) return false;
    return true;
}
static_assert(RoundTrips(kCp1252));
static_assert(RoundTrips(kCp1251));

struct SingleBytePage {
    const HighHalf& high;
    uint32_t holes;
    ReverseTable reverse;
};

constexpr SingleBytePage kPage1252{kCp1252, kCp1252Holes, ReverseTable(kCp1252)};
constexpr SingleBytePage kPage1251{kCp1251, kCp1251Holes, ReverseTable(kCp1251)};

// The page of a code page number; UTF-8 is the null page.
bool ResolvePage(UINT codePage, const SingleBytePage** page) {
    if (codePage == CP_ACP) codePage = GetACP();
    switch (codePage) {
    case 1252: *page = &kPage1252; return true;
    case 1251: *page = &kPage1251; return true;
    case CP_UTF8: *page = nullptr; return true;
    default: return false;
    }
}

bool IsHole(const SingleBytePage& page, uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 && (page.holes >> (byte - 0x80) & 1);
}

bool IsSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr int64_t kMalformed = -1;

// Decodes well-formed UTF-8 (RFC 3629) into `out` when it is given.
// Returns the number of units, or kMalformed. Each lead byte admits its own
// range for the first continuation byte; that one check rules out overlong
// forms (C0, C1, E0 80..9F, F0 80..8F), encoded surrogates (ED A0..BF) and
// values past U+10FFFF (F4 90.., F5..FF).
int64_t DecodeUtf8(const uint8_t* in, size_t length, char16_t* out) {
    int64_t count = 0;
    size_t i = 0;
    while (i < length) {
        uint32_t lead = in[i];
        if (lead < 0x80) {
            if (out) out[count] = static_cast<char16_t>(lead);
            ++count;
            ++i;
            continue;
        }
        size_t trail;
        uint32_t value;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            value = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            value = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return kMalformed;
        }
        if (length - i - 1 < trail) return kMalformed;
        if (in[i + 1] < low || in[i + 1] > high) return kMalformed;
        for (size_t k = 1; k <= trail; ++k) {
            uint8_t next = in[i + k];
            if ((next & 0xC0) != 0x80) return kMalformed;
            value = value << 6 | (next & 0x3F);
        }
        i += trail + 1;
        if (value >= 0x10000) {
            if (out) {
                value -= 0x10000;
                out[count] = static_cast<char16_t>(0xD800 + (value >> 10));
                out[count + 1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
            }
            count += 2;
        } else {
            if (out) out[count] = static_cast<char16_t>(value);
            ++count;
        }
    }
    return count;
}

// Encodes UTF-16 into UTF-8 when `out` is given; returns the byte count.
// A surrogate without its partner has no character to stand for, so it
// becomes U+FFFD rather than an encoded surrogate no decoder would accept.
int64_t EncodeUtf8(const char16_t* in, size_t length, uint8_t* out) {
    int64_t count = 0;
    auto put = [&](uint32_t byte) {
        if (out) out[count] = static_cast<uint8_t>(byte);
        ++count;
    };
    for (size_t i = 0; i < length; ++i) {
        uint32_t value = in[i];
        if (IsHighSurrogate(value) && i + 1 < length && IsLowSurrogate(in[i + 1])) {
            value = 0x10000 + ((value - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (IsSurrogate(value)) {
            value = 0xFFFD;
        }
        if (value < 0x80) {
            put(value);
        } else if (value < 0x800) {
            put(0xC0 | value >> 6);
            put(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            put(0xE0 | value >> 12);
            put(0x80 | (value >> 6 & 0x3F));
            put(0x80 | (value & 0x3F));
        } else {
            put(0xF0 | value >> 18);
            put(0x80 | (value >> 12 & 0x3F));
            put(0x80 | (value >> 6 & 0x3F));
            put(0x80 | (value & 0x3F));
        }
    }
    return count;
}

size_t WideLength(LPCWSTR text) {
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Checks a counted result against the caller's destination size. Returns
// true when the conversion should go on to write.
bool Fits(int64_t needed, int capacity, int* result) {
    if (needed > INT_MAX) {
        // No int-sized buffer can hold it, and the count cannot be returned.
        *result = Fail(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    if (capacity == 0) {
        *result = static_cast<int>(needed);
        return false;
    }
    if (needed > capacity) {
        *result = Fail(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    *result = static_cast<int>(needed);
    return true;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR units,
                        int unitCount) {
    const SingleBytePage* page;
    if (!ResolvePage(codePage, &page) || !bytes || byteCount == 0 || byteCount < -1 ||
        unitCount < 0 || (!units && unitCount != 0))
        return Fail(ERROR_INVALID_PARAMETER);

    const auto* in = reinterpret_cast<const uint8_t*>(bytes);
    size_t length = byteCount == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(byteCount);
    int result;

    if (!page) {
        int64_t needed = DecodeUtf8(in, length, nullptr);
        if (needed == kMalformed) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        if (Fits(needed, unitCount, &result)) DecodeUtf8(in, length, units);
        return result;
    }

    if (flags & MB_ERR_INVALID_CHARS) {
        for (size_t i = 0; i < length; ++i)
            if (IsHole(*page, in[i])) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (Fits(static_cast<int64_t>(length), unitCount, &result)) {
        for (size_t i = 0; i < length; ++i)
            units[i] = in[i] < 0x80 ? char16_t{in[i]} : page->high[in[i] - 0x80];
    }
    return result;
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR units, int unitCount, LPSTR bytes,
                        int byteCount, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    const SingleBytePage* page;
    if (!ResolvePage(codePage, &page) || !units || unitCount == 0 || unitCount < -1 ||
        byteCount < 0 || (!bytes && byteCount != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    // UTF-8 reaches every character, so a default character has no use
    // there; the platform rejects the arguments rather than ignoring them.
    if (!page && (defaultChar || usedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);

    size_t length = unitCount == -1 ? WideLength(units) + 1 : static_cast<size_t>(unitCount);
    auto* out = reinterpret_cast<uint8_t*>(bytes);
    int result;

    if (!page) {
        if (Fits(EncodeUtf8(units, length, nullptr), byteCount, &result))
            EncodeUtf8(units, length, out);
        return result;
    }

    // Each unit becomes exactly one byte, lacked ones included; a surrogate
    // pair thus becomes two default characters. A sizing call still tells
    // whether the default would be used.
    BOOL used = FALSE;
    for (size_t i = 0; i < length && !used; ++i)
        used = units[i] >= 0x80 && page->reverse.Find(units[i]) == 0;
    if (Fits(static_cast<int64_t>(length), byteCount, &result)) {
        const uint8_t fallback =
            defaultChar ? static_cast<uint8_t>(defaultChar[0]) : uint8_t{'?'};
        for (size_t i = 0; i < length; ++i) {
            char16_t unit = units[i];
            uint8_t byte = unit < 0x80 ? static_cast<uint8_t>(unit) : page->reverse.Find(unit);
            out[i] = unit >= 0x80 && byte == 0 ? fallback : byte;
        }
    }
    if (result != 0 && usedDefaultChar) *usedDefaultChar = used;
    return result;
}

UINT AnsiCodePageForLocale(const char* locale) {
    // The languages written in Cyrillic whose devices use code page 1251.
    static const char* const kCyrillic[] = {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tg", "mn"};
    if (!locale) return 1252;
    size_t language = std::strcspn(locale, "_.@");
    for (const char* code : kCyrillic)
        if (language == std::strlen(code) && std::strncmp(locale, code, language) == 0) return 1251;
    return 1252;
}

UINT GetACP() {
    // Read once: the device's code page does not change while it runs, and
    // getenv must not race with a later setenv elsewhere.
    static const UINT acp = [] {
        const char* value = std::getenv("ZAVO_CODEPAGE");
        if (value) {
            if (std::strcmp(value, "1251") == 0) return UINT{1251};
            if (std::strcmp(value, "65001") == 0) return UINT{CP_UTF8};
            return UINT{1252};
        }
        // As the device takes it from its regional settings: the user's
        // locale, in the usual order of precedence.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* locale = std::getenv(name);
            if (locale && *locale) return AnsiCodePageForLocale(locale);
        }
        return UINT{1252};
    }();
    return acp;
}

WCHAR towlowerW(WCHAR unit) {
    // A surrogate is half a character; lower-casing it alone means nothing.
    if (IsSurrogate(unit)) return unit;
    // The process's own locale may be anything (or "C", which maps ASCII
    // only), so the Unicode tables come from a locale of our own, kept for
    // the life of the process.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (!unicode) return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + 0x20) : unit;
    wint_t lower = towlower_l(static_cast<wint_t>(unit), unicode);
    if (lower > 0xFFFF || IsSurrogate(lower)) return unit;
    return static_cast<WCHAR>(lower);
}

int lstrlenW(LPCWSTR text) {
    if (!text) return 0;
    size_t length = WideLength(text);
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}
