// Type-length-value records and ordered collections of them: the format of
// the protocol's TLV blocks and of the settings and history files.
//
// A serialized record is a 16-bit type, a 16-bit data length n (both
// big-endian unless little-endian serialization is asked for) and n data
// bytes; a collection is its records back to back.
#pragma once

#include <list>

#include "platform/Runtime.h"

class CTLV {
public:
    CTLV();  // type 0xFFFF, no data
    CTLV(WORD type, BYTE value);
    CTLV(WORD type, WORD value);   // big-endian
    CTLV(WORD type, DWORD value);  // big-endian
    CTLV(WORD type, WORD length, const BYTE* bytes);
    // Parses one serialized record at `raw`. The caller guarantees that the
    // 4 header bytes and the declared data are all readable.
    explicit CTLV(const BYTE* raw);
    CTLV(const CTLV& other);
    CTLV& operator=(const CTLV& other);
    virtual ~CTLV();

    void Load(WORD type, WORD length, const BYTE* bytes);
    WORD GetType() const { return m_nType; }
    WORD GetDataLength() const { return m_nLength; }
    // The record's own data; valid while it lives and is not reloaded.
    BYTE* GetData() const { return m_pData; }
    bool operator<(const CTLV& other) const { return m_nType < other.m_nType; }

private:
    WORD m_nType;
    WORD m_nLength;
    BYTE* m_pData;
};

class CTLVCol : public std::list<CTLV> {
public:
    // The first record of `type`, or null.
    const CTLV* GetTLV(WORD type) const;
    // The size of the serialized collection.
    int GetDataLength() const;
    // The serialized collection in a new malloc'd block the caller frees;
    // `littleEndian` nonzero writes each type and length low byte first.
    BYTE* GetBuffer(int littleEndian) const;
    // Appends the records of `length` serialized bytes (big-endian headers)
    // and returns GetDataLength(). Reading stops at the first record that
    // does not fit; a tail of 4 bytes or less is ignored.
    int Unpack(const BYTE* bytes, int length);
};
