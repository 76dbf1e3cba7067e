#include "ShellFixture.h"

#include <cstdio>
#include <cstdlib>

std::function<void(HWND, int)> ShellTest::s_act;
int ShellTest::s_calls = 0;

void ShellTest::SetUp() {
    UiTest::SetUp();
    SipShowIM(SIPF_OFF);
}

void ShellTest::TearDown() {
    DeviceSetModalIdleHook(nullptr, nullptr);
    s_act = nullptr;
    SipShowIM(SIPF_OFF);
    UiTest::TearDown();
}

void ShellTest::OnModalIdle(std::function<void(HWND, int)> act) {
    s_act = std::move(act);
    s_calls = 0;
    DeviceSetModalIdleHook([](HWND modal, void*) {
        if (s_act) s_act(modal, s_calls++);
    }, nullptr);
}

void ShellTest::ExpectScreenMatchesGolden(const std::string& name) {
    // One composition of the whole screen (reading it pixel by pixel would
    // compose it for every pixel).
    std::string shot = testing::TempDir() + "/zavo_screen_" + name + ".png";
    ASSERT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
    std::vector<DWORD> pixels;
    SIZE size{};
    int width = 0, height = 0;
    ASSERT_TRUE(DeviceLoadPng(shot.c_str(), pixels, width, height));
    std::remove(shot.c_str());
    size = SIZE{width, height};
    std::string path = std::string(ZAVO_TEST_SOURCE_DIR) + "/tests/platform/golden/" + name + ".png";
    if (const char* update = std::getenv("ZAVO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(DeviceSavePng(path.c_str(), pixels, size.cx, size.cy));
        return;
    }
    std::vector<DWORD> reference;
    int w = 0, h = 0;
    ASSERT_TRUE(DeviceLoadPng(path.c_str(), reference, w, h)) << path << " is missing (ZAVO_UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(w, size.cx);
    ASSERT_EQ(h, size.cy);
    int differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF)) > 24) {
                ++differing;
                break;
            }
    if (differing > int(pixels.size() / 200)) {
        std::string errors = std::string(ZAVO_TEST_SOURCE_DIR) + "/tests/platform/golden/" + name + "_err.png";
        DeviceSavePng(errors.c_str(), pixels, size.cx, size.cy);
        ADD_FAILURE() << differing << " pixels differ from " << path << "; this run's picture is " << errors;
    }
}
