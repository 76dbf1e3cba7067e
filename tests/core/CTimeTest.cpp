/*
 * Tests CTime, which holds a Unix time and formats it either as a fixed GMT date string or as a
 * local short date. The GMT form is checked against known moments around leap-year rules up to the
 * largest time that still breaks down, and times outside that range format as empty. The short
 * form is checked under zones set by ZoneGuard, which changes TZ, calls tzset and restores both
 * afterwards.
 */
#include "core/CTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// Sets TZ for one test and puts the previous value back.
class ZoneGuard {
public:
    // Remembers whether TZ was set, so the destructor can put it back or remove it; tzset makes
    // the C library read the zone again.
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string previous_;
    bool had_ = false;
};

}  // namespace

TEST(CTime, KnownMomentsFormatAndConvertBack) {
    struct Case {
        __int64 unixTime;
        const char16_t* text;
    } cases[] = {
        {0, u"Thu Jan 01 1970 00:00:00 GMT"},
        {1000000000, u"Sun Sep 09 2001 01:46:40 GMT"},
        {951782400, u"Tue Feb 29 2000 00:00:00 GMT"},    // leap day of a 400-year leap year
        {4107542399LL, u"Sun Feb 28 2100 23:59:59 GMT"},
        {4107542400LL, u"Mon Mar 01 2100 00:00:00 GMT"},  // 2100 is no leap year
        {4294967295LL, u"Sun Feb 07 2106 06:28:15 GMT"},
        {32535244799LL, u"Thu Jan 01 3001 07:59:59 GMT"},  // the last moment that breaks down
    };
    for (const Case& c : cases) {
        CTime time(c.unixTime);
        EXPECT_EQ(Text(time.GetDateString()), c.text) << c.unixTime;
        // GetUnixTime returns a DWORD, so inputs above 4294967295 come back as their low 32 bits,
        // and the expected value is cast the same way.
        EXPECT_EQ(time.GetUnixTime(), static_cast<DWORD>(c.unixTime));
    }
    EXPECT_EQ(CTime(DWORD(1000000000)).GetUnixTime(), 1000000000u);
}

TEST(CTime, OutOfRangeTimesAreNotMeaningfulAndFormatAsEmpty) {
    EXPECT_EQ(CTime(__int64(-1)).GetDateString().GetLength(), 0);
    // Negative times, and one second past the last time that breaks down, format as empty text.
    EXPECT_EQ(CTime(__int64(32535244800LL)).GetDateString().GetLength(), 0);
}

TEST(CTime, CopiesAndTheCurrentTime) {
    CTime time(DWORD(123456789));
    CTime copy(time);
    EXPECT_EQ(copy.GetUnixTime(), 123456789u);
    DWORD before = static_cast<DWORD>(std::time(nullptr));
    DWORD now = CTime().GetUnixTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
}

TEST(CTime, ShortDateUsesStandardTimeAllYear) {
    ZoneGuard zone("<+03>-3");  // UTC+3, bias -180
    EXPECT_EQ(Text(CTime(DWORD(0)).GetShortDateString()), u"Thu Jan  1 03:00:00 1970");

    // Both guards live to the end and are destroyed in reverse order, so TZ is back to its first
    // value afterwards; under this zone July and January both show one hour ahead, so only the
    // standard offset is applied.
    ZoneGuard europe("CET-1CEST,M3.5.0,M10.5.0/3");  // daylight saving is ignored
    EXPECT_EQ(Text(CTime(DWORD(1214870400)).GetShortDateString()), u"Tue Jul  1 01:00:00 2008");
    EXPECT_EQ(Text(CTime(DWORD(1199145600)).GetShortDateString()), u"Tue Jan  1 01:00:00 2008");
}

TEST(CTime, ShortDateBeforeTheEpochIsEmptyNotGarbage) {
    // Five hours behind UTC, time 0 falls before the epoch in local time, and the short form gives
    // empty text for it.
    ZoneGuard zone("<-05>5");  // UTC-5: time 0 is in 1969 locally
    EXPECT_EQ(CTime(DWORD(0)).GetShortDateString().GetLength(), 0);
}
