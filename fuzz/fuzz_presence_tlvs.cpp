// A contact's presence TLVs from any bytes: the capability list, the client
// name and the maker-client kind stay inside the records they read.
#include <cstdint>
#include <vector>

#include "core/CTLV.h"
#include "snacwire/Capabilities.h"
#include "snacwire/ClientIdentification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<BYTE> input(data, data + size);  // exact-size copy: overreads are caught
    CTLVCol presence;
    presence.Unpack(input.data(), static_cast<int>(input.size()));

    CapabilityList caps = ContactCapabilities(presence);
    // Every whole identifier of 0x000D and every 16-bit value of 0x0019.
    size_t expected = 0;
    if (const CTLV* full = presence.GetTLV(0x000D)) expected += full->GetDataLength() / 16;
    if (const CTLV* shortForms = presence.GetTLV(0x0019)) expected += shortForms->GetDataLength() / 2;
    if (caps.size() != expected) __builtin_trap();

    CString name = ClientName(presence);
    (void)name.GetLength();
    int kind = MakerClientKind(presence);
    if (kind < 0 || kind > 3) __builtin_trap();
    if (const CTLV* userClass = presence.GetTLV(0x0001); userClass && userClass->GetDataLength() >= 2)
        (void)UserClassText(static_cast<WORD>(userClass->GetData()[0] << 8 | userClass->GetData()[1])).GetLength();
    return 0;
}
