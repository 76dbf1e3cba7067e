// UTF-8 import and export of strings: any bytes import without reading past
// them, and whatever imports exports back to the same bytes when it was
// valid UTF-8 without zero bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<unsigned char> input(data, data + size);  // exact-size copy: overreads are caught
    CString text = CString::ImportUTF8(input.data(), static_cast<int>(input.size()));

    int needed = CString::EncodeUTF8(text, nullptr, 0);
    if (needed < 1) __builtin_trap();
    std::vector<unsigned char> out(static_cast<size_t>(needed));
    int written = CString::EncodeUTF8(text, out.data(), needed);
    if (text.GetLength() > 0 && written != needed - 1) __builtin_trap();
    if (text.GetLength() > 0) {
        std::vector<unsigned char> small(static_cast<size_t>(needed - 1));
        if (CString::EncodeUTF8(text, small.data(), needed - 1) != 0) __builtin_trap();
    }
    bool hasZero = !input.empty() && std::memchr(input.data(), 0, input.size()) != nullptr;
    if (text.GetLength() > 0 && !hasZero &&
        (static_cast<size_t>(written) != input.size() || std::memcmp(out.data(), input.data(), input.size()) != 0))
        __builtin_trap();

    // The same bytes through the code-page constructors.
    CString ansi(reinterpret_cast<const char*>(input.data()), static_cast<int>(input.size()), 0);
    CString cyrillic(reinterpret_cast<const char*>(input.data()), static_cast<int>(input.size()), 1251);
    if (cyrillic.GetLength() > static_cast<int>(input.size())) __builtin_trap();
    char* back = cyrillic.GetMultiByteBuffer();
    cyrillic.FreeMultiByteBuffer(back);
    return 0;
}
