// User details over the meta family (0x0015): the details replies, one
// reader per part, and the request that saves the user's own details.
//
// Replies are little-endian; strings are a 16-bit length followed by that
// many bytes in the device's code page, the last a terminating zero. Every
// count and length is bounded by the packet: a reader never reads outside
// its frame and fails the whole reply when a field runs past it.
#pragma once

#include <vector>

#include "core/CTLV.h"
#include "snacwire/CFullUserInfo.h"
#include "snacwire/Family15Meta.h"

constexpr BYTE kMetaResultSuccess = 0x0A;

// Reply subtypes of the details parts.
constexpr WORD kInfoBasic = 0x00C8;
constexpr WORD kInfoMore = 0x00DC;
constexpr WORD kInfoEmail = 0x00EB;
constexpr WORD kInfoHomepageCategory = 0x010E;
constexpr WORD kInfoWork = 0x00D2;
constexpr WORD kInfoNotes = 0x00E6;
constexpr WORD kInfoInterests = 0x00F0;
constexpr WORD kInfoAffiliations = 0x00FA;
// The save request's subtype and its acknowledgement.
constexpr WORD kInfoSaveRequest = 0x0C3A;
constexpr WORD kInfoSaveAck = 0x0C3F;

// Reads one meta string into text; the bytes after its first zero are dropped.
CString ReadMetaString(ByteReader& reader);

// 0x0015/0x0003, meta type 0x07DA: the common head of a details part.
// Parse returns the frame size for a well-formed reply, failed or not;
// Succeeded tells which.
class CSRV_META_USERINFO : public CSRV_META_REPLY {
public:
    int Parse(const BYTE* in, int available) override;
    bool Succeeded() const { return result == kMetaResultSuccess; }
    // Copies this part's members into `info` (nothing for a failed reply).
    virtual void Apply(CFullUserInfo& info) const;

    // Whether `subtype` is one of the details parts.
    static bool IsDetailsPart(WORD subtype);

    WORD replySubtype = 0;
    BYTE result = 0;

protected:
    // The part's own fields, after the result byte of a successful reply.
    virtual void ReadFields(ByteReader&) {}
    virtual WORD Expected() const { return 0; }  // 0: any details part
    CFullUserInfo m_values;
};

class CSRV_META_BASIC_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoBasic; }
};

class CSRV_META_MORE_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoMore; }
};

// The further email addresses: each reply replaces the list, so showing
// the details again does not repeat them.
class CSRV_META_EMAIL_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoEmail; }
};

class CSRV_META_HPAGECAT_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoHomepageCategory; }
};

class CSRV_META_WORK_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoWork; }
};

class CSRV_META_NOTES_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoNotes; }
};

// At most four interests, whatever count the reply claims; the slots past
// the entries read are emptied.
class CSRV_META_INTERESTS_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoInterests; }
};

// Three past backgrounds, then three affiliations.
class CSRV_META_AFFILATIONS_USERINFO : public CSRV_META_USERINFO {
public:
    void Apply(CFullUserInfo& info) const override;

protected:
    void ReadFields(ByteReader& reader) override;
    WORD Expected() const override { return kInfoAffiliations; }
};

// Meta reply 0x07DA subtype 0x0C3F: whether the server kept a save.
class CSRV_META_SAVE_ACK : public CSRV_META_REPLY {
public:
    int Parse(const BYTE* in, int available) override;
    bool Succeeded() const { return result == kMetaResultSuccess; }

    BYTE result = 0;
};

// The reader of a details part by its subtype; null for any other subtype.
CSRV_META_USERINFO* NewUserInfoReader(WORD subtype);

// Which part of the user's own details a save sends.
enum class DetailsPart { Basic, Home, Work, Personal, Interests, Past, About };

// 0x0015/0x0002, meta 0x07D0 subtype 0x0C3A: saves details, carried as
// TLVs with little-endian headers.
class CCLI_META_INFO_REQ : public CCLI_META_REQ {
public:
    CCLI_META_INFO_REQ(WORD sequence, DWORD requestId, DWORD ownUin, WORD metaSequence, CTLVCol tlvs)
        : CCLI_META_REQ(sequence, requestId, ownUin, kMetaInformationRequest, metaSequence),
          m_tlvs(std::move(tlvs)) {}

    // The TLVs that save `part` of `info`, in the server's order.
    static CTLVCol DetailsTlvs(DetailsPart part, const CFullUserInfo& info);

protected:
    void WriteBody(ByteWriter& writer) const override;

private:
    CTLVCol m_tlvs;
};

// Longest text a save sends for one field (the notes may be longer); a
// longer text is cut, never dropped with the rest of the request.
constexpr int kMaxFieldBytes = 255;
constexpr int kMaxNotesBytes = 1000;
