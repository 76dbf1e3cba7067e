// An incoming channel-2 rendezvous block read as an Xtraz request (and as
// a contact's announced capabilities), and the answer text built from the
// bytes read as texts.
#include <cstddef>
#include <cstdint>

#include "core/CTLV.h"
#include "snacwire/XStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return 0;
    CTLV rendezvous(0x0005, static_cast<WORD>(size), data);
    WORD sequence = 0;
    ReadXtrazRequest(rendezvous, sequence);
    // The same bytes as a contact's presence capabilities (TLV 0x000D).
    CTLVCol presence;
    presence.push_back(CTLV(0x000D, static_cast<WORD>(size), data));
    if (ContactXStatusIndex(presence) >= kXStatusCount) __builtin_trap();
    // Any UTF-16 text, unpaired surrogates included, gives a bounded answer.
    size_t half = size / 4 * 2;
    std::u16string title(reinterpret_cast<const char16_t*>(data), half / 2);
    std::u16string description(reinterpret_cast<const char16_t*>(data + half), (size - half) / 2);
    for (char16_t& unit : title) if (unit == 0) unit = u' ';
    for (char16_t& unit : description) if (unit == 0) unit = u' ';
    std::string answer = XtrazAnswerText(CString(u"123456"), size % 33, CString(title.c_str()), CString(description.c_str()));
    if (answer.size() > kXtrazAnswerMax) __builtin_trap();
    return 0;
}
