// Feeds arbitrary bytes to the code-page converters both ways. The first
// byte picks the code page and the call variant; the rest is the text.
// Every destination is allocated to the exact size promised to the
// converter, so the address sanitizer catches any write past it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/runtime/CodePage.h"

namespace {

// Traps instead of asserting, so a failed check stops the run in any build and the fuzzer records
// the input.
#define CHECK(condition)                   \
    do {                                   \
        if (!(condition)) __builtin_trap(); \
    } while (0)

// Indexed by the low two selector bits; CP_ACP is resolved with GetACP wherever the expected
// behaviour depends on the real page.
constexpr UINT kPages[] = {1251, 1252, CP_UTF8, CP_ACP};

// Written from decoded values rather than from the lead bytes' admitted
// ranges, so that it does not share its mistakes with the converter.
bool WellFormedUtf8(const uint8_t* text, size_t length) {
    // The smallest value each sequence length may carry, indexed by length: C0 80 decodes to 0,
    // below 0x80, and is rejected as overlong.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < length) {
        const uint8_t lead = text[i];
        size_t size;
        uint32_t value;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            size = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            size = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            size = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (length - i < size) return false;
        for (size_t k = 1; k < size; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            value = value << 6 | (text[i + k] & 0x3F);
        }
        // A value beyond U+10FFFF or inside the surrogate range is malformed too; F4 90 80 80
        // decodes to 0x110000 and fails.
        if (value < kLeast[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += size;
    }
    return true;
}

// Bytes that the checks expect to fail a strict decode and otherwise to decode to the code unit of
// the same value; any page other than 1251 is judged by the second set.
bool IsHole(UINT codePage, uint8_t byte) {
    if (codePage == 1251) return byte == 0x98;
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Each decode is checked at three buffer sizes: a size query, an exactly sized buffer that must be
// filled completely, and one unit less, which must fail with ERROR_INSUFFICIENT_BUFFER rather than
// write past its end. An empty result stands for failure, which must give the same
// untranslatable-text error with a one-unit buffer.
std::vector<char16_t> DecodeChecked(UINT codePage, DWORD flags, const char* text, int length) {
    const int needed = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
    if (needed == 0) {
        CHECK(GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
        auto units = std::make_unique<char16_t[]>(1);
        CHECK(MultiByteToWideChar(codePage, flags, text, length, units.get(), 1) == 0);
        CHECK(GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
        return {};
    }
    auto exact = std::make_unique<char16_t[]>(needed);
    CHECK(MultiByteToWideChar(codePage, flags, text, length, exact.get(), needed) == needed);
    if (needed > 1) {
        auto shorter = std::make_unique<char16_t[]>(needed - 1);
        CHECK(MultiByteToWideChar(codePage, flags, text, length, shorter.get(), needed - 1) == 0);
        CHECK(GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    }
    return std::vector<char16_t>(exact.get(), exact.get() + needed);
}

// Applies the same three-size check to encoding; here the size query must succeed.
std::vector<uint8_t> EncodeChecked(UINT codePage, const char16_t* units, int count, BOOL* used) {
    const int needed = WideCharToMultiByte(codePage, 0, units, count, nullptr, 0, nullptr, used);
    CHECK(needed > 0);
    auto exact = std::make_unique<char[]>(needed);
    CHECK(WideCharToMultiByte(codePage, 0, units, count, exact.get(), needed, nullptr, used) ==
          needed);
    if (needed > 1) {
        auto shorter = std::make_unique<char[]>(needed - 1);
        CHECK(WideCharToMultiByte(codePage, 0, units, count, shorter.get(), needed - 1, nullptr,
                                  used) == 0);
        CHECK(GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(exact.get());
    return std::vector<uint8_t>(bytes, bytes + needed);
}

// Selector bits 0-1 pick the page, bit 2 asks for MB_ERR_INVALID_CHARS, and bit 3 adds the
// null-terminated comparison at the end.
void CheckDecode(uint8_t selector, const uint8_t* data, size_t size) {
    const UINT codePage = kPages[selector & 3];
    const UINT actual = codePage == CP_ACP ? GetACP() : codePage;
    const DWORD flags = selector & 4 ? MB_ERR_INVALID_CHARS : 0;
    const auto* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    // A zero length is an invalid parameter rather than an empty result.
    if (length == 0) {
        CHECK(MultiByteToWideChar(codePage, flags, text, 0, nullptr, 0) == 0);
        CHECK(GetLastError() == ERROR_INVALID_PARAMETER);
        return;
    }

    const std::vector<char16_t> units = DecodeChecked(codePage, flags, text, length);
    if (actual == CP_UTF8) {
        // For UTF-8 the decode fails exactly when the bytes are malformed, with or without the
        // strict flag, and a success must re-encode to the same bytes; each unit takes at least
        // one byte, hence the size bound.
        CHECK(units.empty() != WellFormedUtf8(data, size));
        if (units.empty()) return;
        CHECK(units.size() <= size);
        CHECK(EncodeChecked(codePage, units.data(), static_cast<int>(units.size()), nullptr) ==
              std::vector<uint8_t>(data, data + size));
    } else {
        bool holes = false;
        for (size_t i = 0; i < size; ++i) holes |= IsHole(actual, data[i]);
        // A single-byte page fails only under the strict flag with a hole present; otherwise it
        // gives one unit per byte, keeps ASCII and hole bytes as their own values, and re-encodes
        // exactly.
        CHECK(units.empty() == (holes && flags != 0));
        if (units.empty()) return;
        CHECK(units.size() == size);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] < 0x80) CHECK(units[i] == data[i]);
            if (IsHole(actual, data[i])) CHECK(units[i] == data[i]);
        }
        // Starts as TRUE so that the check below proves the converter reported no default
        // character.
        BOOL used = TRUE;
        CHECK(EncodeChecked(codePage, units.data(), static_cast<int>(units.size()), &used) ==
              std::vector<uint8_t>(data, data + size));
        CHECK(used == FALSE);
    }

    // The same text up to its first zero byte, as a -1 call sees it, must
    // give what an explicit count over text and terminator gives.
    if (selector & 8) {
        std::vector<char> terminated(text, text + size);
        terminated.push_back('\0');
        // Counts up to the first zero plus the terminator: for the bytes a, zero, b it is 2.
        const int through = static_cast<int>(std::strlen(terminated.data())) + 1;
        CHECK(DecodeChecked(codePage, flags, terminated.data(), -1) ==
              DecodeChecked(codePage, flags, terminated.data(), through));
    }
}

// Reads the whole input, selector byte included, as native-order UTF-16 units; an odd last byte is
// dropped, so 5 bytes give 2 units.
void CheckEncode(const uint8_t* data, size_t size) {
    const int count = static_cast<int>(size / 2);
    std::vector<char16_t> units(count);
    if (count > 0) std::memcpy(units.data(), data, count * sizeof(char16_t));

    for (UINT codePage : kPages) {
        const UINT actual = codePage == CP_ACP ? GetACP() : codePage;
        if (count == 0) {
            CHECK(WideCharToMultiByte(codePage, 0, units.data(), 0, nullptr, 0, nullptr, nullptr) ==
                  0);
            CHECK(GetLastError() == ERROR_INVALID_PARAMETER);
            continue;
        }
        if (actual == CP_UTF8) {
            // What comes back is the input with every unpaired surrogate
            // replaced by U+FFFD.
            std::vector<char16_t> expected = units;
            // A high surrogate followed by a low one forms a pair and both are skipped; any other
            // surrogate is expected back as U+FFFD.
            for (int i = 0; i < count; ++i) {
                const char16_t unit = units[i];
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                    units[i + 1] <= 0xDFFF) {
                    ++i;
                } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                    expected[i] = 0xFFFD;
                }
            }
            const std::vector<uint8_t> bytes =
                EncodeChecked(codePage, units.data(), count, nullptr);
            CHECK(WellFormedUtf8(bytes.data(), bytes.size()));
            CHECK(DecodeChecked(codePage, MB_ERR_INVALID_CHARS,
                                reinterpret_cast<const char*>(bytes.data()),
                                static_cast<int>(bytes.size())) == expected);
        } else {
            // An out-of-range start value shows whether the converter stored a proper BOOL.
            BOOL used = 7;
            const std::vector<uint8_t> bytes = EncodeChecked(codePage, units.data(), count, &used);
            CHECK(used == TRUE || used == FALSE);
            // One byte per unit is required, surrogate halves included, and a non-strict decode of
            // those bytes is then compared unit by unit.
            CHECK(bytes.size() == size_t(count));
            const std::vector<char16_t> back = DecodeChecked(
                codePage, 0, reinterpret_cast<const char*>(bytes.data()), count);
            bool replaced = false;
            for (int i = 0; i < count; ++i) {
                if (back[i] == units[i]) continue;
                CHECK(bytes[i] == '?');
                replaced = true;
            }
            // A lacked unit is never '?' itself, so a changed unit and the
            // default being used go together.
            CHECK(replaced == (used == TRUE));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte is the selector, so an empty input has nothing to test.
    if (size == 0) return 0;
    CheckDecode(data[0], data + 1, size - 1);
    CheckEncode(data, size);
    return 0;
}
