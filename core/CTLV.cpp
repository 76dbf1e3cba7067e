/*
 * Each record keeps a 16-bit type, a 16-bit length and its own malloc'd copy of the data; copying
 * a record copies the data. The collection serialises each record as a 4-byte header (type, then
 * length) followed by the data. Headers are big-endian unless little-endian is asked for. Unpack
 * parses that layout back into records and appends them.
 */
#include "core/CTLV.h"

#include <cstdlib>
#include <cstring>

#include "core/CBuffer.h"

namespace {

BYTE* CopyBytes(const BYTE* bytes, WORD length) {
    // Zero length or no source gives a null pointer, so an empty record holds no storage.
    if (length == 0 || !bytes) return nullptr;
    BYTE* copy = static_cast<BYTE*>(std::malloc(length));
    std::memcpy(copy, bytes, length);
    return copy;
}

}  // namespace

CTLV::CTLV() : m_nType(0xFFFF), m_nLength(0), m_pData(nullptr) {}

CTLV::CTLV(WORD type, BYTE value) : CTLV(type, 1, &value) {}

// Example: the value 0x0102 is stored as the bytes 01 02, high byte first.
CTLV::CTLV(WORD type, WORD value) : CTLV() {
    BYTE bytes[2];
    CBuffer::Pack16(bytes, value);
    Load(type, 2, bytes);
}

CTLV::CTLV(WORD type, DWORD value) : CTLV() {
    BYTE bytes[4];
    CBuffer::Pack32(bytes, value);
    Load(type, 4, bytes);
}

CTLV::CTLV(WORD type, WORD length, const BYTE* bytes)
    : m_nType(type), m_nLength(bytes ? length : 0), m_pData(CopyBytes(bytes, length)) {}

// The header is read big-endian; the caller must supply 4 + length readable bytes.
CTLV::CTLV(const BYTE* raw) : CTLV(CBuffer::Unpack16(raw), CBuffer::Unpack16(raw + 2), raw + 4) {}

CTLV::CTLV(const CTLV& other)
    : m_nType(other.m_nType), m_nLength(other.m_nLength), m_pData(CopyBytes(other.m_pData, other.m_nLength)) {}

CTLV& CTLV::operator=(const CTLV& other) {
    if (this != &other) Load(other.m_nType, other.m_nLength, other.m_pData);
    return *this;
}

CTLV::~CTLV() { std::free(m_pData); }

void CTLV::Load(WORD type, WORD length, const BYTE* bytes) {
    BYTE* copy = CopyBytes(bytes, length);  // before the release: `bytes` may be our own data
    std::free(m_pData);
    m_nType = type;
    m_nLength = bytes ? length : 0;
    m_pData = copy;
}

const CTLV* CTLVCol::GetTLV(WORD type) const {
    // Only the first record of a type is found; later records of the same type are never returned.
    for (const CTLV& record : *this)
        if (record.GetType() == type) return &record;
    return nullptr;
}

int CTLVCol::GetDataLength() const {
    int size = 0;
    // Example: records with 2 and 0 data bytes give 6 + 4 = 10.
    for (const CTLV& record : *this) size += 4 + record.GetDataLength();
    return size;
}

BYTE* CTLVCol::GetBuffer(int littleEndian) const {
    int size = GetDataLength();
    // Only the headers follow `littleEndian`; the data is copied as stored.
    BYTE* buffer = static_cast<BYTE*>(std::malloc(size ? static_cast<size_t>(size) : 1));
    BYTE* out = buffer;
    for (const CTLV& record : *this) {
        if (littleEndian) {
            CBuffer::Pack16LE(out, record.GetType());
            CBuffer::Pack16LE(out + 2, record.GetDataLength());
        } else {
            CBuffer::Pack16(out, record.GetType());
            CBuffer::Pack16(out + 2, record.GetDataLength());
        }
        CBuffer::PackBuffer(out + 4, record.GetData(), record.GetDataLength());
        out += 4 + record.GetDataLength();
    }
    return buffer;
}

int CTLVCol::Unpack(const BYTE* bytes, int length) {
    // The result is the serialised size of the whole collection, including any records it held
    // before this call.
    if (!bytes || length <= 4) return GetDataLength();
    int offset = 0;
    for (;;) {
        // Here at least 5 bytes remain at `offset`, so the header is readable.
        WORD type = CBuffer::Unpack16(bytes + offset);
        WORD dataLength = CBuffer::Unpack16(bytes + offset + 2);
        int end = offset + 4 + dataLength;
        if (end <= length) push_back(CTLV(type, dataLength, bytes + offset + 4));
        // Parsing goes on only while at least 5 bytes remain past this record. Example: with a
        // length of 12 and a first record of 2 data bytes, end is 6 and 10 < 12, so parsing
        // resumes at 6.
        if (end + 4 >= length) break;
        offset = end;
    }
    return GetDataLength();
}
