/*
 * Each string owns a malloc'd, zero-terminated UTF-16 buffer. Every operation that yields a new
 * string builds a fresh buffer and hands it over through the private adopting constructor, so
 * strings never share a buffer. Lengths are recounted with lstrlenW on each call, not stored.
 * Conversions to and from code pages and UTF-8 go through MultiByteToWideChar and
 * WideCharToMultiByte.
 */
#include "core/CString.h"

#include <cstdlib>
#include <cstring>

namespace {

// Room for `units` units plus the terminator; the first unit is zeroed, so a new buffer already
// reads as an empty string.
WCHAR* Allocate(int units) {
    WCHAR* text = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR) * (static_cast<size_t>(units) + 1)));
    text[0] = 0;
    return text;
}

WCHAR* Duplicate(const WCHAR* text, int units) {
    WCHAR* copy = Allocate(units);
    std::memcpy(copy, text, sizeof(WCHAR) * static_cast<size_t>(units));
    copy[units] = 0;
    return copy;
}

}  // namespace

CString::CString() : m_pText(Allocate(0)) {}

CString::CString(const WCHAR* text) : m_pText(Duplicate(text ? text : u"", lstrlenW(text))) {}

CString::CString(WCHAR* adopted, int) : m_pText(adopted) {}

CString::CString(const char* data, int length, int codePage) {
    if (!data || length <= 0) {
        m_pText = Allocate(0);
        return;
    }
    // `length` units suffice, since no byte sequence decodes to more UTF-16 units than it has
    // bytes.
    m_pText = Allocate(length);
    int units = MultiByteToWideChar(static_cast<UINT>(codePage), 0, data, length, m_pText, length);
    m_pText[units] = 0;  // 0 units on failure: the empty string
}

CString::CString(const CString& other) : m_pText(Duplicate(other.m_pText, other.GetLength())) {}

CString::~CString() { std::free(m_pText); }

CString& CString::operator=(const CString& other) {
    if (this != &other) {
        WCHAR* copy = Duplicate(other.m_pText, other.GetLength());
        std::free(m_pText);
        m_pText = copy;
    }
    return *this;
}

int CString::GetLength() const { return lstrlenW(m_pText); }

CString& CString::operator+=(const CString& tail) {
    int length = GetLength(), tailLength = tail.GetLength();
    // Checked before realloc, which may move the buffer and leave tail.m_pText dangling when tail
    // is this very string.
    bool self = tail.m_pText == m_pText;  // appending a string to itself
    m_pText = static_cast<WCHAR*>(
        std::realloc(m_pText, sizeof(WCHAR) * (static_cast<size_t>(length) + tailLength + 1)));
    // Example: "ab" += itself reallocates to 5 units and copies the first 2 units to offset 2,
    // giving "abab".
    std::memcpy(m_pText + length, self ? m_pText : tail.m_pText, sizeof(WCHAR) * static_cast<size_t>(tailLength));
    m_pText[length + tailLength] = 0;
    return *this;
}

CString CString::operator+(const CString& tail) const {
    CString result(*this);
    result += tail;
    return result;
}

int CString::Compare(const CString& left, const CString& right) {
    const WCHAR* a = left.m_pText;
    const WCHAR* b = right.m_pText;
    // Example: comparing "ab" with "abc" stops at the terminator facing 'c', so the result is -1.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b ? 0 : (*a < *b ? -1 : 1);  // the zero unit sorts the shorter first
}

bool CString::operator==(const CString& other) const { return Compare(*this, other) == 0; }
bool CString::operator!=(const CString& other) const { return Compare(*this, other) != 0; }
bool CString::operator<(const CString& other) const { return Compare(*this, other) < 0; }
bool CString::operator<=(const CString& other) const { return Compare(*this, other) <= 0; }
bool CString::operator>(const CString& other) const { return Compare(*this, other) > 0; }
bool CString::operator>=(const CString& other) const { return Compare(*this, other) >= 0; }

int CString::Find(CString needle, int start) const {
    int length = GetLength(), needleLength = needle.GetLength();
    if (start < 0 || start > length) return -1;
    // Example: searching "a\b" for "\" from 0 matches at the second offset and returns 1. An empty
    // needle matches at once, since comparing zero bytes always succeeds.
    for (int at = start; at + needleLength <= length; ++at) {
        if (std::memcmp(m_pText + at, needle.m_pText, sizeof(WCHAR) * static_cast<size_t>(needleLength)) == 0)
            return at;
    }
    return -1;
}

CString CString::SubString(int start, int count) const {
    int length = GetLength();
    if (start < 0 || start > length || count <= 0) return CString();
    // Example: "hello".SubString(3, 10) clamps the count to 2 and gives "lo".
    if (count > length - start) count = length - start;
    return CString(Duplicate(m_pText + start, count), 0);
}

CString CString::Remove(WCHAR unit) const {
    WCHAR* result = Allocate(GetLength());
    int kept = 0;
    for (const WCHAR* p = m_pText; *p; ++p)
        if (*p != unit) result[kept++] = *p;
    result[kept] = 0;
    return CString(result, 0);
}

CString CString::ToLower() const {
    int length = GetLength();
    WCHAR* result = Allocate(length);
    for (int i = 0; i < length; ++i) result[i] = towlowerW(m_pText[i]);
    result[length] = 0;
    return CString(result, 0);
}

CString::operator WCHAR*() { return m_pText; }
CString::operator const WCHAR*() const { return m_pText; }

char* CString::GetMultiByteBuffer() const {
    int size = GetLength() + 1;
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    // Passing GetLength() + 1 units converts the terminator too. A text that needs more bytes than
    // that does not fit, and the result is null.
    if (WideCharToMultiByte(CP_ACP, 0, m_pText, size, buffer, size, nullptr, nullptr) == 0) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

void CString::FreeMultiByteBuffer(char* buffer) const { std::free(buffer); }

CString CString::ImportUTF8(unsigned char* data, int length) {
    const char* bytes = reinterpret_cast<const char*>(data);
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes, length, nullptr, 0);
    if (units <= 0) return CString();
    // calloc zeroes the buffer, so the extra unit terminates the text even when `length` leaves
    // out the source's zero.
    WCHAR* text = static_cast<WCHAR*>(std::calloc(static_cast<size_t>(units) + 1, sizeof(WCHAR)));
    if (MultiByteToWideChar(CP_UTF8, 0, bytes, length, text, units) == 0) {
        std::free(text);
        return CString();
    }
    // Copying out ends the string's buffer at the first zero unit; the temporary is then freed.
    CString result(text);  // up to the first zero unit
    std::free(text);
    return result;
}

int CString::EncodeUTF8(CString text, unsigned char* buffer, int size) {
    int length = text.GetLength();
    char* bytes = reinterpret_cast<char*>(buffer);
    if (!buffer) {
        if (length == 0) return 1;
        int needed = WideCharToMultiByte(CP_UTF8, 0, text.m_pText, length, nullptr, 0, nullptr, nullptr);
        // The extra byte is for the terminator, which the sizing call does not count because the
        // length passed excludes it.
        return needed + 1;
    }
    // A size of 1 or less leaves no room for a single byte and its zero;
    // it must not turn into a sizing call either.
    if (length == 0 || size <= 1) return 0;
    // At most size - 1 bytes are written, keeping one for the zero; a text that needs more makes
    // the call fail and return 0. Example: "hé" needs 3 bytes, so a size of 4 returns 3 and a size
    // of 3 returns 0.
    int written = WideCharToMultiByte(CP_UTF8, 0, text.m_pText, length, bytes, size - 1, nullptr, nullptr);
    if (written == 0) return 0;
    bytes[written] = 0;
    return written;
}
