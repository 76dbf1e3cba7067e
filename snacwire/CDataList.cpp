/*
 * Turns the UTF-16 little-endian code-list files into maps from code to text. Load reads at most 1
 * MiB of a file and passes the bytes to LoadBytes. LoadBytes drops a byte-order mark, splits the
 * text at LF, strips a trailing CR and hands each line to AddLine. AddLine splits the code from
 * the text at ";" and reads the code with LeadingCode. DataList loads all eight lists once, on its
 * first call, from the program's folder.
 */
#include "snacwire/CDataList.h"

#include <climits>
#include <mutex>
#include <string>
#include <vector>

namespace {

// _wtol's reading: blanks, a sign, then digits; values beyond a long's
// range are held at its ends.
long LeadingCode(const WCHAR* text, size_t length) {
    size_t at = 0;
    while (at < length && (text[at] == u' ' || text[at] == u'\t')) ++at;
    bool negative = false;
    // Only "-" makes the value negative; a "+" is consumed and dropped.
    if (at < length && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    // Counted in an unsigned value held just past a long's range, so
    // that no number of digits can overflow it.
    constexpr unsigned long long kLimit = static_cast<unsigned long long>(LONG_MAX) + 1;
    unsigned long long value = 0;
    for (; at < length && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + static_cast<unsigned long long>(text[at] - u'0');
        // Held at LONG_MAX + 1 so that the returns below can tell a too-large value from one in
        // range.
        if (value > kLimit) value = kLimit;
    }
    // A magnitude of LONG_MAX + 1 or more yields LONG_MIN, the one negative value whose magnitude
    // a long cannot hold.
    if (negative) return value >= kLimit ? LONG_MIN : -static_cast<long>(value);
    return value >= kLimit ? LONG_MAX : static_cast<long>(value);
}

// The largest file read: far above any real list, small enough for memory.
constexpr DWORD kMaxFileBytes = 1 << 20;

}  // namespace

void CDataList::AddLine(const WCHAR* line, size_t length) {
    // The cut comes before the split, so text past 254 characters is lost even after a short code.
    if (length > static_cast<size_t>(kMaxLine)) length = kMaxLine;
    if (length == 0) return;
    std::u16string code, text;
    bool inText = false;
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == u';') {
            inText = true;  // every ";" switches to the text and is dropped
            continue;
        }
        (inText ? text : code).push_back(line[i]);
    }
    // A line without ";" is all code, with an empty text. A code with no leading digits becomes 0,
    // and a repeated code overwrites the earlier entry.
    m_entries[LeadingCode(code.data(), code.size())] = CString(text.c_str());
}

void CDataList::LoadBytes(const BYTE* bytes, size_t size) {
    m_entries.clear();
    if (!bytes) return;
    size_t units = size / 2;  // a last odd byte is no character
    std::u16string line;
    size_t start = 0;
    // The mark is looked for only in the first unit, which is read low byte first.
    if (units > 0 && (bytes[0] | bytes[1] << 8) == 0xFEFF) start = 1;
    for (size_t i = start; i < units; ++i) {
        WCHAR unit = static_cast<WCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (unit == u'\n') {
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            AddLine(line.data(), line.size());
            line.clear();
        } else if (line.size() <= static_cast<size_t>(kMaxLine)) {
            line.push_back(unit);  // the rest of an overlong line is dropped
        }
    }
    // The last line needs no LF; an empty remainder adds nothing.
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    AddLine(line.data(), line.size());
}

bool CDataList::Load(const CString& path) {
    m_entries.clear();
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> bytes;
    BYTE block[4096];
    DWORD got = 0;
    // Stops at end of file, on a failed read, or once 1 MiB is held; the last block can overshoot,
    // and the resize below trims it.
    while (bytes.size() < kMaxFileBytes && ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), block, block + got);
    CloseHandle(file);
    if (bytes.size() > kMaxFileBytes) bytes.resize(kMaxFileBytes);
    LoadBytes(bytes.data(), bytes.size());
    // Only a failed open gives false; a read that fails later keeps what was read.
    return true;
}

CString CDataList::Lookup(long code) const {
    auto found = m_entries.find(code);
    return found == m_entries.end() ? CString() : found->second;
}

const WCHAR* CDataList::FileName(DataListKind kind) {
    switch (kind) {
    case DataListKind::Countries: return u"Snacwire\\countries.txt";
    case DataListKind::Occupations: return u"Snacwire\\occupations.txt";
    case DataListKind::Languages: return u"Snacwire\\languages.txt";
    case DataListKind::Interests: return u"Snacwire\\interests.txt";
    case DataListKind::Groups: return u"Snacwire\\groups.txt";
    case DataListKind::PastBackgrounds: return u"Snacwire\\pastbg.txt";
    case DataListKind::Genders: return u"Snacwire\\Gender.txt";
    case DataListKind::MaritalStatuses: return u"Snacwire\\MaritalStatus.txt";
    }
    return u"";
}

const CDataList& DataList(DataListKind kind) {
    static constexpr int kKinds = 8;
    static CDataList lists[kKinds];
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        WCHAR module[MAX_PATH] = {};
        DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
        CString folder(module);
        // The folder is everything up to and including the last backslash, e.g. "C:\App\prog.exe"
        // gives "C:\App\"; with no backslash it is empty.
        int slash = -1;
        for (DWORD i = 0; i < length; ++i)
            if (module[i] == u'\\') slash = static_cast<int>(i);
        folder = folder.SubString(0, slash + 1);
        // Index i is cast to the enum, so the array order follows the order of the enumerators.
        for (int i = 0; i < kKinds; ++i) lists[i].Load(folder + CString(CDataList::FileName(static_cast<DataListKind>(i))));
    });
    return lists[static_cast<int>(kind)];
}
