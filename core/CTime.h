// One moment, held as a broken-down time in UTC, with conversions to and
// from Unix time and two date texts.
#pragma once

#include <ctime>

#include "core/CString.h"

class CTime {
public:
    CTime();  // now
    explicit CTime(DWORD unixTime);
    explicit CTime(__int64 unixTime);
    CTime(const CTime& other) = default;
    CTime& operator=(const CTime& other) = default;
    virtual ~CTime();

    // Seconds since 1970-01-01 00:00:00 UTC, from the broken-down fields.
    DWORD GetUnixTime() const;
    // "Thu Jan 01 1970 00:00:00 GMT": English names, whatever the locale.
    CString GetDateString() const;
    // The moment in the device's local standard time (no daylight saving),
    // as the C library's "%c" writes it.
    CString GetShortDateString() const;

private:
    // Times from 0 to 32535244799 (3001-01-01 07:59:59) break down;
    // others leave every field at -1.
    static struct tm BreakDown(__int64 unixTime);
    bool IsValid() const;

    struct tm m_time;
};
