// The message history: one file per contact, "History\1_<contact>.zhf" in
// the program's folder, each a header and the messages oldest first.
//
// A message is appended in two steps: the record goes to the end of the
// file and is flushed, then the header's three counters (total size, count,
// last message number) are rewritten in place in one write and flushed. The
// counters are the commit: bytes past the counted size are a message that
// never finished, and the next append cuts them off. So after a crash at any
// point a message is either wholly in the history or not at all. A new file
// is written beside and renamed into place, so it is never seen half made.
// The header's stored strings are never rewritten.
//
// Appends and reads of one file are serialised by a lock of that file (the
// program loop appends received messages while the window thread appends
// sent ones).
#pragma once

#include <string>
#include <list>
#include <vector>

#include "core/CString.h"
#include "core/CTLV.h"

class CCLItem;

struct HistoryRecord {
    DWORD number = 0;
    DWORD time = 0;      // Unix seconds
    BYTE direction = 0;  // 0 received, 1 sent; other values as stored
    CString text;
};

struct HistoryHeader {
    BYTE version = 0;
    DWORD totalSize = 0;   // bytes of the counted records
    DWORD count = 0;
    DWORD lastNumber = 0;
    CString id;
    CString name;
    size_t size = 0;       // bytes of the header itself
};

class CHistory {
public:
    enum class Direction : BYTE { Received = 0, Sent = 1 };

    static constexpr int kDone = 0;
    static constexpr int kCannotOpen = 1;   // also: the contact's identifier cannot name a file
    static constexpr int kShortHeader = 2;
    static constexpr int kBadVersion = 3;
    static constexpr int kShortWrite = 4;

    // The longest text stored (the record's 16-bit length); longer texts are
    // cut at a character boundary.
    static constexpr size_t kMaxTextBytes = 0xFFFF;
    // The longest header string stored whole; a longer one is stored empty.
    static constexpr size_t kMaxHeaderString = 43;
    // The longest body a record may declare (its four fields at their largest).
    static constexpr size_t kMaxRecordBody = 8 + 8 + 7 + 4 + kMaxTextBytes;

    // Histories in the program's folder.
    CHistory();
    // Histories in `programFolder` (a platform path ending in '\').
    explicit CHistory(const CString& programFolder);

    // The file name for a contact identifier, made safe: letters, digits and
    // "@._-" stay, every other byte of its UTF-8 form becomes %XX, so an
    // identifier that came off the network can never name a path outside the
    // History folder. Empty for an empty or overlong identifier.
    static CString SafeFileName(const CString& contactId);
    // The full path, or empty when the identifier cannot name a file.
    CString GetFilePath(const CString& contactId) const;

    int Append(CCLItem* contact, Direction direction, DWORD time, const CString& text);
    // `name` is stored only when the file is created.
    int Append(const CString& contactId, const CString& name, Direction direction, DWORD time,
               const CString& text);

    // Every stored record as its collection (types 1 number, 2 time,
    // 3 direction bytes, 4 UTF-8 text), oldest first.
    int Read(const CString& contactId, std::list<CTLVCol>& records) const;
    int ReadRecords(const CString& contactId, std::vector<HistoryRecord>& records,
                    HistoryHeader* header = nullptr) const;

    // Reads a whole history file's bytes. Every length is checked against the
    // bytes present; reading stops at the counted size or at the first record
    // that is not whole, keeping the records before it. With `countAll` the
    // header's count is not believed (recovery of a damaged file).
    static int Parse(const BYTE* data, size_t size, HistoryHeader& header, std::vector<CTLVCol>* bodies,
                     bool countAll = false, size_t* wholeEnd = nullptr);
    static HistoryRecord ToRecord(const CTLVCol& body);

private:
    int AppendLocked(const CString& path, const CString& contactId, const CString& name, Direction direction,
                     DWORD time, const CString& text);
    int CreateLocked(const CString& path, const CString& contactId, const CString& name,
                     const std::basic_string<BYTE>& firstRecord);

    CString m_folder;
};

// The viewer shows a long history a page at a time, the newest page first.
class CHistoryPages {
public:
    CHistoryPages(size_t recordCount, size_t pageSize);
    size_t GetPageCount() const;
    // Records [first, first + count) of page `index`; page 0 holds the
    // newest records, the oldest page may be short.
    void GetPage(size_t index, size_t& first, size_t& count) const;

private:
    size_t m_count;
    size_t m_pageSize;
};
