// Buddy family (0x0003): registering contacts for presence notices.
#pragma once

#include <utility>
#include <vector>

#include "core/CString.h"
#include "core/CTLV.h"
#include "snacwire/CICQPacket.h"

// 0x0003/0x0004 (add) and 0x0003/0x0005 (remove): identifiers, each as a
// length byte and its bytes in the device's code page.
class CCLI_BUDDYLIST_ADD : public CClientPacket<CSNACPacket> {
public:
    // Keeps its own copy of the identifiers, like every packet here.
    CCLI_BUDDYLIST_ADD(WORD sequence, DWORD requestId, std::vector<CString> ids, WORD subtype = 0x0004)
        : CClientPacket(sequence, 0, 0x0003, subtype, 0, requestId), m_ids(std::move(ids)) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    std::vector<CString> m_ids;
};

class CCLI_BUDDYLIST_REMOVE : public CCLI_BUDDYLIST_ADD {
public:
    CCLI_BUDDYLIST_REMOVE(WORD sequence, DWORD requestId, std::vector<CString> ids)
        : CCLI_BUDDYLIST_ADD(sequence, requestId, std::move(ids), 0x0005) {}
};

// 0x0003/0x000B and 0x0003/0x000C: a contact's presence. TLVs that would run
// past the frame end the reading (the packet stays valid with those read).
class CSRV_USER_ONLINE : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    CString id;  // screen names without blanks and in lower case
    WORD warningLevel = 0;
    CTLVCol tlvs;
    bool complete = false;  // all the TLVs the count announces were read
};
using CSRV_USER_OFFLINE = CSRV_USER_ONLINE;

// The engine status a presence notice announces: TLV 6's status (bytes
// exchanged), else "away" when the user class has its away bit, else 0.
DWORD PresenceStatus(const CTLVCol& tlvs);
