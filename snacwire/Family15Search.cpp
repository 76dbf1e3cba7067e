/*
 * Writes the bodies of the three directory-search requests and reads one search result. Each
 * request's WriteBody puts a little-endian 16-bit code and then TLVs whose type and length are
 * also little-endian (PutTlvLE), with texts in the form PutMetaString writes. White-pages fields
 * left at their "any" value are not sent at all. CSRV_USER_FOUND::Parse reads the common meta head
 * through its base and then one person record, but only when the result says a person is there.
 */
#include "snacwire/Family15Search.h"

#include <string>

namespace {

// Length (text bytes + 1, LE), the text in the device's code page, a zero.
void PutMetaString(ByteWriter& writer, const CString& text) {
    // WideCharToMultiByte gives 0 on failure, so a text that cannot be converted, or one longer
    // than kMaxFieldBytes, goes out empty: length 1 and a lone zero. "abc" in a single-byte code
    // page gives 04 00 61 62 63 00.
    int size = text.GetLength() ? WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr)
                                : 0;
    if (size < 0 || size > kMaxFieldBytes) size = 0;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size) WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), bytes.data(), size, nullptr, nullptr);
    writer.Put16LE(static_cast<WORD>(size + 1));
    writer.PutBytes(bytes.data(), bytes.size());
    writer.Put8(0);
}

// A TLV with little-endian type and length, its data written by `fill`.
template <class Fill>
void PutTlvLE(ByteWriter& writer, WORD type, Fill fill) {
    writer.Put16LE(type);
    // The length is filled in only after fill() has written the data, so it counts exactly those
    // bytes.
    size_t length = writer.BeginLength16LE();
    fill();
    writer.EndLength16LE(length);
}

// 0 and all ones both mean "any"; fields holding either are left out of a white-pages form.
bool Any8(BYTE code) { return code == 0 || code == 0xFF; }
bool Any16(WORD code) { return code == 0 || code == 0xFFFF; }

}  // namespace

bool CICQFindInfo::IsSendable() const {
    switch (kind) {
    case FindKind::ByNumber: return number != 0;
    case FindKind::ByEmail: return email.GetLength() > 0;
    case FindKind::WhitePages: return true;
    }
    // Reached only for a kind value outside the three named ones.
    return false;
}

bool ParseUinText(const CString& text, DWORD& number) {
    const WCHAR* p = text;
    while (*p == u' ' || *p == u'\t') ++p;
    uint64_t value = 0;
    int digits = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p, ++digits) {
        value = value * 10 + static_cast<uint64_t>(*p - u'0');
        // Checked on every digit so the 64-bit value can never wrap: "4294967296" fails on its
        // last digit.
        if (value > 0xFFFFFFFFu) return false;
    }
    while (*p == u' ' || *p == u'\t') ++p;
    // Text left over after the trailing blanks, no digit at all, or a value of zero each fail: "
    // 42 " gives 42, while "42a" and "0" fail.
    if (*p != 0 || digits == 0 || value == 0) return false;
    number = static_cast<DWORD>(value);
    return true;
}

void CCLI_FIND_BY_UIN_TLV::WriteBody(ByteWriter& writer) const {
    writer.Put16LE(0x0569);
    PutTlvLE(writer, 0x0136, [&] { writer.Put32LE(m_number); });
}

void CCLI_FIND_BY_EMAIL_TLV::WriteBody(ByteWriter& writer) const {
    writer.Put16LE(0x0573);
    PutTlvLE(writer, 0x015E, [&] { PutMetaString(writer, m_email); });
}

void CCLI_FIND_WHITE_PAGES::WriteBody(ByteWriter& writer) const {
    const CICQFindInfo& f = m_find;
    writer.Put16LE(0x055F);
    auto text = [&](WORD type, const CString& value) {
        // A text field that is empty is not sent.
        if (value.GetLength()) PutTlvLE(writer, type, [&] { PutMetaString(writer, value); });
    };
    auto category = [&](WORD type, WORD code) {
        // Every category sent carries the same keywords text.
        if (!Any16(code)) PutTlvLE(writer, type, [&] {
            writer.Put16LE(code);
            PutMetaString(writer, f.keywords);
        });
    };
    text(0x0154, f.nick);
    text(0x0140, f.firstName);
    text(0x014A, f.lastName);
    text(0x015E, f.email);
    // The one-byte language code is sent as a 16-bit value.
    if (!Any8(f.language)) PutTlvLE(writer, 0x0186, [&] { writer.Put16LE(f.language); });
    if (f.gender) PutTlvLE(writer, 0x017C, [&] { writer.Put8(f.gender); });
    // The age range is sent only when a lower bound is set, and it then carries maxAge as it
    // stands, even 0.
    if (f.minAge) PutTlvLE(writer, 0x0168, [&] {
        writer.Put16LE(f.minAge);
        writer.Put16LE(f.maxAge);
    });
    if (!Any8(f.maritalStatus)) PutTlvLE(writer, 0x033E, [&] { writer.Put8(f.maritalStatus); });
    if (!Any16(f.country)) PutTlvLE(writer, 0x01A4, [&] { writer.Put16LE(f.country); });
    text(0x0190, f.city);
    if (!Any16(f.occupation)) PutTlvLE(writer, 0x01CC, [&] { writer.Put16LE(f.occupation); });
    category(0x01FE, f.organization);
    category(0x01D6, f.pastBackground);
    category(0x01EA, f.interests);
    // Always sent, so a white-pages body is never without a TLV.
    PutTlvLE(writer, 0x0230, [&] { writer.Put8(f.onlineOnly ? 1 : 0); });
}

int CSRV_USER_FOUND::Parse(const BYTE* in, int available) {
    int parsed = CSRV_META_REPLY::Parse(in, available);
    if (!parsed || metaType != kMetaInformationReply) return 0;
    ByteReader reader(body, bodySize);
    replySubtype = reader.Read16LE();
    result = reader.Read8();
    if (!reader.Ok() || (replySubtype != kSearchResultMore && replySubtype != kSearchResultLast)) return 0;
    // Reset first, so a result without a person keeps no fields from an earlier parse.
    person = CUserInfo();
    if (!HasPerson()) return parsed;
    reader.Skip(2);  // record length
    person.number = reader.Read32LE();
    person.nick = ReadMetaString(reader);
    person.firstName = ReadMetaString(reader);
    person.lastName = ReadMetaString(reader);
    person.email = ReadMetaString(reader);
    person.authorization = reader.Read8();
    person.status = reader.Read16LE();
    person.gender = reader.Read8();
    person.age = reader.Read16LE();
    // A record cut short rejects the whole reply, not only the missing fields.
    return reader.Ok() ? parsed : 0;
}
