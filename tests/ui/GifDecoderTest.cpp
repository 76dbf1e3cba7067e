// The GIF reader fed hand-annotated files: what decodes, what fails, and
// that a file cut anywhere is never read past its end.
#include <gtest/gtest.h>

#include <vector>

#include "controls/GifDecoder.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A 2 x 2 picture, checkered red and blue.
std::vector<uint8_t> Checkers(uint8_t gceSize = 4, uint8_t firstCodeByte = 0x44) {
    return {
        'G', 'I', 'F', '8', '9', 'a',
        0x02, 0x00, 0x02, 0x00,  // logical screen 2 x 2
        0x80,                    // global table of 2 colours
        0x00, 0x00,              // background index, aspect
        0xFF, 0x00, 0x00,        // 0: red
        0x00, 0x00, 0xFF,        // 1: blue
        0x21, 0xF9, gceSize,     // graphic control
        0x00,                    //   no transparency, disposal 0
        0x0A, 0x00,              //   delay 10
        0x00, 0x00,              //   transparent index, terminator
        0x2C,                    // image descriptor
        0x00, 0x00, 0x00, 0x00,  //   at (0, 0)
        0x02, 0x00, 0x02, 0x00,  //   2 x 2
        0x00,                    //   no local table, not interlaced
        0x02,                    // LZW root size 2: clear 4, end 5, 3-bit codes
        0x03,                    // one sub-block of 3 bytes:
        firstCodeByte, 0x02,     //   clear, 0, 1, 1 (3 bits), 0 (4 bits: the table reached 8)
        0x05,                    //   end (4 bits)
        0x00,                    // end of the sub-blocks
        0x3B,                    // trailer
    };
}

gif::Result DecodeBytes(const std::vector<uint8_t>& bytes, gif::Picture& picture) {
    return gif::Decode(bytes.data(), bytes.size(), picture);
}

}  // namespace

TEST(GifDecoder, DecodesAnnotatedFile) {
    gif::Picture picture;
    ASSERT_EQ(DecodeBytes(Checkers(), picture), gif::Result::Ok);
    EXPECT_STREQ(picture.version, "89a");
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 2);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_TRUE(picture.frames[0].hasControl);
    EXPECT_EQ(picture.frames[0].control.delay, 10);
    EXPECT_EQ(picture.frames[0].pixels, (std::vector<COLORREF>{kRed, kBlue, kBlue, kRed}));
    EXPECT_FALSE(picture.incomplete);
}

TEST(GifDecoder, RefusesBrokenBlocks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        gif::Result expected;
    };
    std::vector<Case> cases{
        {"graphic control of size 5", Checkers(5), gif::Result::Corrupt},
        // clear, then the end code's neighbour 6 where only a root may stand
        {"first code not a root", Checkers(4, 0x04 | (6 << 3)), gif::Result::Corrupt},
        {"no bytes", {}, gif::Result::NotGif},
        {"header only", {'G', 'I', 'F', '8', '9', 'a'}, gif::Result::NotGif},
        {"version 88a", {'G', 'I', 'F', '8', '8', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B}, gif::Result::NotGif},
        {"zero-size screen", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 2, 0, 0, 0, 0, 0x3B}, gif::Result::Corrupt},
        {"unknown block byte", {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x55}, gif::Result::Corrupt},
        {"no trailer, no frame", {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0}, gif::Result::Truncated},
    };
    for (const Case& c : cases) {
        gif::Picture picture;
        EXPECT_EQ(DecodeBytes(c.bytes, picture), c.expected) << c.what;
        EXPECT_TRUE(picture.frames.empty()) << c.what;
    }
}

TEST(GifDecoder, EveryCutOfAFileStaysInBounds) {
    // Two frames; cutting inside the second keeps the first.
    std::vector<uint8_t> bytes = Checkers();
    bytes.pop_back();  // trailer
    std::vector<uint8_t> second(bytes.begin() + 19, bytes.end());  // graphic control .. sub-blocks
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.push_back(0x3B);
    // The first frame is whole once its last pixel's code is read: the two
    // data bytes after the header (19), the graphic control (8), the
    // descriptor (10), the root size and the sub-block's length byte.
    const size_t firstEnd = 19 + 8 + 10 + 1 + 1 + 2;

    for (size_t length = 0; length <= bytes.size(); ++length) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(length));  // exact size: ASan sees overreads
        gif::Picture picture;
        gif::Result result = gif::Decode(cut.data(), cut.size(), picture);
        if (length == bytes.size()) {
            EXPECT_EQ(result, gif::Result::Ok);
            EXPECT_EQ(picture.frames.size(), 2u);
            EXPECT_FALSE(picture.incomplete);
        } else if (length >= firstEnd) {
            EXPECT_EQ(result, gif::Result::Ok) << length;
            EXPECT_GE(picture.frames.size(), 1u) << length;
            EXPECT_TRUE(picture.incomplete) << length;
            EXPECT_EQ(picture.frames[0].pixels, (std::vector<COLORREF>{kRed, kBlue, kBlue, kRed})) << length;
        } else {
            EXPECT_NE(result, gif::Result::Ok) << length;
            EXPECT_TRUE(picture.frames.empty()) << length;
        }
    }
}

TEST(GifDecoder, HoldsSizesToTheBudget) {
    gif::Budget small;
    small.maxSide = 1;
    gif::Picture picture;
    std::vector<uint8_t> checkers = Checkers();
    EXPECT_EQ(gif::Decode(checkers.data(), checkers.size(), picture, small), gif::Result::OverBudget);

    // Room for one 2 x 2 frame (16 bytes) but not two: the first is kept.
    std::vector<uint8_t> bytes = Checkers();
    bytes.pop_back();
    std::vector<uint8_t> second(bytes.begin() + 19, bytes.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.push_back(0x3B);
    gif::Budget oneFrame;
    oneFrame.maxBytes = 16;
    ASSERT_EQ(gif::Decode(bytes.data(), bytes.size(), picture, oneFrame), gif::Result::Ok);
    EXPECT_EQ(picture.frames.size(), 1u);
    EXPECT_TRUE(picture.incomplete);
}

TEST(GifDecoder, TransparentKeyNeverMatchesAVisibleColour) {
    COLORREF table[256] = {};
    for (int i = 0; i < 256; ++i) table[i] = RGB(BYTE(i), 1, 2);
    // Unique colour: the key is the colour itself.
    EXPECT_EQ(gif::TransparentKey(table, 7), RGB(7, 1, 2));
    // Shared colour: the smallest multiple of 16 that no entry has.
    table[8] = table[7];
    EXPECT_EQ(gif::TransparentKey(table, 7), 0u);
    table[0] = 0;
    EXPECT_EQ(gif::TransparentKey(table, 7), 16u);
}
