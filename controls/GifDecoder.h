// Reading a GIF file (87a or 89a) into fully composited frames.
//
// Smilies and status pictures are files a user may replace, so every read
// is checked against the end of the data and every size the file states is
// held to a budget before memory is taken for it. A file that breaks off or
// turns corrupt after one or more whole frames keeps those frames; a file
// with none fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace gif {

// What one picture may demand.
struct Budget {
    int maxSide = 4096;                  // logical screen and image width or height
    size_t maxBytes = 64u * 1024 * 1024; // all frames' pixels together (4 bytes each)
};

// From a graphic control extension.
struct Control {
    int disposal = 0;          // 0 to 7
    bool transparent = false;
    uint8_t index = 0;         // transparent colour index
    COLORREF key = 0;          // the colour that drawing leaves out (only with `transparent`)
    uint16_t delay = 0;        // hundredths of a second
};

struct Frame {
    bool hasControl = false;
    Control control;
    std::vector<COLORREF> pixels;  // logical screen width x height, 0x00BBGGRR, row by row
};

struct Picture {
    char version[4] = {};
    int width = 0;
    int height = 0;
    bool globalTable = false;
    COLORREF global[256] = {};
    std::vector<Frame> frames;
    // True when the file broke off or turned corrupt after the frames kept.
    bool incomplete = false;
};

enum class Result {
    Ok,
    NotGif,        // signature or version
    Truncated,     // the data ended before the trailer
    Corrupt,       // a block or image data that no conforming file holds
    OverBudget,    // sizes beyond the budget
};

// Decodes `size` bytes. Ok also when frames decoded whole before a failure
// are kept (`incomplete` set); otherwise `picture` holds no frames.
Result Decode(const uint8_t* data, size_t size, Picture& picture, const Budget& budget = Budget());

// The key colour for transparent index `index`: its own colour when no
// other entry of the 256-entry global table has it, otherwise the smallest
// multiple of 16 that no entry has.
COLORREF TransparentKey(const COLORREF (&global)[256], int index);

}  // namespace gif
