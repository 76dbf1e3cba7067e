/*
 * Implements the shell-test fixture. SetUp and TearDown lower the input panel around every test,
 * and TearDown also drops any modal idle hook and action so nothing leaks into the next test.
 * OnModalIdle keeps the action in a static that a captureless hook can reach.
 * ExpectScreenMatchesGolden saves the composed screen to a temporary PNG, reads it back and
 * compares its pixels with the golden picture.
 */
#include "ShellFixture.h"

#include <cstdio>
#include <cstdlib>
#include "tests/support/GoldenImage.h"

// Static because the hook is a plain function with a null context, so the action must live where a
// captureless lambda can reach it.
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
    // The count restarts so that each new action sees its first idle call as 0.
    s_calls = 0;
    DeviceSetModalIdleHook([](HWND modal, void*) {
        // This guard makes the hook do nothing once TearDown has emptied s_act.
        if (s_act) s_act(modal, s_calls++);
    }, nullptr);
}

void ShellTest::ExpectScreenMatchesGolden(const std::string& name) {
    // One composition of the whole screen (reading it pixel by pixel would
    // compose it for every pixel).
    std::string shot = testing::TempDir() + "/zavo_screen_" + name + ".png";
    // FALSE saves the composed screen rather than the picture read back from the backend.
    ASSERT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
    std::vector<DWORD> pixels;
    SIZE size{};
    int width = 0, height = 0;
    ASSERT_TRUE(DeviceLoadPng(shot.c_str(), pixels, width, height));
    std::remove(shot.c_str());
    size = SIZE{width, height};
    ExpectPixelsMatchGolden(pixels, size.cx, size.cy, "tests/platform/golden", name);
}
