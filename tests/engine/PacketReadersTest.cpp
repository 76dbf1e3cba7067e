// The frame and SNAC headers and the sign-on's server packets, read from
// annotated bytes; every reader stays inside its frame.
#include <gtest/gtest.h>

#include <vector>

#include "snacwire/Family01Service.h"
#include "snacwire/SignOnPackets.h"
#include "tests/support/Hex.h"

namespace {

// Converts a CString to std::u16string through its WCHAR pointer, so that the checks can compare
// against u"" literals and print both sides when they fail.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// Parses from an exact-size copy, so that a read past the bytes is caught
// by the address sanitizer.
template <class Packet>
int ParseExact(Packet& packet, const std::vector<uint8_t>& bytes) {
    // The copy's buffer holds exactly the given bytes, so any read even one byte past the end
    // lands outside the allocation.
    std::vector<uint8_t> copy(bytes);
    // The reader's result is returned unchanged: 0 means rejected, and a positive value is a byte
    // count whose meaning each test pins down.
    return packet.Parse(copy.data(), static_cast<int>(copy.size()));
}

}  // namespace

TEST(PacketReaders, FrameHeader) {
    // Each case pairs a frame with the reader's result. A complete frame yields 6, the header
    // size, even when it carries payload bytes. Anything short of the declared length, or not
    // starting with 0x2A, yields 0.
    struct Case {
        const char* bytes;
        int expected;
    } cases[] = {
        {"2A 02 00 05 00 00", 6},        // length 0: complete at 6 bytes
        {"2A 02 00 05 00 02 AA BB", 6},  // complete frame
        {"2A 02 00 05 00 03 AA BB", 0},  // one byte missing
        {"2A 02 00 05 00", 0},           // header cut short
        {"2B 02 00 05 00 00", 0},        // not a frame start
        {"", 0},
    };
    // A fresh CICQPacket for each case, so that nothing left over from an earlier parse can make a
    // case pass.
    for (const Case& c : cases) {
        CICQPacket frame;
        EXPECT_EQ(ParseExact(frame, Hex(c.bytes)), c.expected) << c.bytes;
    }
    CICQPacket frame;
    // Channel and sequence are read big-endian: 7F FF becomes 0x7FFF, the largest sequence value
    // that still fits below the sign bit.
    ParseExact(frame, Hex("2A 04 7F FF 00 00"));
    EXPECT_EQ(frame.channel, 4);
    EXPECT_EQ(frame.sequence, 0x7FFF);
}

TEST(PacketReaders, SnacHeaderAndItsExtension) {
    CSNACPacket snac;
    // The result is the offset of the SNAC payload: 6 frame bytes plus 10 SNAC header bytes gives
    // 16, leaving AA BB as payload. The frame length 0x0C (12) covers the header and those 2
    // bytes.
    EXPECT_EQ(ParseExact(snac, Hex("2A 02 00 01 00 0C | 00 03 00 0B 00 01 00 00 12 34 | AA BB")), 16);
    EXPECT_EQ(snac.family, 3);
    EXPECT_EQ(snac.subtype, 0x0B);
    EXPECT_TRUE(snac.MoreFollow());
    EXPECT_EQ(snac.requestId, 0x1234u);

    // Flags 0x8000: a 6-byte extension is skipped; the payload follows it.
    EXPECT_EQ(ParseExact(snac, Hex("2A 02 00 01 00 13 | 00 13 00 06 80 00 00 00 00 01 | 00 06 01 02 03 04 05 06 | 99")),
              24);
    // An extension or a SNAC header that runs past the frame.
    EXPECT_EQ(ParseExact(snac, Hex("2A 02 00 01 00 0E | 00 13 00 06 80 00 00 00 00 01 | 00 06 01 02")), 0);
    // The frame declares 4 bytes, fewer than the 10-byte SNAC header, so the reader must stop at
    // the frame's end rather than read on.
    EXPECT_EQ(ParseExact(snac, Hex("2A 02 00 01 00 04 | 00 13 00 06")), 0);
}

TEST(PacketReaders, Hello) {
    // Only a 4-byte body holding the value 1 is accepted, and the whole 10-byte frame is then
    // consumed. A value of 2, a trailing extra byte or an empty body are each rejected.
    struct Case {
        const char* bytes;
        int expected;
    } cases[] = {
        {"2A 01 00 01 00 04 00 00 00 01", 10},
        {"2A 01 00 01 00 04 00 00 00 02", 0},
        {"2A 01 00 01 00 05 00 00 00 01 00", 0},
        {"2A 01 00 01 00 00", 0},
    };
    for (const Case& c : cases) {
        CSRV_HELLO hello;
        EXPECT_EQ(ParseExact(hello, Hex(c.bytes)), c.expected) << c.bytes;
    }
}

TEST(PacketReaders, CookieReply) {
    struct Case {
        const char* name;
        const char* bytes;
        bool valid;
    } cases[] = {
        {"all three", "2A 04 00 01 00 1F | 00 01 00 04 31 32 33 34 | 00 05 00 0D 31 30 2E 30 2E 30 2E 31 3A 35 31 39 30 | 00 06 00 02 C0 FF", true},
        {"an extra TLV 8 is ignored", "2A 04 00 01 00 25 | 00 01 00 04 31 32 33 34 | 00 05 00 0D 31 30 2E 30 2E 30 2E 31 3A 35 31 39 30 | 00 08 00 02 00 05 | 00 06 00 02 C0 FF", true},
        {"port 0", "2A 04 00 01 00 1C | 00 01 00 04 31 32 33 34 | 00 05 00 0A 31 30 2E 30 2E 30 2E 31 3A 30 | 00 06 00 02 C0 FF", false},
        {"no port", "2A 04 00 01 00 1A | 00 01 00 04 31 32 33 34 | 00 05 00 08 31 30 2E 30 2E 30 2E 31 | 00 06 00 02 C0 FF", false},
        {"port past 65535", "2A 04 00 01 00 20 | 00 01 00 04 31 32 33 34 | 00 05 00 0E 31 30 2E 30 2E 30 2E 31 3A 36 35 35 33 36 | 00 06 00 02 C0 FF", false},
        {"no cookie", "2A 04 00 01 00 19 | 00 01 00 04 31 32 33 34 | 00 05 00 0D 31 30 2E 30 2E 30 2E 31 3A 35 31 39 30", false},
        {"cookie TLV runs past the frame", "2A 04 00 01 00 1F | 00 01 00 04 31 32 33 34 | 00 05 00 0D 31 30 2E 30 2E 30 2E 31 3A 35 31 39 30 | 00 06 00 09 C0 FF", false},
        {"error reply", "2A 04 00 01 00 0E | 00 01 00 04 31 32 33 34 | 00 08 00 02 00 05", false},
    };
    for (const Case& c : cases) {
        CSRV_COOKIE cookie;
        // The same field values are expected from every valid case, so the ignored TLV 8 must not
        // disturb them.
        int parsed = ParseExact(cookie, Hex(c.bytes));
        EXPECT_EQ(parsed > 0, c.valid) << c.name;
        if (parsed > 0) {
            EXPECT_EQ(Text(cookie.uin), u"1234");
            EXPECT_EQ(Text(cookie.host), u"10.0.0.1");
            EXPECT_EQ(cookie.port, 5190);
            EXPECT_EQ(cookie.cookie, (std::vector<BYTE>{0xC0, 0xFF}));
        }
    }
}

TEST(PacketReaders, AuthorizationFailureCodeAndItsTexts) {
    CSRV_AUTH_FAILED failed;
    // TLV 8 carries the failure code as a big-endian word: 00 05 reads as 5.
    EXPECT_GT(ParseExact(failed, Hex("2A 04 00 01 00 0E | 00 01 00 04 31 32 33 34 | 00 08 00 02 00 05")), 0);
    EXPECT_TRUE(failed.hasCode);
    EXPECT_EQ(failed.code, 5);
    // The reader object is reused on purpose: a reply without TLV 8 must reset hasCode and code,
    // not keep the 5 from the previous parse.
    EXPECT_GT(ParseExact(failed, Hex("2A 04 00 01 00 08 | 00 01 00 04 31 32 33 34")), 0);
    EXPECT_FALSE(failed.hasCode);
    EXPECT_EQ(failed.code, 0);

    EXPECT_EQ(Text(AuthFailureText(0x0005)), u"Mismatch UIN or password, re-enter");
    EXPECT_EQ(Text(AuthFailureText(0x001E)), u"Can't register on the ICQ network. Reconnect in a few minutes");
    EXPECT_EQ(Text(AuthFailureText(0x0020)), u"Invalid SecurID");
    EXPECT_EQ(Text(AuthFailureText(0x0022)), u"Account suspended because of your age (age < 13)");
    // Codes that fall between or outside the known ones give an empty text rather than a
    // neighbour's message.
    for (WORD unknown : {0x0000, 0x001F, 0x0021, 0x0023, 0xFFFF}) EXPECT_EQ(AuthFailureText(unknown).GetLength(), 0);
}

TEST(PacketReaders, RateLimitInformation) {
    // One class record takes 33 bytes and follows a 2-byte class id, so each class adds 35 bytes
    // to the packet.
    const std::string classRecord = "00 00 00 50 00 00 09 C4 00 00 07 D0 00 00 05 DC 00 00 03 20 00 00 0D 69 00 00 17 70 00 00 00 00 00";
    // The length 0x5E (94) is 10 header bytes, 2 for the class count, 70 for two classes, 8 for
    // group 1 and 4 for group 2. The whole 100-byte frame is consumed.
    const std::string twoClasses = "2A 02 00 01 00 5E | 00 01 00 07 00 00 00 00 00 06 | 00 02"
                                   "00 01" + classRecord + "00 02" + classRecord +
                                   "00 01 00 01 00 01 00 02 | 00 02 00 00";
    CSRV_RATE_LIMIT_INFO rates;
    EXPECT_EQ(ParseExact(rates, Hex(twoClasses)), 100);
    EXPECT_EQ(rates.classIds, (std::vector<WORD>{1, 2}));

    // A group that runs past the frame rejects the packet.
    const std::string cut = "2A 02 00 01 00 37 | 00 01 00 07 00 00 00 00 00 06 | 00 01"
                            "00 01" + classRecord + "00 01 00 05 00 01 00 02";
    EXPECT_EQ(ParseExact(rates, Hex(cut)), 0);
    // A rejected parse also empties the class ids left by the earlier successful parse on the same
    // object.
    EXPECT_TRUE(rates.classIds.empty());
}
