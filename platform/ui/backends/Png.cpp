#include "platform/ui/backends/Png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::ui {

bool DecodePng(const uint8_t* bytes, size_t size, std::vector<uint32_t>& pixels, int& width, int& height) {
    return DecodePng(bytes, size, pixels, width, height, PngLimits());
}

bool DecodePng(const uint8_t* bytes, size_t size, std::vector<uint32_t>& pixels, int& width, int& height,
               const PngLimits& limits) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
    // Deflate packs at most about 1032 bytes into one, and the smallest
    // pixel is one bit: a picture larger than its bytes can hold is a lie of
    // the header, refused before its memory is taken.
    const uint64_t kMostPixelsPerByte = 8 * 1032;
    uint64_t count = uint64_t(image.width) * image.height;
    bool impossible = count > uint64_t(size) * kMostPixelsPerByte;
    if (image.width == 0 || image.height == 0 || image.width > limits.maxSide || image.height > limits.maxSide ||
        count > limits.maxPixels || impossible) {
        png_image_free(&image);
        return false;
    }
    // BGRA in memory is 0xAARRGGBB as a little-endian 32-bit value.
    image.format = PNG_FORMAT_BGRA;
    pixels.assign(size_t(count), 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        pixels.clear();
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

bool ReadPngFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodePng(bytes.data(), bytes.size(), pixels, width, height);
}

bool WritePngFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace platform::ui
