// The generated corpus (tools/gifgen/make_corpus.py), one file per case,
// loaded through CGIFImage with the composited pixels asserted.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "UiTestSupport.h"
#include "controls/CGIFImage.h"

namespace {

// One-letter colour names keep the expected pixel tables short enough to read row by row.
constexpr COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), W = RGB(255, 255, 255),
                   Y = RGB(255, 255, 0);
// RGB never sets the top byte, so all bits set can't equal any colour; a frame with no transparent
// pixels reports it as its key.
constexpr COLORREF kOpaque = 0xFFFFFFFFu;

// A frame's composited pixels and transparency key, copied out of the image so they can be
// compared with plain vector equality.
struct Frame {
    std::vector<COLORREF> pixels;
    COLORREF key;
};

// Reads width times height COLORREFs from each frame's pixel pointer, so it expects every frame to
// be the whole composited screen rather than just the frame's own rectangle; a failed
// GetFramePixels is recorded but the loop goes on.
std::vector<Frame> Frames(CGIFImage& image) {
    std::vector<Frame> frames;
    SIZE size = image.GetSize();
    for (int i = 0; i < image.GetFrameCount(); ++i) {
        const COLORREF* pixels = nullptr;
        COLORREF key = 0;
        EXPECT_TRUE(image.GetFramePixels(i, pixels, key));
        frames.push_back(Frame{std::vector<COLORREF>(pixels, pixels + size.cx * size.cy), key});
    }
    return frames;
}

// A frame painted in one colour throughout, as most cases below are.
std::vector<COLORREF> Fill(int count, COLORREF colour) {
    return std::vector<COLORREF>(size_t(count), colour);
}

}  // namespace

class GifCorpus : public DeviceTest {};

TEST_F(GifCorpus, FilesThatLoad) {
    struct Case {
        const char* file;
        int width, height;
        // Row-major pixels of the whole screen after each frame, with width times height entries.
        std::vector<std::vector<COLORREF>> frames;  // pixels of each frame
    };
    // In "interlaced" row y is the (y mod 4)th of R, G, B, W, so rows put in the wrong place by
    // the pass order show up as a changed colour.
    std::vector<Case> cases{
        {"still87a", 4, 4, {{R, G, B, W, R, G, B, W, R, G, B, W, R, G, B, W}}},
        {"anim_delays", 4, 4, {Fill(16, R), Fill(16, G)}},
        {"zero_delay", 2, 2, {Fill(4, R), Fill(4, B)}},
        // rows stored in the four-pass order land where they belong
        {"interlaced", 3, 10, {{R, R, R, G, G, G, B, B, B, W, W, W, R, R, R, G, G, G, B, B, B, W, W, W, R, R, R,
                                G, G, G}}},
        {"local_table", 4, 1, {{Y, B, G, R}}},
        // disposal 2 clears the square the previous frame drew, to the background
        {"disposal2", 4, 4,
         {Fill(16, R), {R, R, R, R, R, B, B, R, R, B, B, R, R, R, R, R},
          {G, R, R, R, R, W, W, R, R, W, W, R, R, R, R, R}}},
        // disposal 3 goes back to the frame before the square
        {"disposal3", 4, 4,
         {Fill(16, R), {R, R, R, R, R, B, B, R, R, B, B, R, R, R, R, R},
          {R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, G}}},
        {"plain_text", 2, 2, {Fill(4, B)}},
        {"partly_outside", 3, 3, {{W, W, W, W, W, W, W, W, R}}},
        {"frame_outside", 2, 2, {Fill(4, W)}},
        {"zero_size_frame", 2, 2, {Fill(4, G)}},
        {"no_trailer", 2, 2, {Fill(4, G)}},
        {"no_end_code", 2, 2, {Fill(4, G)}},
        {"odd_extensions", 2, 2, {Fill(4, G)}},
        // the second frame breaks off: the whole first one is kept
        {"truncated_second", 4, 4, {Fill(16, R)}},
    };
    for (const Case& c : cases) {
        CGIFImage image;
        // ASSERT ends the test at the first file that won't load; the file name after << says
        // which one it was.
        ASSERT_EQ(image.Load(CorpusGif(c.file).c_str()), 1) << c.file;
        EXPECT_EQ(image.GetSize().cx, c.width) << c.file;
        EXPECT_EQ(image.GetSize().cy, c.height) << c.file;
        std::vector<Frame> frames = Frames(image);
        // Checked before the loop so that c.frames[i] stays in range.
        ASSERT_EQ(frames.size(), c.frames.size()) << c.file;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].pixels, c.frames[i]) << c.file << " frame " << i;
            // None of these cases has a transparent colour, so each frame reports the opaque key.
            EXPECT_EQ(frames[i].key, kOpaque) << c.file << " frame " << i;
        }
    }
}

TEST_F(GifCorpus, FilesThatFail) {
    // A bad version, a cut first frame, sizes over the limit, a code past the table and a path
    // with no file all load as 0, leaving no frames and a zero size.
    for (const char* file : {"bad_version", "truncated_first", "oversized_screen", "oversized_image",
                             "code_past_table", "missing_file"}) {
        CGIFImage image;
        EXPECT_EQ(image.Load(CorpusGif(file).c_str()), 0) << file;
        EXPECT_EQ(image.GetFrameCount(), 0) << file;
        EXPECT_EQ(image.GetSize().cx, 0) << file;
        // Drawing and showing a picture without data do nothing.
        RECT clip{0, 0, 240, 320};
        // With no frames, Draw and Show are given null handles, and neither call may use them.
        image.Draw(nullptr, nullptr, clip);
        image.Show(nullptr, 0, 0);
        EXPECT_FALSE(image.IsAnimating()) << file;
    }
}

TEST_F(GifCorpus, SharedTransparentColourGetsAKeyOfItsOwn) {
    // Index 1 is transparent, and red is entry 0's colour as well: the key
    // must be a colour no entry has, so the red pixel stays visible.
    CGIFImage image;
    ASSERT_EQ(image.Load(CorpusGif("transparent_shared").c_str()), 1);
    std::vector<Frame> frames = Frames(image);
    ASSERT_EQ(frames.size(), 1u);
    // The transparent pixel in the middle reads as the key itself, 16, so drawing that leaves out
    // key-coloured pixels leaves out only it and keeps the red one.
    EXPECT_EQ(frames[0].key, 16u);
    EXPECT_EQ(frames[0].pixels, (std::vector<COLORREF>{R, 16u, G}));
}

TEST_F(GifCorpus, FullCodeTableWithAndWithoutClear) {
    CGIFImage cleared, deferred;
    ASSERT_EQ(cleared.Load(CorpusGif("lzw_full_clear").c_str()), 1);
    ASSERT_EQ(deferred.Load(CorpusGif("lzw_deferred_clear").c_str()), 1);
    // A table cleared as soon as it fills and a table kept full until a later clear have to decode
    // to the same image.
    std::vector<Frame> a = Frames(cleared), b = Frames(deferred);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].pixels, b[0].pixels);
    // Grey levels at a few places, as an independent decoder reads them.
    auto grey = [](BYTE v) { return RGB(v, v, v); };
    EXPECT_EQ(a[0].pixels[0], grey(231));
    // The image is 100 x 100, so pixel (x, y) is at y * 100 + x; this one is the bottom-right
    // corner.
    EXPECT_EQ(a[0].pixels[99 * 100 + 99], grey(137));
    EXPECT_EQ(a[0].pixels[37 * 100 + 50], grey(160));
    EXPECT_EQ(a[0].pixels[80 * 100 + 7], grey(178));
}

TEST_F(GifCorpus, ShippedPicturesLoadFromTheProgramFolder) {
    const char* animated[] = {"aa", "ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "aj", "ak", "al",
                              "am", "an", "ao", "ap", "aq", "ar", "as", "at", "au", "av", "aw", "ax",
                              "ay", "az", "ba", "bb", "bc", "bd", "be", "bf", "bg", "bh", "bi"};
    const char* still[] = {"aa_", "ab_", "ac_", "ad_", "ae_", "af_", "ag_", "ah_", "ai_", "aj_",
                           "ak_", "al_", "am_", "an_", "ao_", "ap_", "aq_", "ar_", "as_", "at_",
                           "au_", "av_", "aw_", "ax_", "ay_", "ba_", "bb_", "bc_"};
    // Every animated smiley has at least two frames and is 20 pixels wide.
    for (const char* name : animated) {
        CGIFImage image;
        ASSERT_EQ(image.Load(ShippedGif(std::string("Smilies/Animated/") + name + ".gif").c_str()), 1) << name;
        EXPECT_GE(image.GetFrameCount(), 2) << name;
        EXPECT_EQ(image.GetSize().cx, 20) << name;
    }
    // Every still smiley has exactly one frame and is 20 pixels high.
    for (const char* name : still) {
        CGIFImage image;
        ASSERT_EQ(image.Load(ShippedGif(std::string("Smilies/Static/") + name + ".gif").c_str()), 1) << name;
        EXPECT_EQ(image.GetFrameCount(), 1) << name;
        EXPECT_EQ(image.GetSize().cy, 20) << name;
    }
    // The status pictures are numbered 00 to 32 with two digits, 33 files, each 16 pixels wide.
    for (int index = 0; index <= 32; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "StatusPictures/%02d.gif", index);
        CGIFImage image;
        ASSERT_EQ(image.Load(ShippedGif(name).c_str()), 1) << name;
        EXPECT_EQ(image.GetSize().cx, 16) << name;
        // Every picture shows something and leaves its corners out.
        const COLORREF* pixels = nullptr;
        COLORREF key = 0;
        ASSERT_TRUE(image.GetFramePixels(0, pixels, key)) << name;
        // The top-left pixel has to be the key, i.e. transparent.
        EXPECT_EQ(pixels[0], key) << name;
        // Of the first 256 pixels, a 16 x 16 picture's worth, more than 20 have to be something
        // other than the key.
        EXPECT_GT(std::count_if(pixels, pixels + 256, [&](COLORREF p) { return p != key; }), 20) << name;
    }
}
