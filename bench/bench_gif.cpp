// Decoding GIF files into full composited frames: this program's decoder
// against giflib (Debian's libgif) in the same run, on the 63 shipped
// smilies and a screen-sized animated picture. Both decode from memory and
// both end with every frame composited into a full-size colour picture.
// Goal: this decoder takes no longer than giflib (the ratio is printed).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "controls/GifDecoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector rather than an error.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 35 animated and 28 still smilies, 63 files in all, read from the source tree.
std::vector<Bytes> Smilies() {
    static const char* animated[] = {"aa", "ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "aj", "ak", "al",
                                     "am", "an", "ao", "ap", "aq", "ar", "as", "at", "au", "av", "aw", "ax",
                                     "ay", "az", "ba", "bb", "bc", "bd", "be", "bf", "bg", "bh", "bi"};
    static const char* still[] = {"aa_", "ab_", "ac_", "ad_", "ae_", "af_", "ag_", "ah_", "ai_", "aj_",
                                  "ak_", "al_", "am_", "an_", "ao_", "ap_", "aq_", "ar_", "as_", "at_",
                                  "au_", "av_", "aw_", "ax_", "ay_", "ba_", "bb_", "bc_"};
    std::vector<Bytes> files;
    std::string root = ZAVO_SOURCE_DIR "/assets/Smilies/";
    for (const char* name : animated) files.push_back(ReadFile(root + "Animated/" + name + ".gif"));
    for (const char* name : still) files.push_back(ReadFile(root + "Static/" + name + ".gif"));
    return files;
}

std::vector<Bytes> ScreenPicture() {
    return {ReadFile(ZAVO_SOURCE_DIR "/bench/data/anim_240x320.gif")};
}

// giflib: read everything, then composite each frame over the previous one
// (disposal and transparency as the graphics control blocks say).
struct Memory {
    const Bytes* bytes;
    size_t pos;
};

// Input callback for giflib: copies at most count bytes from the current position and advances it,
// returning 0 once the buffer is used up.
int ReadMemory(GifFileType* file, GifByteType* out, int count) {
    auto* memory = static_cast<Memory*>(file->UserData);
    size_t left = memory->bytes->size() - memory->pos;
    size_t n = std::min(left, size_t(count));
    std::memcpy(out, memory->bytes->data() + memory->pos, n);
    memory->pos += n;
    return int(n);
}

size_t DecodeWithGiflib(const Bytes& bytes) {
    Memory memory{&bytes, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&memory, ReadMemory, &error);
    // A file giflib cannot open counts as zero frames.
    if (!file) return 0;
    size_t frames = 0;
    if (DGifSlurp(file) == GIF_OK) {
        const int width = file->SWidth, height = file->SHeight;
        // The canvas starts all zero and is shared across frames, so each frame draws over what
        // the previous one left.
        std::vector<uint32_t> canvas(size_t(width) * height, 0), previous;
        std::vector<std::vector<uint32_t>> out;
        for (int i = 0; i < file->ImageCount; ++i) {
            const SavedImage& image = file->SavedImages[i];
            GraphicsControlBlock control{};
            // Starts with no transparent colour, so a frame without a control block is drawn fully
            // opaque.
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(file, i, &control);
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
            // A frame with neither a local nor a global colour table is skipped and not counted.
            if (!map) continue;
            // Saved before drawing so the canvas can be put back after this frame is captured.
            if (control.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
            const GifImageDesc& d = image.ImageDesc;
            // Both loops stop at the screen edge, clipping frames that extend past the logical
            // screen.
            for (int y = 0; y < d.Height && d.Top + y < height; ++y)
                for (int x = 0; x < d.Width && d.Left + x < width; ++x) {
                    int index = image.RasterBits[y * d.Width + x];
                    // Transparent and out-of-table indices leave the canvas pixel untouched.
                    if (index == control.TransparentColor || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    // Packs red in the low byte, then green and blue; for example red 0x12, green
                    // 0x34, blue 0x56 gives 0x00563412.
                    canvas[size_t(d.Top + y) * width + d.Left + x] = c.Red | (c.Green << 8) | (c.Blue << 16);
                }
            // A full copy of the canvas per frame, so the output holds every composited picture,
            // as the decoder under comparison does.
            out.push_back(canvas);
            // Disposal happens after the snapshot, so it affects only the next frame; the fill
            // width is clamped to the part of the frame inside the screen.
            if (control.DisposalMode == DISPOSE_BACKGROUND)
                for (int y = 0; y < d.Height && d.Top + y < height; ++y)
                    std::fill_n(canvas.begin() + ptrdiff_t(d.Top + y) * width + d.Left,
                                std::max(0, std::min(d.Width, width - d.Left)), 0u);
            else if (control.DisposalMode == DISPOSE_PREVIOUS)
                canvas = previous;
        }
        frames = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    DGifCloseFile(file, &error);
    return frames;
}

// The frame count comes from the picture, whatever Decode itself returns.
size_t DecodeWithZavo(const Bytes& bytes) {
    gif::Picture picture;
    gif::Decode(bytes.data(), bytes.size(), picture);
    benchmark::DoNotOptimize(picture.frames.data());
    return picture.frames.size();
}

// Decoder and file source are fixed at compile time, so all four benchmarks share one loop.
template <size_t (*Decode)(const Bytes&), std::vector<Bytes> (*Files)()>
void Measure(benchmark::State& state) {
    // Files are read once, outside the timed loop.
    std::vector<Bytes> files = Files();
    size_t frames = 0;
    for (auto _ : state)
        for (const Bytes& file : files) frames += Decode(file);
    // A total of zero, for example when the files are not found, marks the run failed instead of
    // reporting an empty time.
    if (frames == 0) state.SkipWithError("nothing decoded");
}

void BM_Smilies_Zavo(benchmark::State& state) { Measure<DecodeWithZavo, Smilies>(state); }
void BM_Smilies_Giflib(benchmark::State& state) { Measure<DecodeWithGiflib, Smilies>(state); }
void BM_Screen240x320_Zavo(benchmark::State& state) { Measure<DecodeWithZavo, ScreenPicture>(state); }
void BM_Screen240x320_Giflib(benchmark::State& state) { Measure<DecodeWithGiflib, ScreenPicture>(state); }
BENCHMARK(BM_Smilies_Zavo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Smilies_Giflib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen240x320_Zavo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen240x320_Giflib)->Unit(benchmark::kMicrosecond);

// Remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only plain iteration runs without errors, keyed by name, so aggregates never overwrite
    // them; the console output is unchanged.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() {
        for (const char* what : {"Smilies", "Screen240x320"}) {
            std::string ours = std::string("BM_") + what + "_Zavo", theirs = std::string("BM_") + what + "_Giflib";
            // A pair is skipped unless both of its benchmarks ran, for example when a filter
            // selected only one.
            if (!m_times.count(ours) || !m_times.count(theirs)) continue;
            // Both times are in microseconds, so the units cancel; 120 against 100 gives 1.20 and
            // is flagged.
            double ratio = m_times[ours] / m_times[theirs];
            std::printf("%s: this decoder / giflib = %.2f (goal <= 1.00)%s\n", what, ratio,
                        ratio <= 1.0 ? "" : "  MISSED");
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

// A custom main so the ratios can be printed after all benchmarks have reported.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
