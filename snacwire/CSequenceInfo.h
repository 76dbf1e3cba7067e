// Requests that wait for their reply, found again by SNAC request id.
#pragma once

#include "core/CString.h"

// Kinds of the sign-on's first requests.
enum SequenceKind : DWORD {
    kSeqSelfInfo = 1,
    kSeqServerListRights = 2,
    kSeqServerList = 3,
    kSeqLocationRights = 4,
    kSeqBuddyListRights = 5,
    kSeqMessageParameters = 6,
    kSeqPrivacyRights = 7,
    kSeqUserDetails = 11,
};

class CSequenceInfo {
public:
    CSequenceInfo(DWORD requestId, DWORD kind) : requestId(requestId), kind(kind) {}
    virtual ~CSequenceInfo() = default;

    DWORD requestId;
    DWORD kind;
};

// A request for a user's details: the reply is matched by its meta sequence.
class CUserDetailsSequenceInfo : public CSequenceInfo {
public:
    CUserDetailsSequenceInfo(DWORD requestId, WORD metaSequence, const CString& uin)
        : CSequenceInfo(requestId, kSeqUserDetails), metaSequence(metaSequence), uin(uin) {}

    WORD metaSequence;
    CString uin;
};
