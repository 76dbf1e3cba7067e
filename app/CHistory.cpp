/*
 * Stores one history file per contact in the History subfolder and reads it back as TLV bodies or
 * flat HistoryRecord values. A file is a 46-byte fixed part (magic, version 1, total record bytes,
 * count, last message number), the zero-terminated id and name, then records of a 16-bit type, a
 * 32-bit body length and a packed TLV body. Append writes and flushes the record before it
 * rewrites the counters, so Parse and the next Append treat bytes past the counted total as
 * unfinished. A per-path mutex serializes access within the process; CHistoryPages pages a record
 * count from the newest end.
 */
#include "app/CHistory.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/ProgramFolder.h"
#include "app/TlvBlock.h"
#include "core/CBuffer.h"
#include "imbridge/CContactList.h"
#include "platform/Win32.h"

namespace {

using Bytes = std::basic_string<BYTE>;

constexpr size_t kFixedHeader = 46;  // up to and including the first string's length
// Offsets 4 to 41 hold the total size, 26 zero bytes, the count and the last number; AppendLocked
// commits an append by rewriting this 38-byte span in a single write.
constexpr size_t kCountersAt = 4;    // total size .. last message number: one write
constexpr size_t kCountersEnd = 42;
// An identifier longer than this cannot be one a network hands out.
constexpr int kMaxIdLength = 96;

// One lock per history file, for the life of the process.
std::mutex& FileLock(const CString& path) {
    // The table lock only guards the lookup: each mutex is heap-allocated and never erased, so the
    // returned reference stays valid after the guard is released. Keys are the exact path strings.
    static std::mutex tableLock;
    static std::map<std::u16string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> guard(tableLock);
    std::unique_ptr<std::mutex>& lock = locks[std::u16string(static_cast<const WCHAR*>(path))];
    if (!lock) lock = std::make_unique<std::mutex>();
    return *lock;
}

void Put32(Bytes& out, DWORD value) {
    BYTE bytes[4];
    CBuffer::Pack32(bytes, value);
    out.append(bytes, 4);
}

void Put16(Bytes& out, WORD value) {
    BYTE bytes[2];
    CBuffer::Pack16(bytes, value);
    out.append(bytes, 2);
}

void PutString(Bytes& out, const CString& text) {
    Bytes utf8 = zavo::ToUtf8(text, 0xFFFF);
    // An over-long string is stored as empty, not cut short; the stored length counts the
    // terminating zero, so "ab" is written as length 3 followed by 'a', 'b', 0.
    if (utf8.size() > CHistory::kMaxHeaderString) utf8.clear();
    Put16(out, WORD(utf8.size() + 1));
    out += utf8;
    out.push_back(0);
}

Bytes BuildRecord(DWORD number, DWORD time, CHistory::Direction direction, const CString& text) {
    CTLVCol body;
    body.push_back(CTLV(WORD(1), number));
    body.push_back(CTLV(WORD(2), time));
    // The direction goes in the first of the three bytes; ToRecord reads only that byte.
    BYTE kind[3] = {BYTE(direction), 0, 1};
    body.push_back(CTLV(WORD(3), WORD(3), kind));
    Bytes utf8 = zavo::ToUtf8(text, CHistory::kMaxTextBytes);
    body.push_back(CTLV(WORD(4), WORD(utf8.size()), utf8.data()));
    Bytes packed;
    zavo::PackRecords(body, packed, CHistory::kMaxRecordBody);
    Bytes record;
    // The six-byte framing: a type of 1 and the packed body's length. Parse steps over the type
    // without checking it.
    Put16(record, 1);
    Put32(record, DWORD(packed.size()));
    return record + packed;
}

bool ReadExactly(HANDLE file, BYTE* buffer, size_t count) {
    DWORD read = 0;
    // A short read counts as failure, so a truncated header is never taken for a whole one.
    return ReadFile(file, buffer, DWORD(count), &read, nullptr) && read == count;
}

bool WriteAll(HANDLE file, const BYTE* data, size_t count) {
    DWORD written = 0;
    return WriteFile(file, data, DWORD(count), &written, nullptr) && written == count;
}

// The stored string: bytes up to the first zero.
CString HeaderString(const BYTE* data, size_t length) {
    size_t used = 0;
    while (used < length && data[used]) ++used;
    return zavo::FromUtf8(data, used);
}

bool ReadWholeFile(const CString& path, Bytes& content, bool& missing) {
    missing = false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Any open failure sets missing, not only a file that does not exist, so Read reports
        // kCannotOpen for an unreadable file as well. A size of 4 GiB or more, or a failed read,
        // returns false with missing still false.
        missing = true;
        return false;
    }
    DWORD sizeHigh = 0;
    DWORD size = GetFileSize(file, &sizeHigh);
    bool ok = size != INVALID_FILE_SIZE && sizeHigh == 0;
    if (ok) {
        content.resize(size);
        DWORD read = 0;
        ok = ReadFile(file, content.data(), size, &read, nullptr);
        content.resize(read);
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

CHistory::CHistory() : m_folder(zavo::ProgramFolder()) {}

CHistory::CHistory(const CString& programFolder) : m_folder(programFolder) {}

CString CHistory::SafeFileName(const CString& contactId) {
    // An empty or over-long id gives an empty name, which GetFilePath turns into an empty path and
    // each caller into kCannotOpen.
    if (contactId.GetLength() == 0 || contactId.GetLength() > kMaxIdLength) return CString();
    Bytes utf8 = zavo::ToUtf8(contactId, 4 * kMaxIdLength);
    if (utf8.empty()) return CString();  // not representable (a lone surrogate)
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string name;
    // Every UTF-8 byte outside letters, digits and "@._-" becomes %XX in upper-case hex; for
    // example "a b" gives "a%20b".
    for (BYTE byte : utf8) {
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     byte == '@' || byte == '.' || byte == '_' || byte == '-';
        if (plain) {
            name += char16_t(byte);
        } else {
            name += u'%';
            name += char16_t(kHex[byte >> 4]);
            name += char16_t(kHex[byte & 15]);
        }
    }
    // The name always follows "1_", so "." and ".." can never stand alone as
    // a path part, and no device name ("CON", "NUL"...) can be formed.
    return CString(name.c_str());
}

CString CHistory::GetFilePath(const CString& contactId) const {
    CString safe = SafeFileName(contactId);
    if (safe.GetLength() == 0 || m_folder.GetLength() == 0) return CString();
    return m_folder + CString(u"History\\1_") + safe + CString(u".zhf");
}

int CHistory::Parse(const BYTE* data, size_t size, HistoryHeader& header, std::vector<CTLVCol>* bodies,
                    bool countAll, size_t* wholeEnd) {
    header = HistoryHeader();
    if (size < kFixedHeader) return kShortHeader;
    header.version = data[3];
    if (header.version != 1) return kBadVersion;
    header.totalSize = CBuffer::Unpack32(data + 4);
    header.count = CBuffer::Unpack32(data + 34);
    header.lastNumber = CBuffer::Unpack32(data + 38);
    size_t idLength = CBuffer::Unpack16(data + 44);
    // These two checks keep every later read inside the buffer: the id plus the two-byte name
    // length must fit after the fixed part, and the name must fit after its length.
    if (idLength + 2 > size - kFixedHeader) return kShortHeader;
    size_t nameAt = kFixedHeader + idLength;
    size_t nameLength = CBuffer::Unpack16(data + nameAt);
    if (nameLength > size - nameAt - 2) return kShortHeader;
    header.id = HeaderString(data + kFixedHeader, idLength);
    header.name = HeaderString(data + nameAt + 2, nameLength);
    header.size = nameAt + 2 + nameLength;

    // Bytes past the counted size never finished being written.
    size_t end = size;
    // For example a 200-byte buffer with a 60-byte header and a stored total of 100 gives end 160,
    // so the last 40 bytes are skipped. With countAll the whole buffer is scanned.
    if (!countAll && header.totalSize < size - header.size) end = header.size + header.totalSize;
    size_t position = header.size;
    DWORD records = 0;
    // The walk stops at the stored count, when fewer than six bytes remain, or at a body length
    // above kMaxRecordBody or past end; each of these still returns kDone with the whole records
    // read so far.
    while ((countAll || records < header.count) && end - position >= 6) {
        size_t length = CBuffer::Unpack32(data + position + 2);
        if (length > kMaxRecordBody || length > end - position - 6) break;
        if (bodies) {
            bodies->emplace_back();
            zavo::UnpackRecords(data + position + 6, length, bodies->back());
        }
        position += 6 + length;
        ++records;
    }
    if (wholeEnd) *wholeEnd = position;
    // In countAll mode the stored count is replaced by the number of whole records found;
    // AppendLocked uses this to repair its counters.
    if (countAll) header.count = records;
    return kDone;
}

HistoryRecord CHistory::ToRecord(const CTLVCol& body) {
    HistoryRecord record;
    // A field that is absent or shorter than four bytes keeps HistoryRecord's default; the text
    // takes TLV 4 at whatever length it has.
    if (const CTLV* number = body.GetTLV(1); number && number->GetDataLength() >= 4)
        record.number = CBuffer::Unpack32(number->GetData());
    if (const CTLV* time = body.GetTLV(2); time && time->GetDataLength() >= 4)
        record.time = CBuffer::Unpack32(time->GetData());
    if (const CTLV* kind = body.GetTLV(3); kind && kind->GetDataLength() >= 1) record.direction = kind->GetData()[0];
    if (const CTLV* text = body.GetTLV(4)) record.text = zavo::FromUtf8(text->GetData(), text->GetDataLength());
    return record;
}

int CHistory::Read(const CString& contactId, std::list<CTLVCol>& records) const {
    CString path = GetFilePath(contactId);
    if (path.GetLength() == 0) return kCannotOpen;
    Bytes content;
    bool missing = false;
    {
        // The lock covers only the file read; parsing runs on the private copy. A failed open
        // gives kCannotOpen, a bad size or failed read kShortHeader.
        std::lock_guard<std::mutex> guard(FileLock(path));
        if (!ReadWholeFile(path, content, missing)) return missing ? kCannotOpen : kShortHeader;
    }
    HistoryHeader header;
    std::vector<CTLVCol> bodies;
    int result = Parse(content.data(), content.size(), header, &bodies);
    // The parsed bodies are appended to records, which is not cleared first.
    for (CTLVCol& body : bodies) records.push_back(std::move(body));
    return result;
}

int CHistory::ReadRecords(const CString& contactId, std::vector<HistoryRecord>& records,
                          HistoryHeader* headerOut) const {
    CString path = GetFilePath(contactId);
    if (path.GetLength() == 0) return kCannotOpen;
    Bytes content;
    bool missing = false;
    {
        std::lock_guard<std::mutex> guard(FileLock(path));
        if (!ReadWholeFile(path, content, missing)) return missing ? kCannotOpen : kShortHeader;
    }
    HistoryHeader header;
    std::vector<CTLVCol> bodies;
    int result = Parse(content.data(), content.size(), header, &bodies);
    // records is appended to, not cleared; headerOut receives whatever Parse filled in, even when
    // Parse failed.
    records.reserve(records.size() + bodies.size());
    for (const CTLVCol& body : bodies) records.push_back(ToRecord(body));
    if (headerOut) *headerOut = header;
    return result;
}

int CHistory::Append(CCLItem* contact, Direction direction, DWORD time, const CString& text) {
    if (!contact) return kCannotOpen;
    return Append(contact->GetID(), contact->GetName(), direction, time, text);
}

int CHistory::Append(const CString& contactId, const CString& name, Direction direction, DWORD time,
                     const CString& text) {
    CString path = GetFilePath(contactId);
    if (path.GetLength() == 0) return kCannotOpen;
    // The lock is held across the whole read-modify-write, so two appends in this process cannot
    // interleave on one file.
    std::lock_guard<std::mutex> guard(FileLock(path));
    return AppendLocked(path, contactId, name, direction, time, text);
}

int CHistory::CreateLocked(const CString& path, const CString& contactId, const CString& name,
                           const Bytes& firstRecord) {
    // History is on by default, so a fresh device must get its folder.
    CString folder = m_folder + CString(u"History");
    // SHCreateDirectoryExW also creates missing parent folders; its result is not checked, and a
    // failure surfaces as kCannotOpen when the temporary file cannot be created.
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) SHCreateDirectoryExW(nullptr, folder, nullptr);

    // A new file already holds its first record: the total is that record's size, and the count
    // and last number are both 1.
    Bytes file = {'Z', 'H', 'F', 1};
    Put32(file, DWORD(firstRecord.size()));
    // Zero-fills from offset 8 to offset 34: 4 + 30 - 8 = 26 bytes.
    file.append(kCountersAt + 30 - file.size(), BYTE(0));  // offsets 8 to 33
    Put32(file, 1);                                        // count
    Put32(file, 1);                                        // last message number
    // The 16-bit value at offset 42 is written as 1; neither Parse nor AppendLocked reads it.
    Put16(file, 1);
    PutString(file, contactId);
    PutString(file, name);
    file += firstRecord;

    // The whole file is written and flushed under a temporary name and then moved into place, so
    // the real path either keeps its old content or holds a complete file.
    CString temporary = path + CString(u".tmp");
    HANDLE handle = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return kCannotOpen;
    bool ok = WriteAll(handle, file.data(), file.size()) && FlushFileBuffers(handle);
    CloseHandle(handle);
    // An empty file left by someone else is replaced; a real one never is.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) flags |= MOVEFILE_REPLACE_EXISTING;
    if (ok) ok = MoveFileExW(temporary, path, flags);
    if (!ok) {
        DeleteFileW(temporary);
        return kShortWrite;
    }
    return kDone;
}

int CHistory::AppendLocked(const CString& path, const CString& contactId, const CString& name,
                           Direction direction, DWORD time, const CString& text) {
    // Opened with no sharing, so while the append runs no other handle in any process can open the
    // file.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Only a missing file or folder leads to a new file starting at message number 1; any
        // other open failure, such as a sharing violation, is returned as kCannotOpen.
        if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) return kCannotOpen;
        return CreateLocked(path, contactId, name, BuildRecord(1, time, direction, text));
    }
    DWORD sizeHigh = 0;
    DWORD fileSize = GetFileSize(file, &sizeHigh);
    if (fileSize == INVALID_FILE_SIZE || sizeHigh != 0) {
        CloseHandle(file);
        return kCannotOpen;
    }
    // An empty file is treated as no history and rebuilt by CreateLocked, which replaces it.
    if (fileSize == 0) {
        CloseHandle(file);
        return CreateLocked(path, contactId, name, BuildRecord(1, time, direction, text));
    }

    // The header as stored: only its counters will change.
    BYTE head[kFixedHeader + 2];
    int result = kDone;
    size_t headerSize = 0;
    if (!ReadExactly(file, head, kFixedHeader)) {
        result = kShortHeader;
    } else if (head[3] != 1) {
        result = kBadVersion;
    } else {
        // The name length sits right after the id, so the file pointer is moved past the id and
        // the two bytes are read into head[46..47]; headerSize is then 46 + id length + 2 + name
        // length.
        size_t idLength = CBuffer::Unpack16(head + 44);
        if (SetFilePointer(file, LONG(kFixedHeader + idLength), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
            !ReadExactly(file, head + kFixedHeader, 2))
            result = kShortHeader;
        else
            headerSize = kFixedHeader + idLength + 2 + CBuffer::Unpack16(head + kFixedHeader);
        if (result == kDone && headerSize > fileSize) result = kShortHeader;
    }
    if (result != kDone) {
        CloseHandle(file);
        return result;
    }
    DWORD total = CBuffer::Unpack32(head + 4);
    DWORD count = CBuffer::Unpack32(head + 34);
    DWORD last = CBuffer::Unpack32(head + 38);
    // end is where the counted records stop: a 60-byte header with a total of 300 gives 360.
    size_t end = headerSize + size_t(total);

    if (end > fileSize) {
        // Counters that claim more than the file holds (a writer that updated
        // them first and then died): count the whole records really there.
        Bytes content(fileSize, 0);
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        HistoryHeader header;
        std::vector<CTLVCol> bodies;
        size_t wholeEnd = headerSize;
        if (ReadExactly(file, content.data(), fileSize) &&
            Parse(content.data(), fileSize, header, &bodies, true, &wholeEnd) == kDone) {
            count = header.count;
            // last becomes the larger of the stored value and every number found, so numbering
            // keeps rising even when the counters lag; end moves to the end of the last whole
            // record.
            for (const CTLVCol& body : bodies) last = std::max(last, ToRecord(body).number);
            end = wholeEnd;
            total = DWORD(end - headerSize);
        } else {
            CloseHandle(file);
            return kShortHeader;
        }
    }
    // Whatever lies past the counted records never finished: cut it off.
    bool ok = true;
    if (end < fileSize)
        ok = SetFilePointer(file, LONG(end), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(file);

    // The new record is numbered one past last, so numbers rise by one per append, recovery
    // included.
    Bytes record = BuildRecord(last + 1, time, direction, text);
    ok = ok && SetFilePointer(file, LONG(end), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         WriteAll(file, record.data(), record.size()) && FlushFileBuffers(file);
    if (!ok) {
        // Leave the counted records as they were.
        SetFilePointer(file, LONG(end), nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
        return kShortWrite;
    }
    // The commit: the three counters in one write.
    CBuffer::Pack32(head + 4, DWORD(total + record.size()));
    CBuffer::Pack32(head + 34, count + 1);
    CBuffer::Pack32(head + 38, last + 1);
    ok = SetFilePointer(file, LONG(kCountersAt), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         WriteAll(file, head + kCountersAt, kCountersEnd - kCountersAt) && FlushFileBuffers(file);
    CloseHandle(file);
    return ok ? kDone : kShortWrite;
}

// A page size of zero is taken as one, so the divisions below never divide by zero.
CHistoryPages::CHistoryPages(size_t recordCount, size_t pageSize)
    : m_count(recordCount), m_pageSize(pageSize ? pageSize : 1) {}

// Rounds up: 25 records in pages of 10 give 3 pages, and no records give 0.
size_t CHistoryPages::GetPageCount() const { return (m_count + m_pageSize - 1) / m_pageSize; }

void CHistoryPages::GetPage(size_t index, size_t& first, size_t& count) const {
    first = count = 0;
    if (index >= GetPageCount()) return;
    // Page 0 is the newest: with 25 records and pages of 10, page 0 covers records 15 to 24, page
    // 1 covers 5 to 14 and page 2 covers 0 to 4 with a count of 5. An index past the last page
    // leaves first and count at 0.
    size_t newestEnd = m_count - index * m_pageSize;
    count = newestEnd < m_pageSize ? newestEnd : m_pageSize;
    first = newestEnd - count;
}
