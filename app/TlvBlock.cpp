#include "app/TlvBlock.h"

#include <cstdlib>
#include <string>

#include "core/CBuffer.h"

namespace zavo {

bool UnpackRecords(const BYTE* bytes, size_t length, CTLVCol& collection) {
    size_t offset = 0;
    while (offset < length) {
        if (length - offset < 4) return false;
        WORD type = CBuffer::Unpack16(bytes + offset);
        WORD dataLength = CBuffer::Unpack16(bytes + offset + 2);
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

}  // namespace zavo
