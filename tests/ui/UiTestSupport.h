// Shared by the controls' tests: paths of the test pictures and a headless
// device reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/GoldenImage.h"

// The platform path ("\work\...\x.gif") of a host path.
inline std::u16string PlatformPath(const std::string& host) {
    std::u16string out;
    for (char c : host) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
    return out;
}

// A picture of the generated test corpus.
inline std::u16string CorpusGif(const char* name) {
    return PlatformPath(std::string(ZAVO_TEST_SOURCE_DIR) + "/tests/ui/gifs/" + name + ".gif");
}

// A picture the program ships, in the built program folder.
inline std::u16string ShippedGif(const std::string& relative) {
    return PlatformPath(std::string(ZAVO_TEST_PROGRAM_DIR) + "/" + relative);
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetDeviceBackend(), DeviceBackend::Headless);
        DeviceReset();
    }
    void TearDown() override { DeviceRunUntilIdle(); }
};

// Compares a rectangle of the screen (screen coordinates) with a reference
// PNG under tests/ui/golden/, allowing a small difference per channel (font
// rasterisers differ a little between versions). ZAVO_UPDATE_GOLDEN=1
// writes the reference instead; a mismatch writes NAME_err.png beside it.
inline void ExpectScreenMatchesGolden(RECT area, const std::string& name) {
    int width = area.right - area.left, height = area.bottom - area.top;
    // One snapshot of the composed screen, cut to the area.
    std::string shot = ::testing::TempDir() + "zavo_ui_screen.png";
    std::vector<DWORD> screen;
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
    ASSERT_TRUE(DeviceLoadPng(shot.c_str(), screen, screenWidth, screenHeight));
    std::vector<DWORD> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                screen[size_t(area.top + y) * size_t(screenWidth) + size_t(area.left + x)];
    ExpectPixelsMatchGolden(pixels, width, height, "tests/ui/golden", name);
}

// A font description for the controls' items.
inline LOGFONTW TestFont(int height = -12, const char16_t* face = u"Tahoma") {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
    return font;
}
