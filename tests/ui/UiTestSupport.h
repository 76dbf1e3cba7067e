// Shared by the controls' tests: paths of the test pictures and a headless
// device reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Win32.h"
#include "platform/ui/Device.h"

// The platform path ("\work\...\x.gif") of a host path.
inline std::u16string PlatformPath(const std::string& host) {
    std::u16string out;
    for (char c : host) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
    return out;
}

// A picture of the generated test corpus.
inline std::u16string CorpusGif(const char* name) {
    return PlatformPath(std::string(ZAVO_TEST_SOURCE_DIR) + "/tests/ui/gifs/" + name + ".gif");
}

// A picture the program ships, in the built program folder.
inline std::u16string ShippedGif(const std::string& relative) {
    return PlatformPath(std::string(ZAVO_TEST_PROGRAM_DIR) + "/" + relative);
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetDeviceBackend(), DeviceBackend::Headless);
        DeviceReset();
    }
    void TearDown() override { DeviceRunUntilIdle(); }
};
