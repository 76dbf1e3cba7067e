// Shared by the shell tests: the recording fixture plus a user that acts
// from the modal idle hook (each time a popup menu or dialog has nothing
// left to do), and comparison of the screen with reference pictures.
#pragma once

#include <functional>
#include <string>

#include "UiFixture.h"
#include "platform/ui/Device.h"

class ShellTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // `act` runs with the modal window each time the modal loop is idle;
    // `calls` counts those runs.
    void OnModalIdle(std::function<void(HWND modal, int call)> act);
    // Compares the composed screen with tests/platform/golden/NAME.png
    // (ZAVO_UPDATE_GOLDEN=1 writes it).
    void ExpectScreenMatchesGolden(const std::string& name);

    static std::function<void(HWND, int)> s_act;
    static int s_calls;
};
