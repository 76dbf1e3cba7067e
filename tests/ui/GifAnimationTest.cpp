// Animation on the headless clock (time stands still until a test moves
// it), drawing into a window, and the picture cache shared by threads.
#include <memory>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "controls/CGIFImage.h"

namespace {

// A window that draws the pictures given to it.
std::vector<CGIFImage*> s_painted;

LRESULT CALLBACK PictureWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        for (CGIFImage* image : s_painted) image->Draw(dc, window, client);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class GifAnimation : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = PictureWindow;
        windowClass.lpszClassName = u"GifAnimationTest";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, u"GifAnimationTest", u"Pictures", WS_VISIBLE, 0, 40, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        s_painted.clear();
    }
    void TearDown() override {
        s_painted.clear();
        DestroyWindow(m_window);
        DeviceTest::TearDown();
    }
    // The screen's pixel at a point of the window's client area.
    COLORREF At(int x, int y) {
        POINT p{x, y};
        ClientToScreen(m_window, &p);
        return DeviceGetPixel(p.x, p.y);
    }
    void Pass(DWORD milliseconds) {
        DeviceAdvanceTime(milliseconds);
        DeviceRunUntilIdle();
    }

    HWND m_window = nullptr;
};

}  // namespace

TEST_F(GifAnimation, StepsFramesByTheirDelaysAndWraps) {
    CGIFImage image;
    ASSERT_EQ(image.Load(CorpusGif("anim_delays").c_str()), 1);
    s_painted.push_back(&image);
    image.Show(m_window, 10, 10);
    DeviceRunUntilIdle();
    EXPECT_TRUE(image.IsAnimating());
    EXPECT_EQ(At(11, 11), RGB(255, 0, 0));
    EXPECT_EQ(At(9, 9), RGB(255, 255, 255));  // outside the picture

    struct Step {
        DWORD pass;
        int frame;
        COLORREF colour;
    };
    // Delays of 10 and 20 hundredths: 100 ms on frame 0, 200 ms on frame 1.
    for (Step step : {Step{99, 0, RGB(255, 0, 0)}, Step{1, 1, RGB(0, 255, 0)}, Step{199, 1, RGB(0, 255, 0)},
                      Step{1, 0, RGB(255, 0, 0)}, Step{100, 1, RGB(0, 255, 0)}}) {
        Pass(step.pass);
        EXPECT_EQ(image.GetCurrentFrame(), step.frame) << DeviceTime();
        EXPECT_EQ(At(12, 12), step.colour) << DeviceTime();
    }
}

TEST_F(GifAnimation, ZeroDelaysStepAtTheUsualPace) {
    CGIFImage image;
    ASSERT_EQ(image.Load(CorpusGif("zero_delay").c_str()), 1);
    EXPECT_EQ(image.GetFrameDelay(0), 100u);
    image.Show(m_window, 0, 0);
    Pass(99);
    EXPECT_EQ(image.GetCurrentFrame(), 0);
    Pass(1);
    EXPECT_EQ(image.GetCurrentFrame(), 1);
}

TEST_F(GifAnimation, SingleFrameStartsNoTimerAndShowActsOnce) {
    CGIFImage still;
    ASSERT_EQ(still.Load(CorpusGif("still87a").c_str()), 1);
    still.Show(m_window, 0, 0);
    EXPECT_FALSE(still.IsAnimating());

    CGIFImage moving;
    ASSERT_EQ(moving.Load(CorpusGif("anim_delays").c_str()), 1);
    moving.Show(m_window, 5, 5);
    moving.Show(m_window, 50, 50);  // ignored: already shown
    s_painted.push_back(&moving);
    InvalidateRect(m_window, nullptr, FALSE);
    DeviceRunUntilIdle();
    EXPECT_EQ(At(6, 6), RGB(255, 0, 0));
    EXPECT_EQ(At(51, 51), RGB(255, 255, 255));
}

TEST_F(GifAnimation, CopiesAnimateOnTheirOwnAndOutliveTheOriginal) {
    int readsBefore = CGIFImage::GetFileReadCount();
    auto original = std::make_unique<CGIFImage>();
    ASSERT_EQ(original->Load(CorpusGif("anim_delays").c_str()), 1);
    original->Show(m_window, 0, 0);
    CGIFImage copy(*original);
    CGIFImage assigned;
    assigned = *original;
    EXPECT_FALSE(copy.IsAnimating());
    EXPECT_FALSE(assigned.IsAnimating());
    copy.Show(m_window, 20, 0);
    assigned.Show(m_window, 40, 0);
    EXPECT_TRUE(copy.IsAnimating());
    EXPECT_TRUE(assigned.IsAnimating());

    // The file is read at most once (not at all when an earlier test
    // already cached it).
    EXPECT_LE(CGIFImage::GetFileReadCount() - readsBefore, 1);

    original.reset();  // its timer fires into nothing and stops
    Pass(100);
    EXPECT_EQ(copy.GetCurrentFrame(), 1);
    EXPECT_EQ(assigned.GetCurrentFrame(), 1);
    Pass(200);
    EXPECT_EQ(copy.GetCurrentFrame(), 0);
    EXPECT_EQ(assigned.GetCurrentFrame(), 0);
}

TEST_F(GifAnimation, CacheIsSharedSafelyByTwoThreads) {
    // The smiley preload fills the cache on its own thread while the window
    // thread loads and draws the same files.
    std::vector<std::u16string> files;
    for (const char* name : {"still87a", "anim_delays", "interlaced", "disposal2", "disposal3", "local_table",
                             "lzw_full_clear", "lzw_deferred_clear", "plain_text", "zero_delay"})
        files.push_back(CorpusGif(name));

    std::vector<const COLORREF*> seen[2];
    auto work = [&](int which) {
        for (int round = 0; round < 20; ++round)
            for (const std::u16string& file : files) {
                CGIFImage image;
                if (!image.Load(file.c_str())) continue;
                image.FullRender();
                const COLORREF* pixels = nullptr;
                COLORREF key = 0;
                image.GetFramePixels(0, pixels, key);
                if (round == 19) seen[which].push_back(pixels);
            }
    };
    std::thread preload(work, 0);
    work(1);
    preload.join();
    // Both threads ended with the same decoded files.
    ASSERT_EQ(seen[0].size(), files.size());
    EXPECT_EQ(seen[0], seen[1]);
}
