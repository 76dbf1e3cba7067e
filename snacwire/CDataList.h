// The engine's code lists: numbers the server keeps (country, language,
// occupation ...) and the texts shown for them, read from the files
// "Snacwire\<name>.txt" of the program folder.
//
// File format: UTF-16 little-endian, one entry per line, lines ending in
// CR LF (a bare LF is taken too, and the last line need not end); each line
// is the decimal code, ";" and the text. Every ";" switches from code to
// text and is dropped; the code is read like _wtol (leading digits, nothing
// numeric gives 0). A later line with the same code replaces the earlier
// text. Lines longer than 254 characters are cut there; a byte-order mark
// and a last odd byte are ignored.
#pragma once

#include <map>

#include "core/CString.h"

enum class DataListKind { Countries, Occupations, Languages, Interests, Groups, PastBackgrounds, Genders, MaritalStatuses };

class CDataList {
public:
    static constexpr int kMaxLine = 254;

    // Reads the file at `path` (platform form); a missing or unreadable
    // file gives an empty list. The file is never created.
    bool Load(const CString& path);
    // Reads the file's bytes.
    void LoadBytes(const BYTE* bytes, size_t size);

    // The text of `code`, or the empty string.
    CString Lookup(long code) const;
    // Every entry in code order (to fill drop-down lists).
    const std::map<long, CString>& Entries() const { return m_entries; }

    // The file name of a list, relative to the program folder.
    static const WCHAR* FileName(DataListKind kind);

private:
    void AddLine(const WCHAR* line, size_t length);
    std::map<long, CString> m_entries;
};

// The lists of the program folder, each read on first use and kept for the
// life of the library; any thread.
const CDataList& DataList(DataListKind kind);
