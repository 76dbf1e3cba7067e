/*
 * Checks a window's on-screen look against a stored reference. It lets pending work finish, saves
 * the whole composed screen to a temporary PNG, loads it back and deletes it. It then copies out
 * the window's rectangle and hands those pixels to the shared comparison under
 * tests/platform/golden.
 */
#include "GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ui/Device.h"
#include "tests/support/GoldenImage.h"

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
    ExpectPixelsMatchGolden(pixels, width, height, "tests/platform/golden", name);
}
