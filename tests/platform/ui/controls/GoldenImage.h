// Compares a window's pixels on the screen with a reference PNG under
// tests/platform/golden/, allowing a small difference per channel (font
// rasterisers differ a little between versions). ZAVO_UPDATE_GOLDEN=1
// writes the reference instead; a mismatch writes NAME_err.png beside it.
#pragma once

#include <string>

#include "platform/Win32.h"

void ExpectWindowMatchesGolden(HWND window, const std::string& name);
