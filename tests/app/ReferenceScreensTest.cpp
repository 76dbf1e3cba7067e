// The program's own screens, drawn by the real program signed in to the
// loopback server (the same drawing zavoview --screen writes), compared
// with the reference pictures. ZAVO_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/GoldenImage.h"
#include "tools/zavoview/ProgramScreens.h"

namespace zavo::screens {
// Test names show the screen's name.
void PrintTo(const Named& screen, std::ostream* out) { *out << screen.name; }
}  // namespace zavo::screens

namespace {

using zavo::screens::Named;

class ReferenceScreens : public ::testing::TestWithParam<Named> {};

TEST_P(ReferenceScreens, MatchTheStoredPicture) {
    zavo::screens::Picture picture;
    std::string error;
    ASSERT_TRUE(zavo::screens::Render(GetParam().screen, ZAVO_TEST_PROGRAM_DIR, picture, error)) << error;
    // The whole device screen: navigation bar, program, soft keys.
    ASSERT_EQ(picture.width, 240);
    ASSERT_EQ(picture.height, 320);
    ExpectPixelsMatchGolden(picture.pixels, picture.width, picture.height, "tests/app/golden", GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Program, ReferenceScreens, ::testing::ValuesIn(zavo::screens::AllScreens()),
                         [](const ::testing::TestParamInfo<Named>& info) { return std::string(info.param.name); });

}  // namespace
