// The demo server's data file read from any bytes: nothing is read past the
// input, and whatever the reader takes is written out again and read back
// as the same data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/demoserver/DemoStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    demo::DemoData read;
    std::string error;
    if (!demo::Parse(input, read, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    demo::DemoData again;
    if (!demo::Parse(demo::Serialize(read), again, error) || !(again == read)) __builtin_trap();
    return 0;
}
