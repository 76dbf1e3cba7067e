// Location family (0x0002): the user information that carries this
// client's capability list.
#pragma once

#include "snacwire/CICQPacket.h"
#include "snacwire/Capabilities.h"

// 0x0002/0x0004: one TLV 5 with the capability identifiers.
class CCLI_SETUSERINFO : public CClientPacket<CSNACPacket> {
public:
    enum class Form {
        SignOn,    // the twelve capabilities of the sign-on
        Short,     // the running session's list without an extended status
        Extended,  // the same list followed by the extended status picture
    };
    CCLI_SETUSERINFO(WORD sequence, DWORD requestId, Form form, const CapabilityBytes& extendedStatus = {})
        : CClientPacket(sequence, 0, 0x0002, 0x0004, 0, requestId), m_form(form), m_extendedStatus(extendedStatus) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

    // This client's desktop identification: the maker's prefix and " 2005a".
    static CapabilityBytes DesktopIdentification();

private:
    Form m_form;
    CapabilityBytes m_extendedStatus;
};
