// TLV collections parsed from any bytes: nothing is read past the input,
// and what was parsed serializes back to a prefix-wise equal block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/CTLV.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 17) return 0;
    std::vector<BYTE> input(data, data + size);  // exact-size copy: overreads are caught
    CTLVCol collection;
    int parsedSize = collection.Unpack(input.data(), static_cast<int>(input.size()));
    if (parsedSize != collection.GetDataLength() || parsedSize > static_cast<int>(size)) __builtin_trap();

    // Records are read back to back from the start: the serialized
    // collection is the input's first parsedSize bytes.
    BYTE* block = collection.GetBuffer(0);
    if (parsedSize > 0 && std::memcmp(block, input.data(), static_cast<size_t>(parsedSize)) != 0) __builtin_trap();

    // Reparsing the serialized block gives the same records, except a
    // zero-length record at the very end, which the tail rule drops.
    CTLVCol again;
    again.Unpack(block, parsedSize);
    if (again.size() > collection.size()) __builtin_trap();
    std::free(block);

    // The single-record constructor, called the way callers must: only when
    // the header and the declared data are inside the input.
    if (size >= 4) {
        size_t length = static_cast<size_t>(input[2]) << 8 | input[3];
        if (4 + length <= size) {
            CTLV record(input.data());
            if (record.GetDataLength() != length) __builtin_trap();
        }
    }
    for (const CTLV& record : collection) (void)collection.GetTLV(record.GetType());
    BYTE* little = collection.GetBuffer(1);
    std::free(little);
    return 0;
}
