// Inside the platform layer: PNG files and bytes through libpng. Pixels
// are 0xAARRGGBB, rows top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

// Decodes a PNG held in memory; false for anything libpng rejects and for
// pictures over 4096 pixels on a side.
bool DecodePng(const uint8_t* bytes, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
bool ReadPngFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);
bool WritePngFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace platform::ui
