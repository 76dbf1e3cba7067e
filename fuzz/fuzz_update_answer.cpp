// The update check's readers fed any bytes: the answer's leading number
// (the body of a web server's reply) and the configured address (text from
// the settings file). Nothing is read past the input.
#include <cstdint>
#include <string>
#include <vector>

#include "app/CUpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 12) return 0;
    std::vector<char> body(data, data + size);  // exact-size copy: overreads are caught
    int build = CUpdateCheck::ParseBuild(body.data(), body.size());
    if (build < 0 || build > 999999999) __builtin_trap();

    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit) text += unit;
    }
    CUpdateCheck::Address address;
    if (CUpdateCheck::ParseAddress(CString(text.c_str()), address) &&
        (address.host.GetLength() == 0 || address.port == 0))
        __builtin_trap();
    return 0;
}
