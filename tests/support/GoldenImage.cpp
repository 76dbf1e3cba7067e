/*
 * Compares a picture with its reference PNG in the source tree. When ZAVO_UPDATE_GOLDEN is exactly
 * "1" it writes the reference instead. The sizes must match exactly, then pixels are counted as
 * differing. Too many differing pixels writes this run's picture beside the reference and fails
 * the test.
 */
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Device.h"

void ExpectPixelsMatchGolden(const std::vector<DWORD>& pixels, int width, int height, const std::string& folder,
                             const std::string& name) {
    std::string base = std::string(ZAVO_TEST_SOURCE_DIR) + "/" + folder + "/" + name;
    std::string path = base + ".png";
    // In update mode nothing is compared, so the test passes as long as the file was written.
    if (const char* update = std::getenv("ZAVO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(DeviceSavePng(path.c_str(), pixels, width, height));
        return;
    }
    std::vector<DWORD> reference;
    int w = 0, h = 0;
    ASSERT_TRUE(DeviceLoadPng(path.c_str(), reference, w, h)) << path << " is missing (ZAVO_UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    ASSERT_EQ(reference.size(), pixels.size());
    int differing = 0;
    // The shifts 0, 8 and 16 cover the three colour bytes, and the top byte is ignored. A pixel
    // counts once however many of its channels differ by more than 24.
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF)) > 24) {
                ++differing;
                break;
            }
    // The integer division gives the allowed count: 10000 pixels allow 50, and a picture under 200
    // pixels allows none.
    if (differing > int(pixels.size() / 200)) {
        std::string errors = base + "_err.png";
        DeviceSavePng(errors.c_str(), pixels, width, height);
        ADD_FAILURE() << differing << " pixels differ from " << path << "; this run's picture is " << errors;
    }
}
