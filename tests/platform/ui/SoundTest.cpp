// PlaySoundW on the headless device: every call is recorded, good files
// play, bad ones play nothing and break nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/TempFolder.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"

namespace {

void Put16(std::string& out, unsigned value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}
void Put32(std::string& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A RIFF WAVE file: a fmt chunk with the given format tag and `samples`
// 16-bit mono samples at 8 kHz; `cut` bytes are dropped from the end.
std::string Wave(unsigned formatTag, unsigned samples, size_t cut = 0) {
    std::string data(samples * 2, '\0');
    for (unsigned i = 0; i < samples; ++i) data[i * 2 + 1] = char((i * 7) & 0x7F);
    std::string fmt;
    Put16(fmt, formatTag);
    Put16(fmt, 1);      // channels
    Put32(fmt, 8000);   // samples per second
    Put32(fmt, 16000);  // bytes per second
    Put16(fmt, 2);      // block align
    Put16(fmt, 16);     // bits per sample
    std::string body = "WAVEfmt ";
    Put32(body, unsigned(fmt.size()));
    body += fmt + "data";
    Put32(body, unsigned(data.size()));
    body += data;
    std::string file = "RIFF";
    Put32(file, unsigned(body.size()));
    file += body;
    file.resize(file.size() - cut);
    return file;
}

}  // namespace

TEST(Sound, PlaysGoodFilesAndNothingOfBadOnes) {
    DeviceReset();
    TempFolder folder(TempFolder::Home::Set);
    folder.WriteFile("Sounds/good.wav", Wave(1, 800));
    folder.WriteFile("Sounds/cut.wav", Wave(1, 800, 700));         // the data chunk ends early
    folder.WriteFile("Sounds/header.wav", Wave(1, 800).substr(0, 30));  // inside the fmt chunk
    folder.WriteFile("Sounds/mp3.wav", Wave(0x55, 800));           // not PCM
    folder.WriteFile("Sounds/text.wav", "this is not a sound at all");
    folder.WriteFile("Sounds/empty.wav", "");
    struct Case {
        LPCWSTR name;
        BOOL result;
    } cases[] = {
        {u"Sounds\\good.wav", TRUE},    {u"Sounds\\cut.wav", FALSE},   {u"Sounds\\header.wav", FALSE},
        {u"Sounds\\mp3.wav", FALSE},    {u"Sounds\\text.wav", FALSE},  {u"Sounds\\empty.wav", FALSE},
        {u"Sounds\\missing.wav", FALSE},
    };
    const DWORD flags = SND_ASYNC | SND_FILENAME | SND_NODEFAULT;
    for (const Case& c : cases)
        EXPECT_EQ(PlaySoundW(c.name, nullptr, flags), c.result) << std::string(c.name, c.name + 20);
    auto played = DevicePlayedSounds();
    ASSERT_EQ(played.size(), std::size(cases));
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].name, cases[i].name);
        EXPECT_EQ(played[i].flags, flags);
        EXPECT_EQ(played[i].loaded, cases[i].result == TRUE);
    }

    // A full path plays the same (once the good file's 100 ms are over);
    // a stop is recorded with an empty name.
    DeviceAdvanceTime(150);
    DeviceRunUntilIdle();
    std::u16string full = folder.PlatformPath() + u"\\Sounds\\good.wav";
    EXPECT_TRUE(PlaySoundW(full.c_str(), nullptr, SND_FILENAME | SND_NOSTOP));
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    EXPECT_TRUE(PlaySoundW(u"Sounds\\good.wav", nullptr, SND_PURGE));
    played = DevicePlayedSounds();
    ASSERT_EQ(played.size(), std::size(cases) + 3);
    EXPECT_TRUE(played[std::size(cases)].loaded);
    EXPECT_EQ(played[std::size(cases) + 1].name, u"");
    EXPECT_EQ(played[std::size(cases) + 2].name, u"");
    DeviceReset();
    EXPECT_TRUE(DevicePlayedSounds().empty());
}

// A sound plays for its length in device time; a looping one until it is
// stopped or another takes its place. SND_NOSTOP shows which is playing.
TEST(Sound, ALoopPlaysUntilStoppedAndNoStopWaitsForTheEnd) {
    DeviceReset();
    TempFolder folder(TempFolder::Home::Set);
    folder.WriteFile("Sounds/tick.wav", Wave(1, 800));  // 100 ms
    const LPCWSTR tick = u"Sounds\\tick.wav";
    const DWORD async = SND_ASYNC | SND_FILENAME | SND_NODEFAULT;
    auto later = [](DWORD milliseconds) {
        DeviceAdvanceTime(milliseconds);
        DeviceRunUntilIdle();
    };
    struct Step {
        const char* what;
        std::function<void()> before;
        LPCWSTR sound;
        DWORD flags;
        BOOL result;
    };
    const Step steps[] = {
        {"a loop starts", nullptr, tick, async | SND_LOOP, TRUE},
        {"ten lengths later it still plays", [&] { later(1000); }, tick, async | SND_NOSTOP, FALSE},
        {"a stop by a null name", nullptr, nullptr, 0, TRUE},
        {"then nothing plays", nullptr, tick, async | SND_NOSTOP, TRUE},
        {"while that one plays", [&] { later(50); }, tick, async | SND_NOSTOP, FALSE},
        {"after its end", [&] { later(60); }, tick, async | SND_NOSTOP, TRUE},
        {"a loop asked to wait returns at once and loops", nullptr, tick, SND_FILENAME | SND_LOOP, TRUE},
        {"still playing", [&] { later(500); }, tick, async | SND_NOSTOP, FALSE},
        {"another sound replaces the loop", nullptr, tick, async, TRUE},
        {"which ends by itself", [&] { later(150); }, tick, async | SND_NOSTOP, TRUE},
        {"a loop stopped by SND_PURGE", [&] { PlaySoundW(tick, nullptr, async | SND_LOOP); }, tick, SND_PURGE, TRUE},
        {"is over", [&] { later(500); }, tick, async | SND_NOSTOP, TRUE},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before) step.before();
        EXPECT_EQ(PlaySoundW(step.sound, nullptr, step.flags), step.result);
    }
    DeviceReset();
}
