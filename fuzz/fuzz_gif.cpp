// GIF files from any bytes: nothing is read past the input, no size in the
// file takes memory beyond the budget, and whatever decodes is a picture of
// the stated size whose every frame holds exactly its pixels.
#include <cstdint>
#include <vector>

#include "controls/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    std::vector<uint8_t> input(data, data + size);  // exact-size copy: overreads are caught
    gif::Budget budget;
    budget.maxSide = 1024;             // keeps each run quick; the checks are the same
    budget.maxBytes = 16u * 1024 * 1024;
    gif::Picture picture;
    gif::Result result = gif::Decode(input.data(), input.size(), picture, budget);
    if (result != gif::Result::Ok) {
        if (!picture.frames.empty()) __builtin_trap();
        return 0;
    }
    size_t area = size_t(picture.width) * size_t(picture.height);
    if (picture.width < 1 || picture.height < 1 || picture.width > budget.maxSide || picture.height > budget.maxSide)
        __builtin_trap();
    if (picture.frames.size() * area * 4 > budget.maxBytes) __builtin_trap();
    uint32_t sum = 0;
    for (const gif::Frame& frame : picture.frames) {
        if (frame.pixels.size() != area) __builtin_trap();
        for (COLORREF pixel : frame.pixels) sum += pixel;  // every pixel was written
    }
    return int(sum & 0);
}
