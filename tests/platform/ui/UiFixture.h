// Shared by the window-system tests: a fresh headless device per test,
// and a window class whose procedure records the messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"

// The module that carries the test resources (ui/resources/UiTest.zrc).
HMODULE TestResources();

// The WM_COMMAND notifications a window received: control id and code.
struct Command {
    int id;
    WORD code;
    bool operator==(const Command&) const = default;
};

struct Recorded {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the recording class; top-level unless `parent` is given.
    HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, UINT id = 0);
    // The recorded messages of interest (paint, timer and the like are all
    // kept; tests filter what they look at).
    std::vector<Recorded> Messages(HWND window = nullptr);
    std::vector<UINT> MessageNumbers(HWND window, std::initializer_list<UINT> kinds);
    void ClearMessages();
    std::vector<Command> Commands(HWND window);

    static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static std::mutex s_lock;
    static std::vector<Recorded> s_messages;
    // What a test window does on WM_PAINT: fill its client area with this
    // colour.
    static COLORREF s_paintColour;

    std::vector<HWND> m_windows;
};
