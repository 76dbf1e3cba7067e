/*
 * Tests the system calls: that ticks advance across a sleep, that the seeded random sequence
 * repeats, and that GetTimeZoneInformation reads its bias from TZ. The time-zone test restores TZ
 * afterwards, so later tests see the environment they started with.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/Win32.h"

TEST(System, TickCountAdvancesWithSleep) {
    DWORD start = GetTickCount();
    Sleep(30);
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 29u);
}

TEST(System, RandomRepeatsAfterTheSameSeed) {
    SeedRandom(12345);
    std::vector<DWORD> first;
    for (int i = 0; i < 8; ++i) first.push_back(Random());
    SeedRandom(12345);
    std::vector<DWORD> second;
    for (int i = 0; i < 8; ++i) second.push_back(Random());
    EXPECT_EQ(first, second);
    EXPECT_GT(std::set<DWORD>(first.begin(), first.end()).size(), 4u);
}

TEST(System, TimeZoneBiasIsStandardMinutesWestOfUtc) {
    struct Case {
        const char* zone;
        LONG bias;
    } cases[] = {{"UTC0", 0}, {"<+03>-3", -180}, {"EST5EDT,M3.2.0,M11.1.0", 300}, {"<+0530>-5:30", -330}};
    std::string previous = std::getenv("TZ") ? std::getenv("TZ") : "";
    bool had = std::getenv("TZ") != nullptr;
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        TIME_ZONE_INFORMATION info;
        EXPECT_NE(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
        EXPECT_EQ(info.Bias, c.bias) << c.zone;
        EXPECT_EQ(info.StandardBias, 0);
    }
    if (had)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    // tzset makes the C library read the restored TZ again.
    tzset();
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}
