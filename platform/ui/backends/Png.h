// Inside the platform layer: PNG files and bytes through libpng. Pixels
// are 0xAARRGGBB, rows top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

// What one decode may take. A picture over either bound, or larger than its
// bytes could describe, is refused before any memory is taken for it.
struct PngLimits {
    uint32_t maxSide = 4096;
    uint64_t maxPixels = uint64_t(4096) * 4096;
};

// Decodes a PNG held in memory; false for anything libpng rejects and for
// pictures past the limits (refused without touching `pixels`).
bool DecodePng(const uint8_t* bytes, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
bool DecodePng(const uint8_t* bytes, size_t size, std::vector<uint32_t>& pixels, int& width, int& height,
               const PngLimits& limits);
bool ReadPngFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);
bool WritePngFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace platform::ui
