#include "controls/GifDecoder.h"

#include <algorithm>
#include <cstring>

namespace gif {
namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes

// Every read is checked against the end with Has() first.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    bool Has(size_t count) const { return size - pos >= count; }
    uint8_t Byte() { return data[pos++]; }
    int Word() {
        int value = data[pos] | (data[pos + 1] << 8);
        pos += 2;
        return value;
    }
};

// Skips data sub-blocks up to and including the zero length byte; false
// when the data ends first.
bool SkipSubBlocks(Reader& reader) {
    for (;;) {
        if (!reader.Has(1)) return false;
        uint8_t length = reader.Byte();
        if (length == 0) return true;
        if (!reader.Has(length)) return false;
        reader.pos += length;
    }
}

bool ReadTable(Reader& reader, int count, COLORREF* table) {
    if (!reader.Has(size_t(count) * 3)) return false;
    for (int i = 0; i < count; ++i) {
        BYTE r = reader.Byte(), g = reader.Byte(), b = reader.Byte();
        table[i] = RGB(r, g, b);
    }
    return true;
}

// The image data's codes, least significant bit first, across the
// sub-blocks that carry them.
class CodeReader {
public:
    explicit CodeReader(Reader& reader) : m_reader(reader) {}

    // The next code of `width` bits, or -1 when the data has ended (the
    // zero length sub-block, or the end of the file: see Truncated()).
    int Read(int width) {
        while (m_count < width) {
            if (m_blockLeft == 0) {
                if (m_ended) return -1;
                if (!m_reader.Has(1)) return End(true);
                m_blockLeft = m_reader.Byte();
                if (m_blockLeft == 0) return End(false);
                continue;
            }
            if (!m_reader.Has(1)) return End(true);
            m_bits |= uint32_t(m_reader.Byte()) << m_count;
            m_count += 8;
            --m_blockLeft;
        }
        int code = int(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_count -= width;
        return code;
    }

    // Skips what is left of the data after its end code; false when the file
    // ends first.
    bool Finish() {
        if (m_ended) return !m_truncated;
        if (!m_reader.Has(size_t(m_blockLeft))) return false;
        m_reader.pos += size_t(m_blockLeft);
        m_blockLeft = 0;
        m_ended = true;
        return SkipSubBlocks(m_reader);
    }

    bool Truncated() const { return m_truncated; }

private:
    int End(bool truncated) {
        m_ended = true;
        m_truncated = truncated;
        return -1;
    }

    Reader& m_reader;
    uint32_t m_bits = 0;
    int m_count = 0;
    int m_blockLeft = 0;
    bool m_ended = false;
    bool m_truncated = false;
};

enum class ImageData { Whole, Broken, Truncated };

// Variable-length-code LZW into `out` (`total` indexes). `written` tells
// how many indexes the data filled; output past `total` is dropped.
ImageData DecodeIndexes(Reader& reader, std::vector<uint8_t>& out, size_t total, size_t& written) {
    written = 0;
    if (!reader.Has(1)) return ImageData::Truncated;
    int minimum = reader.Byte();
    // Indexes are bytes: a root size above 8 (or 0) belongs to no real file.
    if (minimum < 1 || minimum > 8) return ImageData::Broken;
    const int clear = 1 << minimum;
    const int end = clear + 1;

    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t first[kMaxCodes];
    uint16_t length[kMaxCodes];
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0xFFFF;
        suffix[i] = first[i] = uint8_t(i);
        length[i] = 1;
    }
    int next = clear + 2;
    int width = minimum + 1;
    int previous = -1;
    size_t pos = 0;
    uint8_t* target = out.data();

    auto emit = [&](int code) {
        size_t stop = pos + length[code];
        for (size_t i = stop; i-- > pos;) {
            if (i < total) target[i] = suffix[code];
            code = prefix[code];
        }
        pos = stop;
    };

    CodeReader codes(reader);
    for (;;) {
        if (pos >= total) break;  // every pixel has its index: the rest is surplus
        int code = codes.Read(width);
        if (code < 0) {
            written = std::min(pos, total);
            return codes.Truncated() ? ImageData::Truncated : ImageData::Broken;
        }
        if (code == clear) {
            next = clear + 2;
            width = minimum + 1;
            previous = -1;
            continue;
        }
        if (code == end) break;
        if (previous < 0) {
            // After a clear only a root can stand alone.
            if (code >= clear) return ImageData::Broken;
            emit(code);
            previous = code;
            continue;
        }
        bool repeat = code == next;  // the string the encoder is still making
        if (code > next || (repeat && next >= kMaxCodes)) return ImageData::Broken;
        if (next < kMaxCodes) {
            prefix[next] = uint16_t(previous);
            suffix[next] = repeat ? first[previous] : first[code];
            first[next] = first[previous];
            length[next] = uint16_t(length[previous] + 1);
            ++next;
            // A full table waits for the encoder's clear code at 12 bits.
            if (next == (1 << width) && width < 12) ++width;
        }
        emit(code);
        previous = code;
    }
    written = std::min(pos, total);
    if (!codes.Finish()) return ImageData::Truncated;
    return ImageData::Whole;
}

// Rows of an interlaced image in the order they are stored.
void InterlacedRows(int height, std::vector<int>& rows) {
    rows.clear();
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = kStart[pass]; row < height; row += kStep[pass]) rows.push_back(row);
}

struct Rect {
    int left, top, right, bottom;
};

class Decoder {
public:
    Decoder(Picture& picture, const Budget& budget) : m_picture(picture), m_budget(budget) {}

    Result Run(const uint8_t* data, size_t size);

private:
    Result Fail(Result why);
    Result ReadExtension(Reader& reader);
    Result ReadImage(Reader& reader);
    bool OpenFrame(const Control* control);
    void CloseFrame();

    Picture& m_picture;
    const Budget& m_budget;
    COLORREF m_background = RGB(255, 255, 255);
    bool m_open = false;
    bool m_openPainted = false;
    Frame m_frame;
    std::vector<Rect> m_frameRects;   // where the open frame's images lie
    std::vector<Rect> m_lastRects;    // where the last closed frame's images lay
    std::vector<uint8_t> m_indexes;
    std::vector<int> m_rows;
};

Result Decoder::Fail(Result why) {
    // Frames composited whole are worth showing; the open frame counts when
    // an image was painted into it and none broke off (ReadImage drops it
    // then).
    if (m_open && m_openPainted) CloseFrame();
    if (m_picture.frames.empty()) return why;
    m_picture.incomplete = true;
    return Result::Ok;
}

void Decoder::CloseFrame() {
    m_picture.frames.push_back(std::move(m_frame));
    m_frame = Frame();
    m_lastRects.swap(m_frameRects);
    m_frameRects.clear();
    m_open = false;
}

bool Decoder::OpenFrame(const Control* control) {
    if (m_open) CloseFrame();
    size_t area = size_t(m_picture.width) * size_t(m_picture.height);
    if ((m_picture.frames.size() + 1) * area * sizeof(COLORREF) > m_budget.maxBytes) return false;

    m_frame = Frame();
    if (control) {
        m_frame.hasControl = true;
        m_frame.control = *control;
    }
    COLORREF fill = control && control->transparent ? control->key : m_background;
    const auto& frames = m_picture.frames;
    const Frame* source = nullptr;
    bool clearLast = false;
    if (!frames.empty()) {
        const Frame& last = frames.back();
        int disposal = last.hasControl ? last.control.disposal : 0;
        if (disposal == 3) {
            if (frames.size() >= 2) source = &frames[frames.size() - 2];
        } else {
            source = &last;
            clearLast = disposal == 2;
        }
    }
    if (!source) {
        m_frame.pixels.assign(area, fill);
    } else {
        m_frame.pixels = source->pixels;
        // The source's left-out pixels stay left out under this frame's key
        // (or take the fill when this frame is opaque).
        if (source->hasControl && source->control.transparent && source->control.key != fill)
            std::replace(m_frame.pixels.begin(), m_frame.pixels.end(), source->control.key, fill);
        // Restoring to the background clears only where the last images lay.
        if (clearLast) {
            for (const Rect& r : m_lastRects)
                for (int y = r.top; y < r.bottom; ++y)
                    std::fill_n(m_frame.pixels.begin() + ptrdiff_t(y) * m_picture.width + r.left, r.right - r.left,
                                fill);
        }
    }
    m_open = true;
    m_openPainted = false;
    return true;
}

Result Decoder::ReadExtension(Reader& reader) {
    if (!reader.Has(1)) return Result::Truncated;
    uint8_t label = reader.Byte();
    if (label != 0xF9) {
        // Comments, plain text (never drawn), application data and labels
        // this reader does not know are skipped by their sub-blocks.
        return SkipSubBlocks(reader) ? Result::Ok : Result::Truncated;
    }
    if (!reader.Has(6)) return Result::Truncated;
    if (reader.Byte() != 4) return Result::Corrupt;
    uint8_t packed = reader.Byte();
    Control control;
    control.disposal = (packed >> 2) & 7;
    control.transparent = packed & 1;
    control.delay = uint16_t(reader.Word());
    control.index = reader.Byte();
    if (reader.Byte() != 0) return Result::Corrupt;
    if (control.transparent) control.key = TransparentKey(m_picture.global, control.index);
    return OpenFrame(&control) ? Result::Ok : Result::OverBudget;
}

Result Decoder::ReadImage(Reader& reader) {
    if (!reader.Has(9)) return Result::Truncated;
    int left = reader.Word(), top = reader.Word(), width = reader.Word(), height = reader.Word();
    uint8_t packed = reader.Byte();
    if (width > m_budget.maxSide || height > m_budget.maxSide) return Result::OverBudget;
    COLORREF local[256] = {};
    bool hasLocal = packed & 0x80;
    if (hasLocal && !ReadTable(reader, 2 << (packed & 7), local)) return Result::Truncated;
    const COLORREF* table = hasLocal ? local : m_picture.global;

    size_t total = size_t(width) * size_t(height);
    m_indexes.resize(total);
    size_t written = 0;
    ImageData outcome = DecodeIndexes(reader, m_indexes, total, written);
    if (outcome != ImageData::Whole && written < total) {
        // Half an image is not a frame: drop the one it was painting into.
        m_open = false;
        m_frame = Frame();
        return outcome == ImageData::Truncated ? Result::Truncated : Result::Corrupt;
    }

    if (!m_open && !OpenFrame(nullptr)) return Result::OverBudget;
    if (packed & 0x40)
        InterlacedRows(height, m_rows);
    else {
        m_rows.resize(size_t(height));
        for (int i = 0; i < height; ++i) m_rows[size_t(i)] = i;
    }
    const Control& control = m_frame.control;
    bool transparent = m_frame.hasControl && control.transparent;
    int screenWidth = m_picture.width, screenHeight = m_picture.height;
    for (int stored = 0; stored < height; ++stored) {
        int y = top + m_rows[size_t(stored)];
        if (y >= screenHeight) continue;
        const uint8_t* row = m_indexes.data() + size_t(stored) * size_t(width);
        COLORREF* out = m_frame.pixels.data() + size_t(y) * size_t(screenWidth);
        int columns = std::min(width, screenWidth - left);
        for (int x = 0; x < columns; ++x) {
            uint8_t index = row[x];
            if (transparent && index == control.index) continue;
            COLORREF colour = table[index];
            // A visible pixel must never match the key, or it would vanish.
            if (transparent && colour == control.key) colour ^= 1;
            out[left + x] = colour;
        }
    }
    int right = std::min(left + width, screenWidth), bottom = std::min(top + height, screenHeight);
    if (left < right && top < bottom) m_frameRects.push_back(Rect{left, top, right, bottom});
    m_openPainted = true;
    if (outcome == ImageData::Truncated) return Result::Truncated;  // whole, but the file ends here
    return Result::Ok;
}

Result Decoder::Run(const uint8_t* data, size_t size) {
    m_picture = Picture();
    Reader reader{data, size};
    if (!reader.Has(13)) return Result::NotGif;
    if (std::memcmp(data, "GIF", 3) != 0) return Result::NotGif;
    if (std::memcmp(data + 3, "87a", 3) != 0 && std::memcmp(data + 3, "89a", 3) != 0) return Result::NotGif;
    std::memcpy(m_picture.version, data + 3, 3);
    reader.pos = 6;
    m_picture.width = reader.Word();
    m_picture.height = reader.Word();
    uint8_t packed = reader.Byte();
    uint8_t background = reader.Byte();
    reader.Byte();  // aspect ratio
    if (m_picture.width == 0 || m_picture.height == 0) return Result::Corrupt;
    if (m_picture.width > m_budget.maxSide || m_picture.height > m_budget.maxSide) return Result::OverBudget;
    m_picture.globalTable = packed & 0x80;
    if (m_picture.globalTable) {
        if (!ReadTable(reader, 2 << (packed & 7), m_picture.global)) return Result::Truncated;
        m_background = m_picture.global[background];
    }

    for (;;) {
        if (!reader.Has(1)) return Fail(Result::Truncated);
        Result step = Result::Ok;
        switch (reader.Byte()) {
        case 0x21:
            step = ReadExtension(reader);
            break;
        case 0x2C:
            step = ReadImage(reader);
            break;
        case 0x3B:
            if (m_open) CloseFrame();
            return Result::Ok;
        default:
            return Fail(Result::Corrupt);
        }
        if (step != Result::Ok) return Fail(step);
    }
}

}  // namespace

COLORREF TransparentKey(const COLORREF (&global)[256], int index) {
    COLORREF colour = global[index & 0xFF];
    int uses = 0;
    for (COLORREF entry : global) uses += entry == colour;
    if (uses == 1) return colour;
    for (COLORREF key = 0; key < 0xFFFFFF; key += 16)
        if (std::find(std::begin(global), std::end(global), key) == std::end(global)) return key;
    return 0xFFFFFF;  // unreachable: 256 entries cannot hold every multiple of 16
}

Result Decode(const uint8_t* data, size_t size, Picture& picture, const Budget& budget) {
    Decoder decoder(picture, budget);
    Result result = data ? decoder.Run(data, size) : Result::NotGif;
    if (result != Result::Ok) picture.frames.clear();
    return result;
}

}  // namespace gif
