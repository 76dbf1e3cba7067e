// Directory search over the meta family (0x0015): by number, by email and
// by the white-pages form, and the results the server sends back.
#pragma once

#include "core/CString.h"
#include "snacwire/Family15UserInfo.h"

// Reply subtypes of search results.
constexpr WORD kSearchResultMore = 0x01A4;
constexpr WORD kSearchResultLast = 0x01AE;

enum class FindKind : DWORD { ByNumber = 0, ByEmail = 1, WhitePages = 2 };

// What to look for. Codes of 0 (and 0xFF / 0xFFFF where noted) mean "any".
class CICQFindInfo {
public:
    FindKind kind = FindKind::ByNumber;
    DWORD number = 0;
    CString email;
    int onlineOnly = 0;
    CString nick;
    CString firstName;
    CString lastName;
    BYTE language = 0;       // 0 or 0xFF: any
    BYTE gender = 0;
    BYTE minAge = 0;         // 0: any age
    BYTE maxAge = 0;
    BYTE maritalStatus = 0;  // 0 or 0xFF: any
    WORD country = 0;        // 0 or 0xFFFF: any (also the three below)
    CString city;
    WORD occupation = 0;
    WORD organization = 0;
    WORD pastBackground = 0;
    WORD interests = 0;
    CString keywords;  // for organization, background and interests

    // Whether the request would send anything: a number other than 0, an
    // email that is not empty, or any white-pages form.
    bool IsSendable() const;
};

// The upper age sent for the open range "60...".
constexpr BYTE kOpenAgeLimit = 120;

// One person found. Values, copied and assigned freely.
class CUserInfo {
public:
    DWORD number = 0;
    CString nick;
    CString firstName;
    CString lastName;
    CString email;
    BYTE authorization = 0;
    WORD status = 0;
    BYTE gender = 0;
    WORD age = 0;
};

// Reads an ICQ number typed by the user: decimal digits only (surrounding
// blanks allowed), 1 to 4294967295. False for anything else.
bool ParseUinText(const CString& text, DWORD& number);

class CCLI_FIND_BY_UIN_TLV : public CCLI_META_REQ {
public:
    CCLI_FIND_BY_UIN_TLV(WORD sequence, DWORD requestId, DWORD ownUin, WORD metaSequence, DWORD number)
        : CCLI_META_REQ(sequence, requestId, ownUin, kMetaInformationRequest, metaSequence), m_number(number) {}

protected:
    void WriteBody(ByteWriter& writer) const override;

private:
    DWORD m_number;
};

class CCLI_FIND_BY_EMAIL_TLV : public CCLI_META_REQ {
public:
    CCLI_FIND_BY_EMAIL_TLV(WORD sequence, DWORD requestId, DWORD ownUin, WORD metaSequence, const CString& email)
        : CCLI_META_REQ(sequence, requestId, ownUin, kMetaInformationRequest, metaSequence), m_email(email) {}

protected:
    void WriteBody(ByteWriter& writer) const override;

private:
    CString m_email;
};

class CCLI_FIND_WHITE_PAGES : public CCLI_META_REQ {
public:
    CCLI_FIND_WHITE_PAGES(WORD sequence, DWORD requestId, DWORD ownUin, WORD metaSequence, const CICQFindInfo& find)
        : CCLI_META_REQ(sequence, requestId, ownUin, kMetaInformationRequest, metaSequence), m_find(find) {}

protected:
    void WriteBody(ByteWriter& writer) const override;

private:
    CICQFindInfo m_find;
};

// Meta reply 0x07DA with subtype 0x01A4 (more follow) or 0x01AE (last).
class CSRV_USER_FOUND : public CSRV_META_REPLY {
public:
    int Parse(const BYTE* in, int available) override;
    bool IsLast() const { return replySubtype == kSearchResultLast; }
    // Whether a person is carried (result 0x0A); 0x14 and 0x32 carry none.
    bool HasPerson() const { return result == kMetaResultSuccess; }

    WORD replySubtype = 0;
    BYTE result = 0;
    CUserInfo person;
};
