// The meta family's details and search packets, byte for byte: the
// readers of each details part and of search results, and the save and
// search requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snacwire/Family15Search.h"
#include "snacwire/Family15UserInfo.h"
#include "tests/support/Hex.h"

namespace {

std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// A 0x0015/0x0003 frame around a 0x07DA reply of `subtype` and `result`
// followed by `data` (hex); `more` sets the "more follow" flag.
std::vector<uint8_t> Reply(uint16_t subtype, uint8_t result, const std::string& data, bool more = false) {
    // The 0x1234 here is what a reader reports as metaSequence.
    std::vector<uint8_t> body = Hex("07 B2 01 00 | DA 07 | 12 34");
    // The subtype goes in little-endian, followed by the result byte and then the data.
    body.push_back(uint8_t(subtype));
    body.push_back(uint8_t(subtype >> 8));
    body.push_back(result);
    for (uint8_t b : Hex(data)) body.push_back(b);
    // The meta body is prefixed with its own little-endian length.
    std::vector<uint8_t> meta{uint8_t(body.size()), uint8_t(body.size() >> 8)};
    meta.insert(meta.end(), body.begin(), body.end());
    // The SNAC flags' low byte carries `more`, and the request id is 9; a TLV of type 1 with a
    // big-endian length wraps the meta body.
    std::vector<uint8_t> snac{0x00, 0x15, 0x00, 0x03, 0x00, uint8_t(more ? 1 : 0), 0, 0, 0, 9,
                              0x00, 0x01, uint8_t(meta.size() >> 8), uint8_t(meta.size())};
    snac.insert(snac.end(), meta.begin(), meta.end());
    // The outer six-byte header ends with the SNAC's length, big-endian.
    std::vector<uint8_t> frame{0x2A, 0x02, 0x00, 0x01, uint8_t(snac.size() >> 8), uint8_t(snac.size())};
    frame.insert(frame.end(), snac.begin(), snac.end());
    return frame;
}

template <class Packet>
int ParseExact(Packet& packet, const std::vector<uint8_t>& bytes) {
    // Parse takes a non-const pointer, so it works on a copy and the caller's bytes stay as they
    // were.
    std::vector<uint8_t> copy(bytes);
    return packet.Parse(copy.data(), static_cast<int>(copy.size()));
}

std::vector<uint8_t> Packed(CICQPacket&& packet, unsigned int capacity = 8192) {
    std::vector<uint8_t> out(capacity);
    // Trims the buffer to the byte count Pack returns; a return of 0 leaves it empty.
    out.resize(packet.Pack(out.data(), capacity));
    return out;
}

// The body of a meta request after its subtype.
std::vector<uint8_t> RequestBody(std::vector<uint8_t> packed) {
    // 32 = 6 (frame header) + 10 (SNAC header) + 4 (TLV header) + 2 + 4 + 2 + 2 + 2 for the meta
    // request's fixed fields, as in the find-by-UIN bytes below; a packet no longer than that
    // gives an empty body.
    return packed.size() > 32 ? std::vector<uint8_t>(packed.begin() + 32, packed.end()) : std::vector<uint8_t>();
}

}  // namespace

TEST(MetaReaders, EachPartFillsItsMembersOnly) {
    CFullUserInfo info;
    info.notes = CString(u"kept");
    CSRV_META_BASIC_USERINFO basic;
    auto frame = Reply(0x00C8, 0x0A,
                       "04 00 6E 69 6B 00 | 01 00 00 | 01 00 00 | 02 00 61 00 | 01 00 00 | 01 00 00 | 01 00 00 |"
                       "01 00 00 | 01 00 00 | 01 00 00 | 03 00 31 32 00 | 2C 00 | FE | 00 | 01 | 00 | 01");
    // The reader must consume exactly the whole frame.
    ASSERT_EQ(ParseExact(basic, frame), static_cast<int>(frame.size()));
    ASSERT_TRUE(basic.Succeeded());
    basic.Apply(info);
    EXPECT_EQ(Text(info.nick), u"nik");
    EXPECT_EQ(Text(info.email), u"a");
    EXPECT_EQ(Text(info.homeZip), u"12");
    // 2C 00 is read little-endian: 0x002C = 44.
    EXPECT_EQ(info.homeCountry, 44);
    // FE is read as a signed byte: -2.
    EXPECT_EQ(info.gmtOffset, -2);
    EXPECT_EQ(info.authorization, 0);
    EXPECT_EQ(info.webAware, 1);
    EXPECT_EQ(info.publishEmail, 1);
    // Notes are not part of the basic reply, so Apply leaves the earlier value alone.
    EXPECT_EQ(Text(info.notes), u"kept");
}

TEST(MetaReaders, RepliesAreReadWithinTheirBounds) {
    struct Case {
        const char* name;
        uint16_t subtype;
        uint8_t result;
        const char* data;
        bool parses;
    } cases[] = {
        {"failed basic carries nothing", 0x00C8, 0x14, "", true},
        {"string past the frame", 0x00E6, 0x0A, "10 00 61 62 63", false},
        {"notes", 0x00E6, 0x0A, "03 00 61 62 00", true},
        {"interests short of its count", 0x00F0, 0x0A, "03 | 64 00 02 00 61 00", false},
        {"homepage category, enabled byte only", 0x010E, 0x0A, "01", true},
        {"affiliations cut short", 0x00FA, 0x0A, "03 | 2C 01 01 00 00", false},
        {"email count beyond the data", 0x00EB, 0x0A, "05 | 00 02 00 61 00", false},
        {"unknown subtype", 0x00C9, 0x0A, "", false},
    };
    for (const Case& c : cases) {
        CSRV_META_USERINFO head;
        // The generic header accepts every subtype here except 0x00C9, even when the body is cut
        // short.
        EXPECT_EQ(ParseExact(head, Reply(c.subtype, c.result, c.data)) != 0, c.subtype != 0x00C9) << c.name;
        std::unique_ptr<CSRV_META_USERINFO> reader(NewUserInfoReader(c.subtype));
        // NewUserInfoReader gives null for a subtype it has no reader for, so that case is checked
        // only through the header.
        if (!reader) continue;
        EXPECT_EQ(ParseExact(*reader, Reply(c.subtype, c.result, c.data)) != 0, c.parses) << c.name;
    }
    // A reader takes only its own part.
    CSRV_META_WORK_USERINFO work;
    // The work reader returns 0 for a notes reply (0x00E6) even though the body itself is well
    // formed.
    EXPECT_EQ(ParseExact(work, Reply(0x00E6, 0x0A, "01 00 00")), 0);
}

TEST(MetaReaders, FailedPartChangesNothing) {
    CFullUserInfo info;
    info.nick = CString(u"before");
    CSRV_META_BASIC_USERINFO basic;
    // A reply with a non-success result still parses; Succeeded reports the result.
    ASSERT_NE(ParseExact(basic, Reply(0x00C8, 0x14, "")), 0);
    EXPECT_FALSE(basic.Succeeded());
    basic.Apply(info);
    EXPECT_EQ(Text(info.nick), u"before");
}

TEST(MetaReaders, ListsAreReplacedAndBounded) {
    CFullUserInfo info;
    info.emails = {CString(u"old1"), CString(u"old2"), CString(u"old3")};
    for (CUserCategory& entry : info.interests) entry = {99, CString(u"old")};
    CSRV_META_EMAIL_USERINFO emails;
    ASSERT_NE(ParseExact(emails, Reply(0x00EB, 0x0A, "02 | 00 02 00 61 00 | 01 02 00 62 00")), 0);
    emails.Apply(info);
    // The three old addresses are replaced, not merged: two go in and two remain.
    ASSERT_EQ(info.emails.size(), 2u);
    EXPECT_EQ(Text(info.emails[1]), u"b");

    CSRV_META_INTERESTS_USERINFO two;
    ASSERT_NE(ParseExact(two, Reply(0x00F0, 0x0A, "02 | 64 00 02 00 61 00 | 65 00 02 00 62 00")), 0);
    two.Apply(info);
    EXPECT_EQ(info.interests[1].category, 101);
    // Slots past the entries received are cleared to category 0 and empty keywords.
    EXPECT_EQ(info.interests[2].category, 0);
    EXPECT_EQ(info.interests[3].keywords.GetLength(), 0);

    std::string six = "06";
    // Entry i is category 0x60+i with the one-byte keyword 0x70+i; i = 3 gives 0x63 and "s".
    for (int i = 0; i < 6; ++i) six += " | 6" + std::to_string(i) + " 00 02 00 7" + std::to_string(i) + " 00";
    CSRV_META_INTERESTS_USERINFO many;
    ASSERT_NE(ParseExact(many, Reply(0x00F0, 0x0A, six)), 0);  // the entries past four are left unread
    many.Apply(info);
    EXPECT_EQ(info.interests[3].category, 0x63);
    EXPECT_EQ(Text(info.interests[3].keywords), u"s");

    // A string's bytes after its zero are not part of the text.
    CSRV_META_NOTES_USERINFO notes;
    // Length 5 covers "ab", a zero and "cd"; the reader stops at the zero.
    ASSERT_NE(ParseExact(notes, Reply(0x00E6, 0x0A, "05 00 61 62 00 63 64")), 0);
    notes.Apply(info);
    EXPECT_EQ(Text(info.notes), u"ab");
}

TEST(MetaReaders, SearchResultsAndSaveAcknowledgements) {
    const char* person = "1C 00 | 0E 64 03 00 | 02 00 61 00 | 02 00 62 00 | 01 00 00 | 02 00 63 00 | 01 | 01 00 | 02 | 21 00";
    CSRV_USER_FOUND found;
    // `more` is true, so this result is not the last.
    ASSERT_NE(ParseExact(found, Reply(0x01A4, 0x0A, person, true)), 0);
    EXPECT_FALSE(found.IsLast());
    EXPECT_TRUE(found.HasPerson());
    // 0E 64 03 00 read little-endian is 0x0003640E = 222222.
    EXPECT_EQ(found.person.number, 222222u);
    EXPECT_EQ(Text(found.person.nick), u"a");
    EXPECT_EQ(Text(found.person.email), u"c");
    EXPECT_EQ(found.person.status, 1);
    EXPECT_EQ(found.person.gender, 2);
    // 21 00 read little-endian is 0x21 = 33.
    EXPECT_EQ(found.person.age, 33);
    EXPECT_EQ(found.metaSequence, 0x1234);

    // The 0x01AE reply with result 0x32 ends the search without carrying a person.
    ASSERT_NE(ParseExact(found, Reply(0x01AE, 0x32, "")), 0);  // the end, nobody carried
    EXPECT_TRUE(found.IsLast());
    EXPECT_FALSE(found.HasPerson());
    // The person's record stops inside the number, so the parse fails with 0.
    EXPECT_EQ(ParseExact(found, Reply(0x01A4, 0x0A, "1C 00 | 0E 64 03")), 0);  // cut short
    // A search result reader rejects a details subtype.
    EXPECT_EQ(ParseExact(found, Reply(0x00C8, 0x0A, person)), 0);           // a details part

    CSRV_META_SAVE_ACK ack;
    // A save acknowledgement parses whatever its result; Succeeded separates 0x14 from 0x0A.
    ASSERT_NE(ParseExact(ack, Reply(0x0C3F, 0x14, "")), 0);
    EXPECT_FALSE(ack.Succeeded());
    ASSERT_NE(ParseExact(ack, Reply(0x0C3F, 0x0A, "")), 0);
    EXPECT_TRUE(ack.Succeeded());
}

TEST(MetaWriters, SearchRequests) {
    // 0x22 = 34 bytes follow the frame header, which is the SNAC length; the TLV length 0x14 and
    // the meta length 0x12 count only the bytes after them.
    EXPECT_EQ(ToHex(Packed(CCLI_FIND_BY_UIN_TLV(3, 0x21, 111111, 0xABCD, 222222))),
              ToHex(Hex("2A 02 00 03 00 22 | 00 15 00 02 00 00 00 00 00 21 |"
                        "00 01 00 14 | 12 00 | 07 B2 01 00 | D0 07 | AB CD | 69 05 | 36 01 04 00 0E 64 03 00")));
    EXPECT_EQ(ToHex(Packed(CCLI_FIND_BY_EMAIL_TLV(3, 0x21, 111111, 0xABCD, CString(u"a@b")))),
              ToHex(Hex("2A 02 00 03 00 24 | 00 15 00 02 00 00 00 00 00 21 |"
                        "00 01 00 16 | 14 00 | 07 B2 01 00 | D0 07 | AB CD | 73 05 | 5E 01 06 00 04 00 61 40 62 00")));
    CICQFindInfo find;
    find.kind = FindKind::WhitePages;
    find.nick = CString(u"x");
    find.gender = 2;
    find.country = 7;
    // With occupation 0xFFFF, the expected body holds four fields, not five.
    find.occupation = 0xFFFF;
    find.onlineOnly = 1;
    EXPECT_EQ(ToHex(RequestBody(Packed(CCLI_FIND_WHITE_PAGES(3, 0x21, 111111, 0xABCD, find)))),
              ToHex(Hex("54 01 04 00 02 00 78 00 | 7C 01 01 00 02 | A4 01 02 00 07 00 | 30 02 01 00 01")));
}

TEST(MetaWriters, SavesCarryEachPartsFields) {
    CFullUserInfo info;
    info.nick = CString(u"n");
    info.email = CString(u"e");
    info.publishEmail = 1;
    // The basic save carries the nick, two further fields set to an empty text, and the e-mail
    // followed by its publish flag.
    EXPECT_EQ(ToHex(RequestBody(Packed(CCLI_META_INFO_REQ(
                  1, 2, 111111, 3, CCLI_META_INFO_REQ::DetailsTlvs(DetailsPart::Basic, info))))),
              ToHex(Hex("54 01 04 00 02 00 6E 00 | 40 01 03 00 01 00 00 | 4A 01 03 00 01 00 00 |"
                        "5E 01 05 00 02 00 65 00 01")));
    info.gender = 2;
    info.age = 40;
    // 1986 shows in the expected bytes as C2 07, little-endian.
    info.birthYear = 1986;
    info.birthMonth = 7;
    info.birthDay = 9;
    info.languages[1] = 38;
    EXPECT_EQ(ToHex(RequestBody(Packed(CCLI_META_INFO_REQ(
                  1, 2, 111111, 3, CCLI_META_INFO_REQ::DetailsTlvs(DetailsPart::Personal, info))))),
              ToHex(Hex("7C 01 01 00 02 | 72 01 02 00 28 00 | 3E 03 01 00 00 | 13 02 03 00 01 00 00 |"
                        "3A 02 06 00 C2 07 07 00 09 00 | 86 01 02 00 26 00")));
    // Overlong fields are cut, and the whole save still fits its packet.
    info.notes = CString(std::u16string(5000, u'z').c_str());
    info.company = CString(std::u16string(600, u'c').c_str());
    std::vector<uint8_t> about =
        RequestBody(Packed(CCLI_META_INFO_REQ(1, 2, 111111, 3, CCLI_META_INFO_REQ::DetailsTlvs(DetailsPart::About, info))));
    // One TLV header (4), the string length (2), kMaxNotesBytes of text and the terminating zero:
    // the 5000 characters are cut to that limit.
    ASSERT_EQ(about.size(), 4u + 2 + kMaxNotesBytes + 1);
    std::vector<uint8_t> work =
        Packed(CCLI_META_INFO_REQ(1, 2, 111111, 3, CCLI_META_INFO_REQ::DetailsTlvs(DetailsPart::Work, info)));
    // The cut company name still leaves the work save above the 32-byte head plus one full field,
    // yet under 1024 bytes.
    EXPECT_GT(work.size(), 32u + 4 + 2 + kMaxFieldBytes);
    EXPECT_LT(work.size(), 1024u);
}
