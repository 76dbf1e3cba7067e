// A byte buffer of fixed capacity with a read and a write position, and the
// system's byte-order packers and unpackers.
//
// Readers consume from getDataPosRead(), call incDataPosRead() with the
// count and then ShiftReadedData() at once, so that the data size is the
// count of unread bytes; writers write at most
// getDataMaxSize() - getDataSize() bytes at getDataPosWrite() and call
// incDataPosWrite(). Sizes are the platform's 32-bit DWORDs.
#pragma once

#include "platform/Runtime.h"

class CBuffer {
public:
    CBuffer();
    explicit CBuffer(DWORD size);
    CBuffer(const CBuffer& other);
    CBuffer& operator=(const CBuffer& other);
    ~CBuffer();

    char* getDataStart() const { return m_pData; }
    char* getDataPosRead() const { return m_pPosRead; }
    char* getDataPosWrite() const { return m_pPosWrite; }
    DWORD getDataSize() const { return static_cast<DWORD>(m_pPosWrite - m_pData); }
    DWORD getDataMaxSize() const { return m_nMaxSize; }

    // No bounds checks: the caller compares with the unread bytes or the
    // free space first.
    void incDataPosRead(DWORD count) { m_pPosRead += count; }
    void incDataPosWrite(DWORD count) { m_pPosWrite += count; }
    void setDataPosRead(char* position) { m_pPosRead = position; }
    void setDataPosWrite(char* position) { m_pPosWrite = position; }
    // Records `size` as the capacity; it must not exceed the storage.
    void setDataSize(DWORD size) { m_nMaxSize = size; }

    // Moves the unread bytes to the start and both positions with them.
    void ShiftReadedData();

    // Byte order: big-endian (network order) unless named LE. None checks
    // bounds; the caller guarantees room.
    static void Pack8(void* p, BYTE value);
    static void Pack16(void* p, WORD value);
    static void Pack16LE(void* p, WORD value);
    static void Pack32(void* p, DWORD value);
    static void Pack32LE(void* p, DWORD value);
    static void PackBuffer(void* p, const void* source, DWORD count);
    static BYTE Unpack8(const void* p);
    static WORD Unpack16(const void* p);
    static DWORD Unpack32(const void* p);
    // A new malloc'd copy of `count` bytes; the caller frees it.
    static void* UnpackBuffer(const void* p, DWORD count);

private:
    char* m_pData;
    char* m_pPosWrite;
    char* m_pPosRead;
    DWORD m_nMaxSize;
};
