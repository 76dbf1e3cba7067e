/*
 * Reads and writes big-endian type-length-value records, each a 2-byte type, a 2-byte data length
 * and the data. Also converts text to and from UTF-8 within a byte limit.
 */
#include "app/TlvBlock.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/CBuffer.h"

namespace zavo {

bool UnpackRecords(const BYTE* bytes, size_t length, CTLVCol& collection) {
    size_t offset = 0;
    while (offset < length) {
        // Fewer than 4 bytes left cannot hold a record head, so 2 stray bytes after the last
        // record fail the read.
        if (length - offset < 4) return false;
        WORD type = CBuffer::Unpack16(bytes + offset);
        WORD dataLength = CBuffer::Unpack16(bytes + offset + 2);
        // Compared by subtraction, so a large length near the end cannot overflow an offset sum;
        // the 4-byte head is already known to fit.
        if (length - offset - 4 < dataLength) return false;
        collection.push_back(CTLV(type, dataLength, bytes + offset + 4));
        offset += 4 + size_t(dataLength);
    }
    return true;
}

bool PackRecords(const CTLVCol& collection, std::basic_string<BYTE>& out, size_t limit) {
    out.clear();
    size_t size = 0;
    for (const CTLV& record : collection) size += 4 + size_t(record.GetDataLength());
    // Sizes are summed before anything is written, so a collection that is too large leaves `out`
    // empty rather than half filled.
    if (size > limit) return false;
    out.reserve(size);
    for (const CTLV& record : collection) {
        BYTE head[4];
        CBuffer::Pack16(head, record.GetType());
        CBuffer::Pack16(head + 2, record.GetDataLength());
        out.append(head, 4);
        if (record.GetDataLength()) out.append(record.GetData(), record.GetDataLength());
    }
    return true;
}

CString FromUtf8(const BYTE* data, size_t length) {
    // Lengths beyond int range give the empty string, since the import takes an int.
    if (length == 0 || length > 0x7FFFFFFF) return CString();
    return CString::ImportUTF8(const_cast<BYTE*>(data), int(length));
}

std::basic_string<BYTE> ToUtf8(const CString& text, size_t limit) {
    int size = CString::EncodeUTF8(text, nullptr, 0);
    if (size <= 1) return {};
    std::vector<BYTE> buffer(static_cast<size_t>(size));
    int written = CString::EncodeUTF8(text, buffer.data(), size);
    size_t length = written > 0 ? size_t(written) : 0;
    if (length > limit) {
        length = limit;
        // Back up to the first byte of the character that would be cut.
        while (length > 0 && (buffer[length] & 0xC0) == 0x80) --length;
    }
    return std::basic_string<BYTE>(buffer.data(), length);
}

}  // namespace zavo
