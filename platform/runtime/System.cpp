/*
 * Provides the clock, sleep, random-number and time-zone calls on top of the C++ standard library
 * and the C time functions. Random and SeedRandom share one mt19937 that is built on first use,
 * and its mutex serialises every draw and reseed. Its first seed comes from ZAVO_SEED when that
 * parses fully as a decimal number. GetTimeZoneInformation reads the C library's timezone,
 * daylight and tzname globals after tzset, under a lock of its own.
 */
#include "platform/runtime/System.h"

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "platform/runtime/CodePage.h"

namespace {

// Seeding examples: ZAVO_SEED=42 seeds 42, while "42x" leaves `end` on 'x' and "" is skipped, so
// both fall back to random_device. A larger number keeps only its low 32 bits.
struct RandomSource {
    std::mutex lock;
    std::mt19937 engine;
    RandomSource() {
        const char* seed = std::getenv("ZAVO_SEED");
        char* end = nullptr;
        unsigned long value = seed && *seed ? std::strtoul(seed, &end, 10) : 0;
        if (seed && *seed && end && *end == '\0')
            engine.seed(static_cast<DWORD>(value));
        else
            engine.seed(std::random_device{}());
    }
};

RandomSource& Source() {
    static RandomSource source;
    return source;
}

void CopyName(WCHAR* target, const char* name) {
    // Zone abbreviations are ASCII; anything else is cut short.
    int i = 0;
    for (; name && name[i] && i < 31 && static_cast<unsigned char>(name[i]) < 0x80; ++i) target[i] = WCHAR(name[i]);
    target[i] = 0;
}

}  // namespace

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

DWORD Random() {
    RandomSource& source = Source();
    std::lock_guard<std::mutex> guard(source.lock);
    return static_cast<DWORD>(source.engine());
}

void SeedRandom(DWORD seed) {
    RandomSource& source = Source();
    std::lock_guard<std::mutex> guard(source.lock);
    source.engine.seed(seed);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    // tzset and its globals are process-wide; serialise the readers.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    tzset();
    // For UTC+3, timezone is -10800 seconds, so Bias is -180.
    info->Bias = static_cast<LONG>(timezone / 60);  // seconds west of UTC, standard time
    info->StandardBias = 0;
    info->DaylightBias = daylight ? -60 : 0;
    CopyName(info->StandardName, tzname[0]);
    CopyName(info->DaylightName, tzname[1]);
    return daylight ? TIME_ZONE_ID_UNKNOWN : TIME_ZONE_ID_STANDARD;
}
