// Every packet the client writes, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "snacwire/Family01Service.h"
#include "snacwire/Family02Location.h"
#include "snacwire/Family03Buddy.h"
#include "snacwire/Family04Messaging.h"
#include "snacwire/Family15Meta.h"
#include "snacwire/SignOnPackets.h"
#include "tests/support/Hex.h"

namespace {

// Packs into a buffer of the given size and trims it to the byte count Pack returns. A Pack that
// fails returns 0, which gives an empty vector and so a visible mismatch in the comparison.
std::vector<uint8_t> Packed(CICQPacket&& packet, unsigned int capacity = 1024) {
    std::vector<uint8_t> out(capacity);
    unsigned int size = packet.Pack(out.data(), capacity);
    out.resize(size);
    return out;
}

// One writer check: a name for the failure message, a function that builds and packs the packet,
// and the expected bytes as annotated hex.
struct WriterCase {
    const char* name;
    std::function<std::vector<uint8_t>()> pack;
    const char* expected;
};

// Twelve 16-byte capabilities, 192 bytes (0xC0), in the order the sign-on form of CCLI_SETUSERINFO
// must write them.
std::string SignOnCapabilities() {
    return "56 3F C8 09 0B 6F 41 BD 9F 79 42 26 09 DF A2 F3"   // caTyping
           "09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caICQRelay
           "09 46 13 4C 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caICQBI
           "09 46 13 4D 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caUnification
           "09 46 13 4E 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caUTF8support
           "97 B1 27 51 24 3C 43 34 AD 22 D6 AB F7 3F 14 92"   // caRTFsupport
           "09 46 00 00 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caShortSupport
           "67 36 15 15 61 2D 4C 07 8F 3D BD E6 40 8E A0 41"   // capXSStatuses
           "09 46 13 43 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caFTSend
           "09 46 13 44 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caRouteFinder
           "B9 97 08 B5 3A 92 42 02 B0 69 F1 E7 57 BB 2E 17"   // caICQVoiceChat
           "1A 09 3C 6C D7 FD 4E C5 9D 51 A6 47 4E 34 F5 A0";  // caXtraz
}

// Seven capabilities, 112 bytes (0x70), shared by the short and the extended forms.
const std::string kSessionCapabilities =
    "09 46 00 00 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caShortSupport
    "09 46 13 44 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caRouteFinder
    "09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caICQRelay
    "09 46 13 4E 4C 7F 11 D1 82 22 44 45 53 54 00 00"   // caUTF8support
    "1A 09 3C 6C D7 FD 4E C5 9D 51 A6 47 4E 34 F5 A0"   // caXtraz
    "56 3F C8 09 0B 6F 41 5A 41 56 20 32 30 30 35 61"   // desktop identification: prefix, " 2005a"
    "56 3F C8 09 0B 6F 41 5A 41 56 20 20 20 20 20 21";  // caZavoPDA

}  // namespace

TEST(PacketWriters, EachPacketByteForByte) {
    // Taken from the capability table at run time and handed to the extended form. The expected
    // bytes spell the capability out, so the table entry is checked as well.
    CapabilityBytes xs5 = CCapabilityTable::Bytes(u"capXS5pic");
    // The frame length 0xCE (206) is 10 SNAC header bytes plus 4 TLV header bytes plus 192
    // capability bytes. The short form works out the same way, 14 + 112 = 126 (0x7E), and the
    // extended form to 14 + 128 = 142 (0x8E).
    static const std::string signOn = "2A 02 00 09 00 CE | 00 02 00 04 00 00 00 00 00 09 | 00 05 00 C0" + SignOnCapabilities();
    static const std::string shortForm = "2A 02 00 0A 00 7E | 00 02 00 04 00 00 00 00 00 0A | 00 05 00 70" + kSessionCapabilities;
    static const std::string extended = "2A 02 00 0B 00 8E | 00 02 00 04 00 00 00 00 00 0B | 00 05 00 80" +
                                        kSessionCapabilities + "8C 50 DB AE 81 ED 47 86 AC CA 16 CC 32 13 C7 B7";
    // Every case gives its own channel and sequence values, so a writer that mixed up those two
    // header fields would fail.
    const WriterCase cases[] = {
        {"goodbye frame", [] { return Packed(CICQPacket(4, 0x7FFF, 0)); }, "2A 04 7F FF 00 00"},
        {"CCLI_IDENT", [] { return Packed(CCLI_IDENT(0x1234, CString(u"123456"), CString(u"secret"))); },
         "2A 01 12 34 00 18 | 00 00 00 01 | 00 01 00 06 31 32 33 34 35 36 | 00 02 00 06 80 43 E2 B6 5C F2"},
        {"CCLI_IDENT long password cut to 16",
         [] { return Packed(CCLI_IDENT(1, CString(u"7"), CString(u"aaaaaaaaaaaaaaaaaaaa"))); },
         "2A 01 00 01 00 1D | 00 00 00 01 | 00 01 00 01 37 | 00 02 00 10"
         "92 47 E0 A5 58 E7 BA F3 10 C2 D8 87 32 1B F4 1D"},
        {"CCLI_COOKIE",
         [] {
             // static keeps the vector alive for the whole run, unlike the vectors in
             // PacketsKeepTheirOwnCopyOfTheCallersVectors below.
             static const std::vector<BYTE> cookie{0xDE, 0xAD, 0xBE};
             return Packed(CCLI_COOKIE(2, cookie));
         },
         "2A 01 00 02 00 0B | 00 00 00 01 | 00 06 00 03 DE AD BE"},
        {"CCLI_FAMILIES_VERSIONS", [] { return Packed(CCLI_FAMILIES_VERSIONS(1, 0x00010002)); },
         "2A 02 00 01 00 32 | 00 01 00 17 00 00 00 01 00 02 |"
         "00 01 00 04 00 13 00 04 00 02 00 01 00 03 00 01 00 15 00 01"
         "00 04 00 01 00 06 00 01 00 09 00 01 00 0A 00 01 00 0B 00 01"},
        {"CCLI_RATES_REQUEST", [] { return Packed(CCLI_RATES_REQUEST(3, 7)); },
         "2A 02 00 03 00 0A | 00 01 00 06 00 00 00 00 00 07"},
        {"CCLI_RATES_ACK",
         [] {
             // Each id is written as a big-endian word, with no count in front: 5 ids give 10
             // bytes, so the frame length is 0x14 (20).
             static const std::vector<WORD> ids{1, 2, 3, 4, 5};
             return Packed(CCLI_RATES_ACK(4, 8, ids));
         },
         "2A 02 00 04 00 14 | 00 01 00 08 00 00 00 00 00 08 | 00 01 00 02 00 03 00 04 00 05"},
        {"CCLI_SETxSTATUS full", [] { return Packed(CCLI_SETxSTATUS(5, 9, 0x1000, 0x0100, true)); },
         "2A 02 00 05 00 47 | 00 01 00 1E 00 00 00 00 00 09 |"
         "00 06 00 04 10 00 00 01 | 00 08 00 02 00 00 |"
         "00 0C 00 25 00 00 00 00 00 00 00 00 04 00 0B 5A 41 56 4F 00 00 33 8B 00 00 00 01"
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 1F 00 02 00 00"},
        {"CCLI_SETxSTATUS short", [] { return Packed(CCLI_SETxSTATUS(6, 10, 0x1000, 0x1000, false)); },
         "2A 02 00 06 00 3B | 00 01 00 1E 00 00 00 00 00 0A |"
         "00 06 00 04 10 00 00 10 |"
         "00 0C 00 25 00 00 00 00 00 00 00 00 04 00 0B 5A 41 56 4F 00 00 10 00 00 00 00 01"
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"CCLI_READY", [] { return Packed(CCLI_READY(7, 11)); },
         "2A 02 00 07 00 5A | 00 01 00 02 00 00 00 00 00 0B |"
         "00 01 00 04 01 10 08 E4  00 13 00 04 01 10 08 E4  00 02 00 01 01 10 08 E4"
         "00 03 00 01 01 10 08 E4  00 15 00 01 01 10 08 E4  00 04 00 01 01 10 08 E4"
         "00 06 00 01 01 10 08 E4  00 09 00 01 01 10 08 E4  00 0A 00 01 01 10 08 E4"
         "00 0B 00 01 01 10 08 E4"},
        {"CCLI_SETICBM channel 1", [] { return Packed(CCLI_SETICBM(8, 12, 1)); },
         "2A 02 00 08 00 1A | 00 04 00 02 00 00 00 00 00 0C | 00 01 00 00 00 0B 1F 40 03 E7 03 E7 00 00 00 00"},
        {"CCLI_SETICBM channel 2", [] { return Packed(CCLI_SETICBM(8, 12, 2)); },
         "2A 02 00 08 00 1A | 00 04 00 02 00 00 00 00 00 0C | 00 02 00 00 00 03 1F 40 03 E7 03 E7 00 00 00 00"},
        {"CCLI_SETUSERINFO sign-on",
         [] { return Packed(CCLI_SETUSERINFO(9, 9, CCLI_SETUSERINFO::Form::SignOn)); }, signOn.c_str()},
        {"CCLI_SETUSERINFO short",
         [] { return Packed(CCLI_SETUSERINFO(10, 10, CCLI_SETUSERINFO::Form::Short)); }, shortForm.c_str()},
        {"CCLI_SETUSERINFO extended",
         [xs5] { return Packed(CCLI_SETUSERINFO(11, 11, CCLI_SETUSERINFO::Form::Extended, xs5)); },
         extended.c_str()},
        {"CCLI_META_REQ offline messages",
         [] { return Packed(CCLI_META_REQ(12, 0x55, 123456789, kMetaOfflineMessages, 0x1234)); },
         "2A 02 00 0C 00 18 | 00 15 00 02 00 00 00 00 00 55 |"
         "00 01 00 0A | 08 00 | 15 CD 5B 07 | 3C 00 | 12 34"},
        {"CCLI_SEND_ICBM_CH1 Unicode",
         [] { return Packed(CCLI_SEND_ICBM_CH1(14, 0x57, 0x11111111, 0x22222222, CString(u"42"), CString(u"Hello"), true)); },
         "2A 02 00 0E 00 3C | 00 04 00 06 00 00 00 00 00 57 |"
         "11 11 11 11 22 22 22 22 | 00 01 | 02 34 32 |"
         "00 02 00 19 05 01 00 01 01 01 01 00 10 00 02 00 00 00 48 00 65 00 6C 00 6C 00 6F 00 00 |"
         "00 03 00 00 | 00 06 00 00"},
        {"CCLI_SEND_ICBM_CH1 plain",
         [] { return Packed(CCLI_SEND_ICBM_CH1(15, 0x58, 1, 2, CString(u"42"), CString(u"Hello"), false)); },
         "2A 02 00 0F 00 36 | 00 04 00 06 00 00 00 00 00 58 |"
         "00 00 00 01 00 00 00 02 | 00 01 | 02 34 32 |"
         "00 02 00 13 05 01 00 01 01 01 01 00 0A 00 00 00 00 48 65 6C 6C 6F 00 |"
         "00 03 00 00 | 00 06 00 00"},
        {"CCLI_SEND_ICBM_ACK_CH2",
         [] { return Packed(CCLI_SEND_ICBM_ACK_CH2(16, 0xAABBCCDD, 0x11223344, CString(u"42"), 0x1234)); },
         "2A 02 00 10 00 57 | 00 04 00 0B 00 00 00 00 00 0B |"
         "AA BB CC DD 11 22 33 44 | 00 02 | 02 34 32 | 00 03 | 1B 00 | 09 00 |"
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 00 | 01 00 00 00 | 00 | 34 12 |"
         "0E 00 | 34 12 | 00 00 00 00 00 00 00 00 00 00 00 00 | 01 00 | 00 00 00 00 |"
         "01 00 00 | 00 00 00 00 | 00 FF FF FF"},
        {"CCLI_BUDDYLIST_ADD",
         [] {
             // Each id is written as one length byte followed by its bytes: 7 + 9 bytes after the
             // 10-byte header gives 0x1A (26).
             static const std::vector<CString> ids{CString(u"123456"), CString(u"aim name")};
             return Packed(CCLI_BUDDYLIST_ADD(17, 0x59, ids));
         },
         "2A 02 00 11 00 1A | 00 03 00 04 00 00 00 00 00 59 | 06 31 32 33 34 35 36 | 08 61 69 6D 20 6E 61 6D 65"},
        {"CCLI_BUDDYLIST_ADD with a name too long for its length byte",
         [] {
             // 300 bytes cannot be counted in one byte: the name is left
             // out, never written as an empty one.
             static const std::vector<CString> ids{CString(u"123456"), CString(std::u16string(300, u'x').c_str()),
                                                   CString(u"654321")};
             // Leaving the long name out brings the length down to 10 + 7 + 7 = 24 (0x18), with
             // the two short ids written next to each other.
             return Packed(CCLI_BUDDYLIST_ADD(17, 0x59, ids));
         },
         "2A 02 00 11 00 18 | 00 03 00 04 00 00 00 00 00 59 | 06 31 32 33 34 35 36 | 06 36 35 34 33 32 31"},
        {"CCLI_BUDDYLIST_REMOVE",
         [] {
             static const std::vector<CString> ids{CString(u"123456")};
             return Packed(CCLI_BUDDYLIST_REMOVE(18, 0x5A, ids));
         },
         "2A 02 00 12 00 11 | 00 03 00 05 00 00 00 00 00 5A | 06 31 32 33 34 35 36"},
        {"CCLI_FULLINFO_REQUEST2",
         [] { return Packed(CCLI_FULLINFO_REQUEST2(13, 0x56, 123456789, 0xABCD, 42)); },
         "2A 02 00 0D 00 1E | 00 15 00 02 00 00 00 00 00 56 |"
         "00 01 00 10 | 0E 00 | 15 CD 5B 07 | D0 07 | AB CD | D0 04 | 2A 00 00 00"},
    };
    // Both sides are compared as hex text, so a failure prints readable byte strings next to the
    // case name.
    for (const WriterCase& c : cases) EXPECT_EQ(ToHex(c.pack()), ToHex(Hex(c.expected))) << c.name;
}

TEST(PacketWriters, APacketThatDoesNotFitWritesNothingPastItsRoom) {
    // The guard byte 0xEE sits just past the 32 bytes offered. CCLI_READY needs 96, so Pack must
    // return 0 and leave out[32] untouched.
    std::vector<uint8_t> out(40, 0xEE);
    CCLI_READY ready(1, 1);
    EXPECT_EQ(ready.Pack(out.data(), 32), 0u);
    EXPECT_EQ(out[32], 0xEE);
    // A 2000-byte cookie cannot fit into 1024 bytes, so packing it must fail as well rather than
    // write a cut-down copy.
    std::vector<BYTE> cookie(2000, 0x11);
    CCLI_COOKIE big(1, cookie);
    std::vector<uint8_t> room(1024);
    EXPECT_EQ(big.Pack(room.data(), 1024), 0u);
}

TEST(PacketWriters, ReadOnlyPacketsDoNotPack) {
    std::vector<uint8_t> out(64);
    // Server packets only read and client packets only write, so calling the other direction
    // returns 0.
    EXPECT_EQ(CSRV_HELLO().Pack(out.data(), 64), 0u);
    EXPECT_EQ(CSRV_RATE_LIMIT_INFO().Pack(out.data(), 64), 0u);
    EXPECT_EQ(CCLI_READY(1, 1).Parse(out.data(), 64), 0);
}

// Packets written after the vectors they were made from are gone: each keeps
// its own copy (the freed memory is taken by other bytes before the write).
TEST(PacketWriters, PacketsKeepTheirOwnCopyOfTheCallersVectors) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CICQPacket>()> make;
        const char* expected;
    };
    const Case cases[] = {
        {"CCLI_RATES_ACK",
         [] {
             // The vector is freed when the lambda returns, before Pack is called, so a packet
             // that still pointed at it would read freed memory.
             auto ids = std::make_unique<std::vector<WORD>>(std::vector<WORD>{1, 2});
             return std::make_unique<CCLI_RATES_ACK>(4, 8, *ids);
         },
         "2A 02 00 04 00 0E | 00 01 00 08 00 00 00 00 00 08 | 00 01 00 02"},
        {"CCLI_BUDDYLIST_ADD",
         [] {
             auto ids = std::make_unique<std::vector<CString>>(std::vector<CString>{CString(u"123456")});
             return std::make_unique<CCLI_BUDDYLIST_ADD>(17, 0x59, *ids);
         },
         "2A 02 00 11 00 11 | 00 03 00 04 00 00 00 00 00 59 | 06 31 32 33 34 35 36"},
        {"CCLI_BUDDYLIST_REMOVE",
         [] {
             auto ids = std::make_unique<std::vector<CString>>(std::vector<CString>{CString(u"42")});
             return std::make_unique<CCLI_BUDDYLIST_REMOVE>(18, 0x5A, *ids);
         },
         "2A 02 00 12 00 0D | 00 03 00 05 00 00 00 00 00 5A | 02 34 32"},
        {"CCLI_COOKIE",
         [] {
             auto cookie = std::make_unique<std::vector<BYTE>>(std::vector<BYTE>{0xDE, 0xAD, 0xBE});
             return std::make_unique<CCLI_COOKIE>(2, *cookie);
         },
         "2A 01 00 02 00 0B | 00 00 00 01 | 00 06 00 03 DE AD BE"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CICQPacket> packet = c.make();
        // Sixteen 48-byte blocks filled with 0x77 are meant to take over the freed memory, so
        // stale data would show up as 77 bytes in the output.
        std::vector<std::vector<uint8_t>> reuse(16, std::vector<uint8_t>(48, 0x77));  // takes the freed memory
        std::vector<uint8_t> out(256);
        out.resize(packet->Pack(out.data(), 256));
        EXPECT_EQ(ToHex(out), ToHex(Hex(c.expected))) << c.name;
    }
}
