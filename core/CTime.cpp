/*
 * Converts between Unix seconds and a broken-down UTC time using whole-day calendar arithmetic.
 * BreakDown alone fills m_time: it splits seconds into days and time of day and turns the days
 * into a date with CivilFromDays. DaysFromCivil maps dates back to days for GetUnixTime and
 * tm_yday. A time out of range leaves every field at -1, which IsValid detects through tm_mday
 * before either date text is formatted.
 */
#include "core/CTime.h"

#include <chrono>
#include <cstdio>

namespace {

const __int64 kLastTime = 32535244799LL;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12), and
// back; the usual era-based arithmetic on 400-year cycles.
__int64 DaysFromCivil(__int64 year, unsigned month, unsigned day) {
    // January and February count as months 11 and 12 of the previous year, so a leap day falls at
    // the end of the counted year and dayOfYear needs no leap test.
    year -= month <= 2;
    __int64 era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Worked through for 1970-01-01: year becomes 1969, era 4, yearOfEra 369, dayOfYear 306,
    // dayOfEra 135080, and 4 * 146097 + 135080 - 719468 gives day 0.
    return era * 146097 + static_cast<__int64>(dayOfEra) - 719468;
}

void CivilFromDays(__int64 days, __int64& year, unsigned& month, unsigned& day) {
    // Day 0 traces back to yearOfEra 369, dayOfYear 306 and monthIndex 10, so month 1, day 1 and
    // year 369 + 1600 + 1 = 1970.
    days += 719468;
    __int64 era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<__int64>(yearOfEra) + era * 400 + (month <= 2);
}

CString FromAscii(const char* text) {
    return CString(text, static_cast<int>(std::char_traits<char>::length(text)), 1252);
}

}  // namespace

struct tm CTime::BreakDown(__int64 unixTime) {
    struct tm fields = {};
    if (unixTime < 0 || unixTime > kLastTime) {
        fields.tm_sec = fields.tm_min = fields.tm_hour = fields.tm_mday = fields.tm_mon = fields.tm_year =
            fields.tm_wday = fields.tm_yday = fields.tm_isdst = -1;
        return fields;
    }
    __int64 days = unixTime / 86400, seconds = unixTime % 86400;
    __int64 year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    fields.tm_sec = static_cast<int>(seconds % 60);
    fields.tm_min = static_cast<int>(seconds / 60 % 60);
    fields.tm_hour = static_cast<int>(seconds / 3600);
    fields.tm_mday = static_cast<int>(day);
    fields.tm_mon = static_cast<int>(month - 1);
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_wday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
    fields.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
    fields.tm_isdst = 0;
    return fields;
}

CTime::CTime() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    m_time = BreakDown(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Every DWORD value lies within 0..kLastTime, so this form always gives a valid time.
CTime::CTime(DWORD unixTime) : m_time(BreakDown(unixTime)) {}

CTime::CTime(__int64 unixTime) : m_time(BreakDown(unixTime)) {}

CTime::~CTime() = default;

bool CTime::IsValid() const { return m_time.tm_mday > 0; }

DWORD CTime::GetUnixTime() const {
    __int64 days = DaysFromCivil(m_time.tm_year + 1900LL, static_cast<unsigned>(m_time.tm_mon + 1),
                                 static_cast<unsigned>(m_time.tm_mday));
    return static_cast<DWORD>(days * 86400 + m_time.tm_hour * 3600 + m_time.tm_min * 60 + m_time.tm_sec);
}

CString CTime::GetDateString() const {
    if (!IsValid()) return CString();
    // These are indexed by tm_wday (Sunday first) and tm_mon (0 for January); the IsValid check
    // above keeps both indices in range.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %04d %02d:%02d:%02d GMT", kDays[m_time.tm_wday],
                  kMonths[m_time.tm_mon], m_time.tm_mday, m_time.tm_year + 1900, m_time.tm_hour, m_time.tm_min,
                  m_time.tm_sec);
    return FromAscii(text);
}

CString CTime::GetShortDateString() const {
    if (!IsValid()) return CString();
    TIME_ZONE_INFORMATION zone;
    // Bias is in minutes, with UTC equal to local time plus bias, so a bias of -60 adds 3600
    // seconds. DaylightBias is never applied, and an invalid zone leaves the time in UTC.
    __int64 bias = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ? 0 : zone.Bias;
    struct tm local = BreakDown(static_cast<__int64>(GetUnixTime()) - bias * 60);
    // The shift can push a time near either end of the range outside it, and BreakDown then gives
    // -1 fields.
    if (local.tm_mday <= 0) return CString();
    char text[255];
    // The text follows the C locale, so it is passed with code page 0 instead of FromAscii's 1252;
    // strftime returns 0 if the text does not fit, which gives an empty string.
    size_t length = std::strftime(text, sizeof text, "%c", &local);
    return CString(text, static_cast<int>(length), 0);
}
