/*
 * Holds one malloc'd block with a write position and a read position inside it, plus static
 * helpers that pack and unpack integers at any pointer. Data goes in at the write position and
 * comes out at the read position. ShiftReadedData then slides the unread bytes back to the start,
 * so free space reappears at the end. Copies duplicate the whole block and keep both positions at
 * the same offsets.
 */
#include "core/CBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

CBuffer::CBuffer() : m_pData(nullptr), m_pPosWrite(nullptr), m_pPosRead(nullptr), m_nMaxSize(0) {}

// A zero size takes no storage: both positions are null and the data size is 0.
CBuffer::CBuffer(DWORD size)
    : m_pData(size ? static_cast<char*>(std::malloc(size)) : nullptr),
      m_pPosWrite(m_pData),
      m_pPosRead(m_pData),
      m_nMaxSize(size) {}

CBuffer::CBuffer(const CBuffer& other) : CBuffer(other.m_nMaxSize) {
    if (m_pData) std::memcpy(m_pData, other.m_pData, m_nMaxSize);
    // Positions are carried over as offsets, since the other buffer's pointers point into its own
    // block.
    m_pPosWrite = m_pData + (other.m_pPosWrite - other.m_pData);
    m_pPosRead = m_pData + (other.m_pPosRead - other.m_pData);
}

CBuffer& CBuffer::operator=(const CBuffer& other) {
    if (this != &other) {
        // Copy first, then swap: the temporary takes the old block and frees it when it goes out
        // of scope.
        CBuffer copy(other);
        std::swap(m_pData, copy.m_pData);
        std::swap(m_pPosWrite, copy.m_pPosWrite);
        std::swap(m_pPosRead, copy.m_pPosRead);
        std::swap(m_nMaxSize, copy.m_nMaxSize);
    }
    return *this;
}

CBuffer::~CBuffer() { std::free(m_pData); }

void CBuffer::ShiftReadedData() {
    if (m_pPosRead == m_pData) return;
    // Example: start at 0, read at 3 and write at 10 give 7 unread bytes, which move to 0..6;
    // write becomes 7 and read 0.
    ptrdiff_t unread = m_pPosWrite - m_pPosRead;
    if (unread <= 0) {
        m_pPosRead = m_pPosWrite = m_pData;
        return;
    }
    std::memmove(m_pData, m_pPosRead, static_cast<size_t>(unread));
    m_pPosWrite = m_pData + unread;
    m_pPosRead = m_pData;
}

void CBuffer::Pack8(void* p, BYTE value) { static_cast<BYTE*>(p)[0] = value; }

void CBuffer::Pack16(void* p, WORD value) {
    BYTE* b = static_cast<BYTE*>(p);
    b[0] = static_cast<BYTE>(value >> 8);
    b[1] = static_cast<BYTE>(value);
}

void CBuffer::Pack16LE(void* p, WORD value) {
    BYTE* b = static_cast<BYTE*>(p);
    b[0] = static_cast<BYTE>(value);
    b[1] = static_cast<BYTE>(value >> 8);
}

void CBuffer::Pack32(void* p, DWORD value) {
    BYTE* b = static_cast<BYTE*>(p);
    b[0] = static_cast<BYTE>(value >> 24);
    b[1] = static_cast<BYTE>(value >> 16);
    b[2] = static_cast<BYTE>(value >> 8);
    b[3] = static_cast<BYTE>(value);
}

void CBuffer::Pack32LE(void* p, DWORD value) {
    BYTE* b = static_cast<BYTE*>(p);
    b[0] = static_cast<BYTE>(value);
    b[1] = static_cast<BYTE>(value >> 8);
    b[2] = static_cast<BYTE>(value >> 16);
    b[3] = static_cast<BYTE>(value >> 24);
}

void CBuffer::PackBuffer(void* p, const void* source, DWORD count) {
    if (count) std::memcpy(p, source, count);
}

BYTE CBuffer::Unpack8(const void* p) { return static_cast<const BYTE*>(p)[0]; }

WORD CBuffer::Unpack16(const void* p) {
    const BYTE* b = static_cast<const BYTE*>(p);
    return static_cast<WORD>(b[0] << 8 | b[1]);
}

DWORD CBuffer::Unpack32(const void* p) {
    const BYTE* b = static_cast<const BYTE*>(p);
    return DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | DWORD(b[3]);
}

void* CBuffer::UnpackBuffer(const void* p, DWORD count) {
    // Asks for at least one byte, so a zero count still gives a block for the caller to free.
    void* copy = std::malloc(count ? count : 1);
    if (count) std::memcpy(copy, p, count);
    return copy;
}
