// What a contact's presence tells about the program it uses: the client's
// name for the contact details, which of the maker's own clients it is for
// the contact row's icon, and the user class in words.
#pragma once

#include "core/CString.h"
#include "core/CTLV.h"

// The fields of the connection information (TLV 0x000C) that identify
// clients. A field the TLV is too short to hold reads 0, as do all of them
// when the TLV is absent.
struct ConnectionInfo {
    WORD protocolVersion = 0;
    DWORD timeStamp1 = 0;
    DWORD timeStamp2 = 0;
    DWORD timeStamp3 = 0;
};
ConnectionInfo ReadConnectionInfo(const CTLVCol& presenceTlvs);

// A 32-bit version written as its four bytes, most significant first, in
// decimal joined by "." ("1.2.3.4"); empty for 0.
CString FormatVersion(DWORD version);

// The name of the contact's client program, or empty when it cannot be told.
CString ClientName(const CTLVCol& presenceTlvs);

enum MakerClient { kNotMakerClient = 0, kMakerDesktop = 1, kMakerPDA = 2, kMakerMobile = 3 };
// Which of the maker's clients the contact uses.
int MakerClientKind(const CTLVCol& presenceTlvs);

// The user class (TLV 0x0001) as words joined by ", ": "iFree, ICQ".
CString UserClassText(WORD userClass);
