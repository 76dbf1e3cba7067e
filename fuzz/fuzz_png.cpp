// PNG pictures come from resource modules and, through the tools, from
// any file: decoding must reject what is broken without reading past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/backends/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (platform::ui::DecodePng(data, size, pixels, width, height) && pixels.size() != size_t(width) * height)
        __builtin_trap();
    return 0;
}
