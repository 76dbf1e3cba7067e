#include "GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ui/Device.h"

void ExpectWindowMatchesGolden(HWND window, const std::string& name) {
    DeviceRunUntilIdle();
    RECT rect{};
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The composed screen, read once, cut to the window.
    std::string screenPath = ::testing::TempDir() + "/" + name + "_screen.png";
    ASSERT_TRUE(DeviceSaveScreen(screenPath.c_str(), FALSE));
    std::vector<DWORD> screen;
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(DeviceLoadPng(screenPath.c_str(), screen, screenWidth, screenHeight));
    std::remove(screenPath.c_str());
    ASSERT_LE(rect.right, screenWidth);
    ASSERT_LE(rect.bottom, screenHeight);
    std::vector<DWORD> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = 0xFF000000u | screen[size_t(rect.top + y) * screenWidth + size_t(rect.left + x)];
    std::string path = std::string(ZAVO_TEST_SOURCE_DIR) + "/tests/platform/golden/" + name + ".png";
    if (const char* update = std::getenv("ZAVO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(DeviceSavePng(path.c_str(), pixels, width, height));
        return;
    }
    std::vector<DWORD> reference;
    int w = 0, h = 0;
    ASSERT_TRUE(DeviceLoadPng(path.c_str(), reference, w, h)) << path << " is missing (ZAVO_UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    int differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF)) > 24) {
                ++differing;
                break;
            }
    if (differing > int(pixels.size() / 200)) {
        std::string errors = std::string(ZAVO_TEST_SOURCE_DIR) + "/tests/platform/golden/" + name + "_err.png";
        DeviceSavePng(errors.c_str(), pixels, width, height);
        ADD_FAILURE() << differing << " pixels differ from " << path << "; this run's picture is " << errors;
    }
}
