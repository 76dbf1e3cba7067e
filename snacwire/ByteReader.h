// A checked reader over one packet's bytes. Every read past the end fails
// the reader for good (and yields 0), so a parser checks Ok() once at the
// end instead of guarding each field, and can never read outside its frame.
#pragma once

#include <cstddef>

#include "platform/Runtime.h"

class ByteReader {
public:
    ByteReader(const BYTE* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_ok ? m_size - m_position : 0; }
    const BYTE* Here() const { return m_data + m_position; }

    BYTE Read8();
    WORD Read16();    // big-endian
    DWORD Read32();   // big-endian
    WORD Read16LE();
    DWORD Read32LE();
    // The next `count` bytes (a pointer into the packet), or null if fewer remain.
    const BYTE* ReadBytes(size_t count);
    void Skip(size_t count) { ReadBytes(count); }
    // Marks the packet invalid from the caller's own checks.
    void Fail() { m_ok = false; }

private:
    bool Take(size_t count);

    const BYTE* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_ok = true;
};
