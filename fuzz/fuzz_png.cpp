// PNG pictures come from resource modules and, through the tools, from
// any file: decoding must reject what is broken without reading past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/backends/Png.h"

namespace {

uint32_t Crc32(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Rewrites each whole chunk's checksum, so that mutated inputs reach the
// decoder's later stages instead of all failing at the first checksum (the
// fuzzing set-up libpng itself recommends is to skip the check).
void FixChecksums(std::vector<uint8_t>& png) {
    size_t at = 8;  // after the signature
    while (at + 12 <= png.size()) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (length > png.size() - at - 12) return;
        uint32_t crc = Crc32(png.data() + at + 4, 4 + size_t(length));
        size_t end = at + 8 + length;
        for (int i = 0; i < 4; ++i) png[end + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        at = end + 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);  // exact-size copy: overreads are caught
    FixChecksums(png);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (platform::ui::DecodePng(png.data(), png.size(), pixels, width, height) && pixels.size() != size_t(width) * height)
        __builtin_trap();
    return 0;
}
