/*
 * Reads the user-details replies of the meta family and builds the TLVs that save the user's own
 * details. CSRV_META_USERINFO::Parse checks the common head and subtype, then hands the rest to a
 * derived ReadFields that fills m_values. Each derived Apply copies only its own part into a
 * caller's CFullUserInfo, so several replies of different subtypes together make one record.
 * NewUserInfoReader picks the reader for a subtype. For saving, DetailsTlvs turns one part of a
 * CFullUserInfo into little-endian TLV data built with TlvData, and CCLI_META_INFO_REQ::WriteBody
 * writes those TLVs after the save code.
 */
#include "snacwire/Family15UserInfo.h"

#include <string>

namespace {

// The text in the device's code page, at most `maxBytes` bytes, cut at a
// character boundary.
std::string MultiByte(const CString& text, int maxBytes) {
    const WCHAR* wide = text;
    int units = text.GetLength();
    // Converts ever shorter prefixes until one fits in maxBytes; a prefix that fails to convert
    // (size 0) is shortened too. With maxBytes 3 and "abcd" in a single-byte code page, 4 bytes do
    // not fit and "abc" is kept.
    while (units > 0) {
        int size = WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
        if (size > 0 && size <= maxBytes) {
            std::string bytes(static_cast<size_t>(size), '\0');
            WideCharToMultiByte(CP_ACP, 0, wide, units, bytes.data(), size, nullptr, nullptr);
            return bytes;
        }
        --units;
        // If the cut leaves a high surrogate last, it goes too, so a surrogate pair is never
        // split.
        if (units > 0 && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF) --units;  // keep pairs whole
    }
    // An empty text, or one with no prefix that fits, gives no bytes.
    return std::string();
}

// Collects TLV data in little-endian order; each writer returns the object so calls can be
// chained.
class TlvData {
public:
    TlvData& U8(BYTE value) {
        m_bytes.push_back(static_cast<char>(value));
        return *this;
    }
    // Low byte first: 0x1234 gives 34 12; U32LE writes the low word first in the same way.
    TlvData& U16LE(WORD value) { return U8(static_cast<BYTE>(value)).U8(static_cast<BYTE>(value >> 8)); }
    TlvData& U32LE(DWORD value) { return U16LE(static_cast<WORD>(value)).U16LE(static_cast<WORD>(value >> 16)); }
    // Length (text bytes + 1, LE), the text, a zero byte.
    TlvData& String(const CString& text, int maxBytes = kMaxFieldBytes) {
        // The text is cut to maxBytes before its length is taken, so the length always matches the
        // bytes appended.
        std::string bytes = MultiByte(text, maxBytes);
        // The length counts the closing zero: an empty text gives 01 00 00.
        U16LE(static_cast<WORD>(bytes.size() + 1));
        m_bytes += bytes;
        return U8(0);
    }
    void AddTo(CTLVCol& tlvs, WORD type) const {
        // The collected bytes become one TLV of the given type, appended to tlvs.
        tlvs.push_back(CTLV(type, static_cast<WORD>(m_bytes.size()), reinterpret_cast<const BYTE*>(m_bytes.data())));
    }

private:
    std::string m_bytes;
};

void Add(CTLVCol& tlvs, WORD type, const TlvData& data) { data.AddTo(tlvs, type); }
void AddString(CTLVCol& tlvs, WORD type, const CString& text) { Add(tlvs, type, TlvData().String(text)); }
void AddWord(CTLVCol& tlvs, WORD type, WORD value) { Add(tlvs, type, TlvData().U16LE(value)); }

// Leading decimal digits as a number, like the zip fields' servers keep them.
DWORD LeadingNumber(const CString& text) {
    uint64_t number = 0;
    // Stops at the first non-digit and saturates at 4294967295: "90210-1234" gives 90210, while ""
    // or "A1" gives 0.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) {
        number = number * 10 + static_cast<uint64_t>(*p - u'0');
        if (number > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<DWORD>(number);
}

void AddCategories(CTLVCol& tlvs, WORD type, const CUserCategory* entries, int count) {
    // One TLV per slot, each holding a code and then its keywords, with empty slots included.
    for (int i = 0; i < count; ++i) Add(tlvs, type, TlvData().U16LE(entries[i].category).String(entries[i].keywords));
}

void ReadCategory(ByteReader& reader, CUserCategory& entry) {
    entry.category = reader.Read16LE();
    entry.keywords = ReadMetaString(reader);
}

}  // namespace

CString ReadMetaString(ByteReader& reader) {
    WORD size = reader.Read16LE();
    const BYTE* bytes = reader.ReadBytes(size);
    // When ReadBytes gives no bytes, or the length is 0, the result is an empty text.
    if (!bytes || size == 0) return CString();
    // The text ends at the first zero within the counted bytes, or at the count if there is none.
    int length = 0;
    while (length < size && bytes[length] != 0) ++length;
    return CString(reinterpret_cast<const char*>(bytes), length, CP_ACP);
}

// ---------------------------------------------------------------- replies

bool CSRV_META_USERINFO::IsDetailsPart(WORD subtype) {
    // The same eight subtypes that NewUserInfoReader has readers for.
    switch (subtype) {
    case kInfoBasic:
    case kInfoMore:
    case kInfoEmail:
    case kInfoHomepageCategory:
    case kInfoWork:
    case kInfoNotes:
    case kInfoInterests:
    case kInfoAffiliations:
        return true;
    default:
        return false;
    }
}

int CSRV_META_USERINFO::Parse(const BYTE* in, int available) {
    int parsed = CSRV_META_REPLY::Parse(in, available);
    if (!parsed || metaType != kMetaInformationReply) return 0;
    ByteReader reader(body, bodySize);
    replySubtype = reader.Read16LE();
    result = reader.Read8();
    if (!reader.Ok() || !IsDetailsPart(replySubtype)) return 0;
    // When Expected() gives a nonzero subtype, a details reply of any other subtype is rejected.
    if (Expected() != 0 && replySubtype != Expected()) return 0;
    // A failed reply still returns its size; Succeeded() then reports the failure, and Apply
    // changes nothing.
    if (!Succeeded()) return parsed;  // a failed reply carries nothing more
    // Reset before reading, so no field from an earlier parse survives.
    m_values = CFullUserInfo();
    ReadFields(reader);
    // Any field that ran past the body rejects the whole reply.
    return reader.Ok() ? parsed : 0;
}

// The base reader has no part of its own to copy.
void CSRV_META_USERINFO::Apply(CFullUserInfo&) const {}

void CSRV_META_BASIC_USERINFO::ReadFields(ByteReader& reader) {
    // The eleven texts are read in this order, which must match the reply's layout.
    CString* strings[] = {&m_values.nick,     &m_values.firstName,  &m_values.lastName, &m_values.email,
                          &m_values.homeCity, &m_values.homeState,  &m_values.homePhone, &m_values.homeFax,
                          &m_values.homeStreet, &m_values.cellular, &m_values.homeZip};
    for (CString* text : strings) *text = ReadMetaString(reader);
    m_values.homeCountry = reader.Read16LE();
    // Read as signed, so a byte 0xFE gives -2.
    m_values.gmtOffset = static_cast<signed char>(reader.Read8());
    m_values.authorization = reader.Read8();
    m_values.webAware = reader.Read8();
    m_values.directConnection = reader.Read8();
    m_values.publishEmail = reader.Read8();
}

void CSRV_META_BASIC_USERINFO::Apply(CFullUserInfo& info) const {
    // A failed reply leaves the caller's record as it was; each Apply below does the same.
    if (!Succeeded()) return;
    const CFullUserInfo& v = m_values;
    info.nick = v.nick;
    info.firstName = v.firstName;
    info.lastName = v.lastName;
    info.email = v.email;
    info.homeCity = v.homeCity;
    info.homeState = v.homeState;
    info.homePhone = v.homePhone;
    info.homeFax = v.homeFax;
    info.homeStreet = v.homeStreet;
    info.cellular = v.cellular;
    info.homeZip = v.homeZip;
    info.homeCountry = v.homeCountry;
    info.gmtOffset = v.gmtOffset;
    info.authorization = v.authorization;
    info.webAware = v.webAware;
    info.directConnection = v.directConnection;
    info.publishEmail = v.publishEmail;
}

void CSRV_META_MORE_USERINFO::ReadFields(ByteReader& reader) {
    m_values.age = reader.Read16LE();
    m_values.gender = reader.Read8();
    m_values.homepage = ReadMetaString(reader);
    m_values.birthYear = reader.Read16LE();
    m_values.birthMonth = reader.Read8();
    m_values.birthDay = reader.Read8();
    // One byte per language slot, as many as the languages array holds.
    for (BYTE& language : m_values.languages) language = reader.Read8();
    // The skipped bytes here and below are not kept; skipping them keeps the fields after them in
    // place.
    reader.Skip(2);
    m_values.originCity = ReadMetaString(reader);
    m_values.originState = ReadMetaString(reader);
    m_values.originCountry = reader.Read16LE();
    m_values.maritalStatus = reader.Read8();
    reader.Skip(4);
    m_values.distributionText = ReadMetaString(reader);
    reader.Skip(8);
    m_values.extraText = ReadMetaString(reader);
}

void CSRV_META_MORE_USERINFO::Apply(CFullUserInfo& info) const {
    if (!Succeeded()) return;
    const CFullUserInfo& v = m_values;
    info.age = v.age;
    info.gender = v.gender;
    info.homepage = v.homepage;
    info.birthYear = v.birthYear;
    info.birthMonth = v.birthMonth;
    info.birthDay = v.birthDay;
    for (int i = 0; i < CFullUserInfo::kLanguages; ++i) info.languages[i] = v.languages[i];
    info.originCity = v.originCity;
    info.originState = v.originState;
    info.originCountry = v.originCountry;
    info.maritalStatus = v.maritalStatus;
    info.distributionText = v.distributionText;
    info.extraText = v.extraText;
}

void CSRV_META_EMAIL_USERINFO::ReadFields(ByteReader& reader) {
    BYTE count = reader.Read8();
    // Stops once the reader fails, and only an address read whole is kept; Parse still rejects
    // such a reply afterwards.
    for (int i = 0; i < count && reader.Ok(); ++i) {
        reader.Skip(1);  // whether the address is published
        CString address = ReadMetaString(reader);
        if (reader.Ok()) m_values.emails.push_back(address);
    }
}

void CSRV_META_EMAIL_USERINFO::Apply(CFullUserInfo& info) const {
    if (Succeeded()) info.emails = m_values.emails;
}

void CSRV_META_HPAGECAT_USERINFO::ReadFields(ByteReader& reader) {
    m_values.homepageCategoryEnabled = reader.Read8();
    // A reply holding only the flag leaves the category and keywords at their reset values.
    if (reader.Remaining() == 0) return;
    m_values.homepageCategory = reader.Read16LE();
    m_values.homepageKeywords = ReadMetaString(reader);
}

void CSRV_META_HPAGECAT_USERINFO::Apply(CFullUserInfo& info) const {
    if (!Succeeded()) return;
    info.homepageCategoryEnabled = m_values.homepageCategoryEnabled;
    info.homepageCategory = m_values.homepageCategory;
    info.homepageKeywords = m_values.homepageKeywords;
}

void CSRV_META_WORK_USERINFO::ReadFields(ByteReader& reader) {
    CString* strings[] = {&m_values.workCity,  &m_values.workState,  &m_values.workPhone,
                          &m_values.workFax,   &m_values.workStreet, &m_values.workZip};
    // Six texts in reply order, then the country, which lies between them and the company.
    for (CString* text : strings) *text = ReadMetaString(reader);
    m_values.workCountry = reader.Read16LE();
    m_values.company = ReadMetaString(reader);
    m_values.department = ReadMetaString(reader);
    m_values.position = ReadMetaString(reader);
    m_values.occupation = reader.Read16LE();
    m_values.workHomepage = ReadMetaString(reader);
}

void CSRV_META_WORK_USERINFO::Apply(CFullUserInfo& info) const {
    if (!Succeeded()) return;
    const CFullUserInfo& v = m_values;
    info.workCity = v.workCity;
    info.workState = v.workState;
    info.workPhone = v.workPhone;
    info.workFax = v.workFax;
    info.workStreet = v.workStreet;
    info.workZip = v.workZip;
    info.workCountry = v.workCountry;
    info.company = v.company;
    info.department = v.department;
    info.position = v.position;
    info.occupation = v.occupation;
    info.workHomepage = v.workHomepage;
}

void CSRV_META_NOTES_USERINFO::ReadFields(ByteReader& reader) { m_values.notes = ReadMetaString(reader); }

void CSRV_META_NOTES_USERINFO::Apply(CFullUserInfo& info) const {
    if (Succeeded()) info.notes = m_values.notes;
}

void CSRV_META_INTERESTS_USERINFO::ReadFields(ByteReader& reader) {
    BYTE count = reader.Read8();
    // At most kInterests entries are read; any beyond that are left unread and do not reject the
    // reply.
    for (int i = 0; i < count && i < CFullUserInfo::kInterests; ++i) ReadCategory(reader, m_values.interests[i]);
}

void CSRV_META_INTERESTS_USERINFO::Apply(CFullUserInfo& info) const {
    if (!Succeeded()) return;
    for (int i = 0; i < CFullUserInfo::kInterests; ++i) info.interests[i] = m_values.interests[i];
}

void CSRV_META_AFFILATIONS_USERINFO::ReadFields(ByteReader& reader) {
    reader.Read8();  // count, always three entries
    // The count bytes are read past, and each array's own size decides how many entries are read.
    for (CUserCategory& entry : m_values.pastBackgrounds) ReadCategory(reader, entry);
    reader.Read8();
    for (CUserCategory& entry : m_values.affiliations) ReadCategory(reader, entry);
}

void CSRV_META_AFFILATIONS_USERINFO::Apply(CFullUserInfo& info) const {
    if (!Succeeded()) return;
    for (int i = 0; i < CFullUserInfo::kPastBackgrounds; ++i) info.pastBackgrounds[i] = m_values.pastBackgrounds[i];
    for (int i = 0; i < CFullUserInfo::kAffiliations; ++i) info.affiliations[i] = m_values.affiliations[i];
}

int CSRV_META_SAVE_ACK::Parse(const BYTE* in, int available) {
    int parsed = CSRV_META_REPLY::Parse(in, available);
    if (!parsed || metaType != kMetaInformationReply) return 0;
    ByteReader reader(body, bodySize);
    WORD subtype = reader.Read16LE();
    result = reader.Read8();
    // Only the save-acknowledgement subtype is accepted; result keeps the server's result code for
    // the caller.
    return reader.Ok() && subtype == kInfoSaveAck ? parsed : 0;
}

// Returns a new reader that the caller owns, or nullptr for a subtype without one.
CSRV_META_USERINFO* NewUserInfoReader(WORD subtype) {
    switch (subtype) {
    case kInfoBasic: return new CSRV_META_BASIC_USERINFO;
    case kInfoMore: return new CSRV_META_MORE_USERINFO;
    case kInfoEmail: return new CSRV_META_EMAIL_USERINFO;
    case kInfoHomepageCategory: return new CSRV_META_HPAGECAT_USERINFO;
    case kInfoWork: return new CSRV_META_WORK_USERINFO;
    case kInfoNotes: return new CSRV_META_NOTES_USERINFO;
    case kInfoInterests: return new CSRV_META_INTERESTS_USERINFO;
    case kInfoAffiliations: return new CSRV_META_AFFILATIONS_USERINFO;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- saving

void CCLI_META_INFO_REQ::WriteBody(ByteWriter& writer) const {
    writer.Put16LE(kInfoSaveRequest);
    // Each TLV is written here field by field, with type and length little-endian, after the save
    // code.
    for (const CTLV& tlv : m_tlvs) {
        writer.Put16LE(tlv.GetType());
        writer.Put16LE(tlv.GetDataLength());
        writer.PutBytes(tlv.GetData(), tlv.GetDataLength());
    }
}

CTLVCol CCLI_META_INFO_REQ::DetailsTlvs(DetailsPart part, const CFullUserInfo& info) {
    CTLVCol tlvs;
    switch (part) {
    case DetailsPart::Basic:
        AddString(tlvs, 0x0154, info.nick);
        AddString(tlvs, 0x0140, info.firstName);
        AddString(tlvs, 0x014A, info.lastName);
        // The email TLV carries the publish flag after the text.
        Add(tlvs, 0x015E, TlvData().String(info.email).U8(info.publishEmail));
        break;
    case DetailsPart::Home:
        AddWord(tlvs, 0x01A4, info.homeCountry);
        AddString(tlvs, 0x0190, info.homeCity);
        AddString(tlvs, 0x019A, info.homeState);
        // The zip code goes out as a 32-bit number made of its leading digits.
        Add(tlvs, 0x026C, TlvData().U32LE(LeadingNumber(info.homeZip)));
        AddString(tlvs, 0x0262, info.homeStreet);
        AddString(tlvs, 0x0276, info.homePhone);
        AddString(tlvs, 0x0280, info.homeFax);
        AddString(tlvs, 0x028A, info.cellular);
        AddWord(tlvs, 0x0334, info.originCountry);
        AddString(tlvs, 0x0320, info.originCity);
        AddString(tlvs, 0x032A, info.originState);
        break;
    case DetailsPart::Work:
        AddWord(tlvs, 0x02B2, info.workCountry);
        AddString(tlvs, 0x029E, info.workCity);
        AddString(tlvs, 0x02A8, info.workState);
        Add(tlvs, 0x02BC, TlvData().U32LE(LeadingNumber(info.workZip)));
        AddString(tlvs, 0x0294, info.workStreet);
        AddString(tlvs, 0x02C6, info.workPhone);
        AddString(tlvs, 0x02D0, info.workFax);
        AddString(tlvs, 0x01AE, info.company);
        AddString(tlvs, 0x01B8, info.department);
        AddWord(tlvs, 0x01CC, info.occupation);
        AddString(tlvs, 0x01C2, info.position);
        AddString(tlvs, 0x02DA, info.workHomepage);
        break;
    case DetailsPart::Personal:
        Add(tlvs, 0x017C, TlvData().U8(info.gender));
        AddWord(tlvs, 0x0172, info.age);
        Add(tlvs, 0x033E, TlvData().U8(info.maritalStatus));
        AddString(tlvs, 0x0213, info.homepage);
        // The month and day bytes are widened to 16 bits, like the year.
        Add(tlvs, 0x023A, TlvData().U16LE(info.birthYear).U16LE(info.birthMonth).U16LE(info.birthDay));
        // Each language that is set gets a TLV of its own; slots holding 0 send nothing.
        for (BYTE language : info.languages)
            if (language != 0) AddWord(tlvs, 0x0186, language);
        break;
    case DetailsPart::Interests:
        AddCategories(tlvs, 0x01EA, info.interests, CFullUserInfo::kInterests);
        break;
    case DetailsPart::Past:
        AddCategories(tlvs, 0x01D6, info.pastBackgrounds, CFullUserInfo::kPastBackgrounds);
        // Past backgrounds and affiliations share this part, with each entry in a TLV of its own.
        AddCategories(tlvs, 0x01FE, info.affiliations, CFullUserInfo::kAffiliations);
        break;
    case DetailsPart::About:
        // Notes are cut to kMaxNotesBytes rather than to the default kMaxFieldBytes.
        Add(tlvs, 0x0258, TlvData().String(info.notes, kMaxNotesBytes));
        break;
    }
    return tlvs;
}
