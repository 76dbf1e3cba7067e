// Clock, pause, random numbers and the time zone.
#pragma once

#include "platform/runtime/Types.h"

// Suspends the calling thread; 0 gives up the rest of its time slice.
void Sleep(DWORD milliseconds);

// Milliseconds since an arbitrary start, from a monotonic clock; wraps
// after about 49.7 days like the platform's counter.
DWORD GetTickCount();

// Pseudo-random 32-bit values from one process-wide generator. It starts
// from ZAVO_SEED when that environment variable holds a number (repeatable
// runs), otherwise from a random seed; SeedRandom restarts it.
DWORD Random();
void SeedRandom(DWORD seed);

struct TIME_ZONE_INFORMATION {
    LONG Bias;          // minutes west of UTC in standard time (UTC+3 is -180)
    WCHAR StandardName[32];
    LONG StandardBias;  // always 0
    WCHAR DaylightName[32];
    LONG DaylightBias;  // minutes added in daylight-saving time
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// The system's time zone (the TZ environment variable or the system
// setting), read anew at each call so that a changed TZ is seen.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
