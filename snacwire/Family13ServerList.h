// Server-list family (0x0013): the server-stored list's records and the
// reply that carries them at sign-in.
#pragma once

#include <vector>

#include "core/CString.h"
#include "core/CTLV.h"
#include "snacwire/CICQPacket.h"

// Item types of server-list records.
constexpr WORD kSsiContact = 0x0000;
constexpr WORD kSsiGroup = 0x0001;
constexpr WORD kSsiPermit = 0x0002;
constexpr WORD kSsiDeny = 0x0003;
constexpr WORD kSsiPrivacy = 0x0004;
constexpr WORD kSsiIgnore = 0x000E;

struct SsiRecord {
    CString name;  // decoded from UTF-8
    WORD groupId = 0;
    WORD itemId = 0;
    WORD type = 0;
    CTLVCol tlvs;
};

// 0x0013/0x0006: the list, or one part of it. Records are read only within
// the frame; a reply cut short (a record running past the frame, fewer
// records than its count, no time stamp) keeps the records read whole and
// is marked incomplete; one with no whole record at all is rejected.
class CSRV_SSIxREPLY : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    BYTE version = 0;
    std::vector<SsiRecord> records;
    DWORD lastChange = 0;
    bool complete = false;
};

// Reads one record; false when it runs past the reader's bytes.
bool ReadSsiRecord(ByteReader& reader, SsiRecord& record);
