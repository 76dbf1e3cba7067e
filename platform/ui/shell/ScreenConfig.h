// Inside the platform layer: the device screen's geometry, fixed for the
// run (ZAVO_SCREEN=vga doubles it).
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

struct ScreenConfig {
    int width;
    int height;
    int dpi;
    // Pixels for a length given at 96 dpi.
    int Scaled(int pixels) const { return pixels * dpi / 96; }
    int navigationHeight() const { return Scaled(26); }
    int menuBarHeight() const { return Scaled(26); }
    RECT WorkArea() const { return RECT{0, navigationHeight(), width, height - menuBarHeight()}; }
};

const ScreenConfig& Screen();

}  // namespace platform::ui
