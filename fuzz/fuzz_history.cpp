// A history file's reader fed any bytes: nothing is read past the input, no
// length from the file drives an allocation past the file's size, and the
// records read always lie inside the file.
#include <cstdint>
#include <vector>

#include "app/CHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    std::vector<BYTE> input(data, data + size);  // exact-size copy: overreads are caught
    for (bool countAll : {false, true}) {
        HistoryHeader header;
        std::vector<CTLVCol> bodies;
        size_t wholeEnd = 0;
        int result = CHistory::Parse(input.data(), input.size(), header, &bodies, countAll, &wholeEnd);
        if (result != CHistory::kDone) continue;
        if (header.size > size || wholeEnd > size || wholeEnd < header.size) __builtin_trap();
        // Each record takes at least its 6-byte head.
        if (bodies.size() * 6 > wholeEnd - header.size) __builtin_trap();
        for (const CTLVCol& body : bodies) (void)CHistory::ToRecord(body);
    }
    return 0;
}
