// Server-list family (0x0013) after sign-in: the edits the client sends
// (add, update, delete, the edit brackets), the server's acknowledgements
// and pushed changes, and the authorization exchange.
#pragma once

#include <vector>

#include "core/CString.h"
#include "core/CTLV.h"
#include "snacwire/CICQPacket.h"
#include "snacwire/CSequenceInfo.h"
#include "snacwire/Family13ServerList.h"

// Kinds of the pending server-list edits (after the sign-on's 1-7).
constexpr DWORD kSeqSsiAdd = 8;
constexpr DWORD kSeqSsiUpdate = 9;
constexpr DWORD kSeqSsiDelete = 10;

// What a server-list edit is about; each has its record type.
enum class SsiTarget : DWORD { Contact = 0, Visible = 1, Invisible = 2, Ignore = 3, Group = 4 };
WORD SsiTypeOf(SsiTarget target);

// Result codes of an acknowledgement.
constexpr WORD kSsiOk = 0x0000;
constexpr WORD kSsiNotFound = 0x0002;
constexpr WORD kSsiExists = 0x0003;
constexpr WORD kSsiInvalid = 0x000A;
constexpr WORD kSsiNeedsAuthorization = 0x000E;

// A pending edit: the record as sent, until its acknowledgement arrives.
class CSSIEditInfo : public CSequenceInfo {
public:
    CSSIEditInfo(DWORD requestId, DWORD kind, const CString& name, WORD groupId, WORD itemId, const CTLVCol& tlvs,
                 SsiTarget target)
        : CSequenceInfo(requestId, kind), name(name), groupId(groupId), itemId(itemId), tlvs(tlvs), target(target) {}

    CString name;
    WORD groupId;
    WORD itemId;
    CTLVCol tlvs;
    SsiTarget target;
    // The edit opened a bracket (edit begin) that its end must close.
    bool bracketed = false;
    // A contact's delete that is half of a move: the item stays.
    bool moving = false;
    // A contact's add that is the other half: where the item was.
    WORD movedFromGroup = 0;
    WORD movedFromItem = 0;
};

class CSSIAddInfo : public CSSIEditInfo {
public:
    CSSIAddInfo(DWORD requestId, const CString& name, WORD groupId, WORD itemId, const CTLVCol& tlvs, SsiTarget target)
        : CSSIEditInfo(requestId, kSeqSsiAdd, name, groupId, itemId, tlvs, target) {}
};

class CSSIUpdateInfo : public CSSIEditInfo {
public:
    CSSIUpdateInfo(DWORD requestId, const CString& name, WORD groupId, WORD itemId, const CTLVCol& tlvs,
                   SsiTarget target)
        : CSSIEditInfo(requestId, kSeqSsiUpdate, name, groupId, itemId, tlvs, target) {}
};

class CSSIDeleteInfo : public CSSIEditInfo {
public:
    CSSIDeleteInfo(DWORD requestId, const CString& name, WORD groupId, WORD itemId, const CTLVCol& tlvs,
                   SsiTarget target)
        : CSSIEditInfo(requestId, kSeqSsiDelete, name, groupId, itemId, tlvs, target) {}
};

// 0x0013/0x0008, 0x0009, 0x000A: one record (UTF-8 name with its length,
// group id, item id, type, TLV block with its length).
class CCLI_SSIxRECORD : public CClientPacket<CSNACPacket> {
public:
    CCLI_SSIxRECORD(WORD subtype, WORD sequence, DWORD requestId, const CString& name, WORD groupId, WORD itemId,
                    WORD type, const CTLVCol& tlvs)
        : CClientPacket(sequence, 0, 0x0013, subtype, 0, requestId),
          m_name(name), m_groupId(groupId), m_itemId(itemId), m_type(type), m_tlvs(tlvs) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;
    // The bytes the packet takes, frame header included.
    unsigned int Size() const;

private:
    CString m_name;
    WORD m_groupId;
    WORD m_itemId;
    WORD m_type;
    const CTLVCol& m_tlvs;
};

class CCLI_SSIxADD : public CCLI_SSIxRECORD {
public:
    CCLI_SSIxADD(WORD sequence, DWORD requestId, const CString& name, WORD groupId, WORD itemId, WORD type,
                 const CTLVCol& tlvs)
        : CCLI_SSIxRECORD(0x0008, sequence, requestId, name, groupId, itemId, type, tlvs) {}
};

class CCLI_SSIxUPDATE : public CCLI_SSIxRECORD {
public:
    CCLI_SSIxUPDATE(WORD sequence, DWORD requestId, const CString& name, WORD groupId, WORD itemId, WORD type,
                    const CTLVCol& tlvs)
        : CCLI_SSIxRECORD(0x0009, sequence, requestId, name, groupId, itemId, type, tlvs) {}
};

class CCLI_SSIxDELETE : public CCLI_SSIxRECORD {
public:
    CCLI_SSIxDELETE(WORD sequence, DWORD requestId, const CString& name, WORD groupId, WORD itemId, WORD type,
                    const CTLVCol& tlvs)
        : CCLI_SSIxRECORD(0x000A, sequence, requestId, name, groupId, itemId, type, tlvs) {}
};

// 0x0013/0x0008, 0x0009, 0x000A from the server: the records another client
// of the account added, changed or deleted. All must parse, or none is taken.
class CSRV_SSIxADD : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    std::vector<SsiRecord> records;
};

// 0x0013/0x000E: one result code per record of the edit.
class CSRV_SSIxMODxACK : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    // The first code decides; the others are kept for the trace.
    WORD result = 0;
    std::vector<WORD> results;
};

// 0x0013/0x0018: asks `id` for permission to add them.
// 0x0013/0x0014: grants `id` permission in advance (same layout).
class CCLI_SSI_SEND_AUTHxREQUEST : public CClientPacket<CSNACPacket> {
public:
    CCLI_SSI_SEND_AUTHxREQUEST(WORD sequence, DWORD requestId, const CString& id, const CString& reason,
                               WORD subtype = 0x0018)
        : CClientPacket(sequence, 0, 0x0013, subtype, 0, requestId), m_id(id), m_reason(reason) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    CString m_id;
    CString m_reason;
};

class CCLI_SSI_FUTURExAUTHxGRANT : public CCLI_SSI_SEND_AUTHxREQUEST {
public:
    CCLI_SSI_FUTURExAUTHxGRANT(WORD sequence, DWORD requestId, const CString& id, const CString& reason)
        : CCLI_SSI_SEND_AUTHxREQUEST(sequence, requestId, id, reason, 0x0014) {}
};

// 0x0013/0x001A: the answer to someone's request (1 = granted).
class CCLI_SSI_AUTHxREPLY : public CClientPacket<CSNACPacket> {
public:
    CCLI_SSI_AUTHxREPLY(WORD sequence, DWORD requestId, const CString& id, int accept)
        : CClientPacket(sequence, 0, 0x0013, 0x001A, 0, requestId), m_id(id), m_accept(accept) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    CString m_id;
    int m_accept;
};

// 0x0013/0x0019 (someone asks the user), 0x0013/0x0015 (someone granted the
// user permission in advance): the sender, then a reason.
class CSRV_SSI_AUTHxREQUEST : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    CString id;
    CString reason;
};

// 0x0013/0x001B: the answer to the user's own request.
class CSRV_SSI_AUTHxREPLY : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    CString id;
    BYTE granted = 0;
    CString reason;
};

// 0x0013/0x001C: someone added the user to their list.
class CSRV_SSI_YOUxWERExADDED : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    CString id;
};

// A contact menu's entries for list editing, authorization and the privacy
// lists (while online): the head (add or rename, ask for authorization)
// goes before the history entry, the tail (privacy lists, delete) after it.
class CMenuInfo;
void AppendListEditHead(const class CICQCLItem& item, CMenuInfo& menu);
void AppendListEditTail(const class CICQCLItem& item, CMenuInfo& menu);
// A group menu's add, rename and delete entries (while online).
void AppendGroupEditEntries(CMenuInfo& menu);
// The main menu's add-contact and add-group entries: the dialog, then the
// add (window thread).
void OpenAddContactDialog(class CProtocol* protocol, class CCLItem* item);
void OpenAddGroupDialog(class CProtocol* protocol, class CCLItem* item);
// The delete entry's handler: asks, then deletes.
void DeleteContactAfterAsking(class CProtocol* protocol, class CCLItem* item);

// An identifier as the engine keeps it: screen names (a letter first)
// without blanks and in lower case; numbers as they are.
CString NormalisedIdentifier(const CString& id);
