// A checked writer into a fixed buffer, the counterpart of ByteReader: a
// write that does not fit fails the writer for good and writes nothing, so a
// builder checks Ok() once. Length fields are filled from what was written
// (BeginTLV/EndTLV), never computed by hand.
#pragma once

#include <cstddef>

#include "platform/Runtime.h"

class ByteWriter {
public:
    ByteWriter(BYTE* out, size_t capacity) : m_out(out), m_capacity(out ? capacity : 0) {}

    bool Ok() const { return m_ok; }
    size_t Size() const { return m_size; }

    void Put8(BYTE value);
    void Put16(WORD value);  // big-endian
    void Put32(DWORD value);  // big-endian
    void Put16LE(WORD value);
    void Put32LE(DWORD value);
    void PutBytes(const void* bytes, size_t count);
    void PutZeros(size_t count);

    // A TLV whose length is filled in by EndTLV from the bytes written
    // after BeginTLV.
    size_t BeginTLV(WORD type);
    void EndTLV(size_t start);
    // A 16-bit length field (big-endian or LE) filled in later by EndLength
    // with the count of bytes written after it.
    size_t BeginLength16();
    size_t BeginLength16LE();
    void EndLength16(size_t start);
    void EndLength16LE(size_t start);
    // Overwrites a 16-bit big-endian value already written at `offset`.
    void Patch16(size_t offset, WORD value);

private:
    BYTE* Room(size_t count);

    BYTE* m_out;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_ok = true;
};
