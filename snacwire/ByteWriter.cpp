/*
 * Implements the checked writes. Each Put reserves bytes through Room, which fails the writer for
 * good when the buffer is too short. The length helpers write a zero placeholder first and patch
 * it once the body is written. After any failure, every later write and patch does nothing.
 */
#include "snacwire/ByteWriter.h"

#include <cstring>

BYTE* ByteWriter::Room(size_t count) {
    // This uses the same wrap-free comparison as the reader: with capacity 8 and size 6, a count
    // of 4 fails.
    if (!m_ok || count > m_capacity - m_size) {
        m_ok = false;
        return nullptr;
    }
    BYTE* at = m_out + m_size;
    m_size += count;
    return at;
}

void ByteWriter::Put8(BYTE value) {
    if (BYTE* p = Room(1)) p[0] = value;
}

void ByteWriter::Put16(WORD value) {
    if (BYTE* p = Room(2)) {
        p[0] = static_cast<BYTE>(value >> 8);
        p[1] = static_cast<BYTE>(value);
    }
}

void ByteWriter::Put32(DWORD value) {
    if (BYTE* p = Room(4)) {
        p[0] = static_cast<BYTE>(value >> 24);
        p[1] = static_cast<BYTE>(value >> 16);
        p[2] = static_cast<BYTE>(value >> 8);
        p[3] = static_cast<BYTE>(value);
    }
}

void ByteWriter::Put16LE(WORD value) {
    if (BYTE* p = Room(2)) {
        p[0] = static_cast<BYTE>(value);
        p[1] = static_cast<BYTE>(value >> 8);
    }
}

void ByteWriter::Put32LE(DWORD value) {
    if (BYTE* p = Room(4)) {
        p[0] = static_cast<BYTE>(value);
        p[1] = static_cast<BYTE>(value >> 8);
        p[2] = static_cast<BYTE>(value >> 16);
        p[3] = static_cast<BYTE>(value >> 24);
    }
}

void ByteWriter::PutBytes(const void* bytes, size_t count) {
    // A zero count returns early, so a null pointer with count 0 never reaches memcpy.
    if (count == 0) return;
    if (BYTE* p = Room(count)) std::memcpy(p, bytes, count);
}

void ByteWriter::PutZeros(size_t count) {
    if (BYTE* p = Room(count)) std::memset(p, 0, count);
}

size_t ByteWriter::BeginTLV(WORD type) {
    Put16(type);
    return BeginLength16();
}

void ByteWriter::EndTLV(size_t start) { EndLength16(start); }

size_t ByteWriter::BeginLength16() {
    size_t start = m_size;
    Put16(0);
    return start;
}

size_t ByteWriter::BeginLength16LE() {
    size_t start = m_size;
    Put16LE(0);
    return start;
}

void ByteWriter::EndLength16(size_t start) {
    // The 2 subtracted is the length field itself, since start is where the field begins. A field
    // at 10 with size now 17 gives a length of 5.
    size_t length = m_size - start - 2;
    // A body over 65535 bytes fails the writer. Patch16 then writes nothing, because it checks
    // m_ok.
    if (length > 0xFFFF) m_ok = false;
    Patch16(start, static_cast<WORD>(length));
}

void ByteWriter::EndLength16LE(size_t start) {
    size_t length = m_size - start - 2;
    if (length > 0xFFFF) m_ok = false;
    if (!m_ok) return;
    m_out[start] = static_cast<BYTE>(length);
    m_out[start + 1] = static_cast<BYTE>(length >> 8);
}

void ByteWriter::Patch16(size_t offset, WORD value) {
    // offset + 2 > m_size refuses offsets not yet written, so a patch can only overwrite bytes
    // already there.
    if (!m_ok || offset + 2 > m_size) {
        m_ok = false;
        return;
    }
    m_out[offset] = static_cast<BYTE>(value >> 8);
    m_out[offset + 1] = static_cast<BYTE>(value);
}
