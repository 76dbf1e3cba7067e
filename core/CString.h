// The system's one string type: UTF-16 text in a zero-terminated heap
// buffer that each string owns alone. Lengths and indexes count 16-bit
// code units; a character outside the Basic Multilingual Plane is two.
#pragma once

#include "platform/Runtime.h"

class CString {
public:
    CString();
    CString(const WCHAR* text);  // null gives the empty string
    // `length` bytes of code page `codePage` (0: the device's ANSI code
    // page); null, a length of 0 or less, or bytes the code page rejects
    // give the empty string. A zero byte ends the text.
    CString(const char* data, int length, int codePage);
    CString(const CString& other);
    ~CString();
    CString& operator=(const CString& other);

    int GetLength() const;
    CString& operator+=(const CString& tail);
    CString operator+(const CString& tail) const;

    // Ordinal comparison, unit by unit, as unsigned 16-bit values.
    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const;
    bool operator<(const CString& other) const;
    bool operator<=(const CString& other) const;
    bool operator>(const CString& other) const;
    bool operator>=(const CString& other) const;

    // Index (from the start of the string) of the first `needle` at or after
    // `start`, or -1. An empty needle is found at `start`.
    int Find(CString needle, int start) const;
    // `count` units from `start`, fewer when the string ends first.
    CString SubString(int start, int count) const;
    CString Remove(WCHAR unit) const;
    CString ToLower() const;

    // The string's own buffer; valid until the string changes or dies.
    operator WCHAR*();
    operator const WCHAR*() const;

    // The text in the device's ANSI code page with a terminating zero, in a
    // new buffer of GetLength() + 1 bytes; null if it does not convert into
    // that many bytes. Release it with FreeMultiByteBuffer.
    char* GetMultiByteBuffer() const;
    void FreeMultiByteBuffer(char* buffer) const;

    // Decodes `length` bytes of UTF-8 (-1: up to the terminating zero);
    // malformed input gives the empty string, a zero byte ends the text.
    static CString ImportUTF8(unsigned char* data, int length);
    // With a null `buffer`: the bytes needed, including a terminating zero
    // (1 for an empty text). Otherwise writes the UTF-8 bytes and a zero and
    // returns the number of UTF-8 bytes, or 0 when the text is empty or does
    // not fit in `size` bytes; nothing is written past `size`.
    static int EncodeUTF8(CString text, unsigned char* buffer, int size);

private:
    explicit CString(WCHAR* adopted, int);  // takes over a malloc'd buffer
    static int Compare(const CString& left, const CString& right);

    WCHAR* m_pText;
};
