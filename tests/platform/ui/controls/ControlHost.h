// Shared by the list and common control tests: a top-level host window
// that writes down, as short text, every notification its controls send
// (WM_NOTIFY, WM_COMMAND, owner drawing), so a test compares a scripted
// run of taps and keys with a table of expected messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A child control of the host at (x, y) in the host's client area.
    HWND MakeControl(LPCWSTR className, DWORD style, int x, int y, int width, int height, UINT id = 100,
                     LPCWSTR text = u"");
    // Taps a point of a control's client area.
    void Tap(HWND control, int x, int y);
    void Key(UINT key);
    // The notifications written down since the last call, then forgotten.
    std::vector<std::string> Take();

    HWND m_host = nullptr;
    static std::vector<std::string> s_log;
    // The row height the host answers to WM_MEASUREITEM (0: leaves it).
    static UINT s_measuredHeight;
    // Answer to LVN_ITEMCHANGING / TCN_SELCHANGING: TRUE refuses.
    static LRESULT s_refuseChanging;
    static std::vector<UINT> s_drawn;  // item ids of WM_DRAWITEM in order

private:
    static LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
