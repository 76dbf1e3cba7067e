// Inside the platform layer: fonts through fontconfig and FreeType. A
// SizedFont is one face at one pixel size; it renders each glyph once and
// keeps it, so repeated text costs a table look-up and a blend per glyph.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Gdi.h"

namespace platform::ui {

struct Glyph {
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top edge
    int width = 0;
    int height = 0;
    int advance = 0;  // pixels the pen moves on
    std::vector<uint8_t> coverage;  // width x height
};

class SizedFont {
public:
    SizedFont(void* face, int pixelSize, bool embolden, LONG weight);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    // Thread-safe; the reference stays valid as long as the font.
    const Glyph& GetGlyph(char32_t code);
    void GetMetrics(TEXTMETRICW& metrics) const { metrics = metrics_; }
    int Ascent() const { return metrics_.tmAscent; }
    int Height() const { return metrics_.tmHeight; }
    int AverageWidth() const { return metrics_.tmAveCharWidth; }

private:
    const Glyph& Render(char32_t code);

    void* face_;  // FT_Face, owned
    bool embolden_;
    TEXTMETRICW metrics_{};
    std::mutex lock_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    // Glyphs of the first 256 code points, published once rendered, so that
    // most text never takes the lock.
    std::atomic<const Glyph*> latin_[256] = {};
};

// The font that `font` asks for; never null (falls back to the default
// face when nothing matches).
std::shared_ptr<SizedFont> ResolveFont(const LOGFONTW& font);
// The host file behind a face name, as the tests and tools want to know.
std::string FontFileFor(const std::u16string& face, LONG weight);
int AddFontFile(const std::string& hostPath);
bool RemoveFontFile(const std::string& hostPath);
std::vector<std::u16string> FontFamilies();

// UTF-16 to code points (an unpaired surrogate becomes U+FFFD).
std::u32string CodePoints(LPCWSTR text, int length);

}  // namespace platform::ui
