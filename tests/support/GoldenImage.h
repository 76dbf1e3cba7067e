// Picture tests: compares pixels with a reference PNG kept in the source
// tree, allowing a small difference per channel (font rasterisers differ a
// little between versions): 24 per channel on at most 0.5 % of the pixels.
// ZAVO_UPDATE_GOLDEN=1 writes the reference instead; a mismatch writes
// NAME_err.png beside it.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32.h"

// `pixels` holds width x height values 0x..RRGGBB, row by row; `folder` is
// relative to the source tree ("tests/platform/golden").
void ExpectPixelsMatchGolden(const std::vector<DWORD>& pixels, int width, int height, const std::string& folder,
                             const std::string& name);
