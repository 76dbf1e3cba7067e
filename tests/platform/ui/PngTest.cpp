// PNG decoding: a header that claims more pixels than the limits or the
// bytes allow is refused before memory is taken for the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/backends/Png.h"
#include "tests/support/TempFolder.h"

using platform::ui::DecodePng;
using platform::ui::PngLimits;

namespace {

uint32_t Crc32(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

// A 68-byte PNG whose header claims `width` x `height` RGBA pixels, with a
// few bytes of picture data and a proper end.
std::vector<uint8_t> LyingHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00});
    Chunk(png, "IEND", {});
    return png;
}

// A real 20 x 20 picture, written by the platform's own writer.
std::vector<uint8_t> RealPicture() {
    TempFolder folder;
    std::string path = folder.Path() + "/p.png";
    std::vector<uint32_t> pixels(400, 0xFF336699u);
    EXPECT_TRUE(platform::ui::WritePngFile(path, pixels, 20, 20));
    std::string bytes = folder.ReadFile("p.png");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

TEST(Png, APictureOverItsLimitsIsRefusedBeforeItsMemoryIsTaken) {
    std::vector<uint8_t> real = RealPicture();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PngLimits limits;
        bool decodes;
    };
    const Case cases[] = {
        {"4096 x 4096 claimed by 68 bytes", LyingHeader(4096, 4096), PngLimits(), false},
        {"wider than the side limit", LyingHeader(4097, 1), PngLimits(), false},
        {"one pixel over the count limit", real, PngLimits{4096, 399}, false},
        {"one side over its limit", real, PngLimits{19, 4096}, false},
        {"exactly at the limits", real, PngLimits{20, 400}, true},
    };
    ASSERT_EQ(LyingHeader(4096, 4096).size(), 68u);
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_EQ(DecodePng(c.bytes.data(), c.bytes.size(), pixels, width, height, c.limits), c.decodes) << c.name;
        if (c.decodes) {
            EXPECT_EQ(width, 20) << c.name;
            ASSERT_EQ(pixels.size(), 400u) << c.name;
            EXPECT_EQ(pixels[399], 0xFF336699u) << c.name;
        } else {
            // Nothing was taken for the picture, not even for a moment.
            EXPECT_EQ(pixels.capacity(), 0u) << c.name;
        }
    }
}
