/*
 * Implements the reader's checked reads. Each read goes through Take, which advances the position
 * only when enough bytes remain and otherwise fails the reader for good, so every later read
 * returns 0 or null.
 */
#include "snacwire/ByteReader.h"

bool ByteReader::Take(size_t count) {
    // The comparison is count > m_size - m_position, so a huge count cannot wrap around. With size
    // 10 and position 8, a count of 3 fails.
    if (!m_ok || count > m_size - m_position) {
        m_ok = false;
        return false;
    }
    m_position += count;
    return true;
}

BYTE ByteReader::Read8() { return Take(1) ? m_data[m_position - 1] : 0; }

WORD ByteReader::Read16() {
    if (!Take(2)) return 0;
    const BYTE* p = m_data + m_position - 2;
    return static_cast<WORD>(p[0] << 8 | p[1]);
}

DWORD ByteReader::Read32() {
    if (!Take(4)) return 0;
    const BYTE* p = m_data + m_position - 4;
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]);
}

WORD ByteReader::Read16LE() {
    if (!Take(2)) return 0;
    const BYTE* p = m_data + m_position - 2;
    return static_cast<WORD>(p[1] << 8 | p[0]);
}

DWORD ByteReader::Read32LE() {
    if (!Take(4)) return 0;
    const BYTE* p = m_data + m_position - 4;
    return DWORD(p[3]) << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | DWORD(p[0]);
}

const BYTE* ByteReader::ReadBytes(size_t count) { return Take(count) ? m_data + m_position - count : nullptr; }
