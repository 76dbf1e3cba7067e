// The code-list reader from any bytes: odd byte counts, missing separators,
// overlong lines and stray byte-order marks stay inside the input, and no
// text is longer than a line may be.
#include <cstdint>
#include <vector>

#include "snacwire/CDataList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    std::vector<BYTE> input(data, data + size);  // exact-size copy: overreads are caught
    CDataList list;
    list.LoadBytes(input.data(), input.size());
    if (list.Entries().size() > size / 2 + 1) __builtin_trap();
    for (const auto& [code, text] : list.Entries())
        if (text.GetLength() > CDataList::kMaxLine || list.Lookup(code) != text) __builtin_trap();
    return 0;
}
