// Strict reading of serialized TLV collections from our own files.
#pragma once

#include <string>

#include "core/CString.h"
#include "core/CTLV.h"

namespace zavo {

// Appends every record of `length` serialized big-endian bytes to
// `collection`, empty records included (CTLVCol::Unpack drops an empty last
// record, which would lose an option written by a newer build). Returns true
// when the bytes were exactly a run of whole records; on a truncated record
// the whole records before it are kept and false is returned.
bool UnpackRecords(const BYTE* bytes, size_t length, CTLVCol& collection);

// The serialized collection (big-endian); false when it cannot be
// represented (more bytes than `limit`).
bool PackRecords(const CTLVCol& collection, std::basic_string<BYTE>& out, size_t limit = 0xFFFF);

// UTF-8 as our files store text. FromUtf8 gives the empty string for
// malformed bytes; ToUtf8 cuts at `limit` bytes, never inside a character.
CString FromUtf8(const BYTE* data, size_t length);
std::basic_string<BYTE> ToUtf8(const CString& text, size_t limit = 0xFFFF);

}  // namespace zavo
