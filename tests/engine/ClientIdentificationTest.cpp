// A contact's capabilities, client name, maker-client kind and user class,
// read from presence TLV blocks written out byte by byte here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "snacwire/Capabilities.h"
#include "snacwire/ClientIdentification.h"
#include "tests/support/Hex.h"

namespace {

// Copies a CString up to its first zero character, for comparison with u"" literals.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// Identifiers as they appear on the wire.
const char* const kRTF = "97B12751 243C 4334 AD22 D6ABF73F1492";
const char* const kTyping = "563FC809 0B6F 41BD 9F79 422609DFA2F3";
const char* const kUTF8 = "0946134E 4C7F 11D1 8222 444553540000";
const char* const kRoute = "09461344 4C7F 11D1 8222 444553540000";
const char* const kRelay = "09461349 4C7F 11D1 8222 444553540000";
const char* const kICQ2001 = "2E7A6475 FADF 4DC8 886F EA3595FDB6DF";
const char* const kLite4 = "178C2D9B DAA5 45BB 8DDB F3BDBD53A10A";
const char* const kXStatuses = "67361515 612D 4C07 8F3D BDE6408EA041";
const char* const kICQBI = "0946134C 4C7F 11D1 8222 444553540000";
const char* const kXtZers = "B2EC8F16 7C6F 451B BD79 DC58497888B9";
const char* const kRambler = "7E11B778 A353 4926 A802 44735208C42A";
const char* const kAbv = "00E7E0DF A9D0 4FE1 9162 C8909A132A1B";
const char* const kNetvigator = "4C6B90A3 3D2D 480E 89D6 2E4B2C10D99F";
const char* const kFTSend = "09461343 4C7F 11D1 8222 444553540000";
const char* const kDirectIM = "09461345 4C7F 11D1 8222 444553540000";
const char* const kBuddyIcon = "09461346 4C7F 11D1 8222 444553540000";
// Shares its first 15 bytes with kRTF and differs in the last. ComparesOnlyTheLeadingBytesAsked
// relies on this.
const char* const kTrillian = "97B12751 243C 4334 AD22 D6ABF73F1409";
const char* const kTrilSecure = "F2E7C7F4 FEAD 4DFB B235 36798BDF0000";
// kKXICQ and kLICQ equal kRoute and kRelay except for the second byte, 49 instead of 46.
const char* const kKXICQ = "09491344 4C7F 11D1 8222 444553540000";
const char* const kMacICQ = "DD16F202 84E6 11D4 90DB 00104B9B4B7D";
const char* const kLICQ = "09491349 4C7F 11D1 8222 444553540000";
const char* const kChat = "748F2420 6287 11D1 8222 444553540000";
const char* const kImplus = "8ECD90E7 4F18 28F8 02EC D618A4E9DE68";
// Marks followed by a version or padding.
const char* const kRQ = "26 52 51 69 6E 73 69 64 65 | 03 04 09 00 | 00 00 00";      // "&RQinside", 0.9.4.3 low first
const char* const kSIM = "53 49 4D 20 63 6C 69 65 6E 74 | 01 02 03 | 00 00 00";     // "SIM client"
// Both use the 15 leading bytes of kRTF and kTrillian, then one version byte.
const char* const kSIMByte = "97B12751 243C 4334 AD22 D6ABF73F14 | 48";              // 0x48: 1.8
const char* const kKopeteByte = "97B12751 243C 4334 AD22 D6ABF73F14 | 30";           // below 0x41
const char* const kMiranda = "4D 69 72 61 6E 64 61 4D | 00 07 00 02 | 00 03 0A 01";  // "MirandaM"
const char* const kJimm = "4A 69 6D 6D 20 | 30 2E 35 2E 31 00 00 00 00 00 00";       // "Jimm 0.5.1"
const char* const kLicqAll = "4C 69 63 71 20 63 6C 69 65 6E 74 | 01 03 02 00 00";    // "Licq client"
const char* const kMChat = "6D 43 68 61 74 20 69 63 71 | 20 30 2E 39 00 00 00";      // "mChat icq"
const char* const kKopete2 = "4B 6F 70 65 74 65 20 49 43 51 20 20 | 00 0A 00 01";    // "Kopete ICQ  "
// Matches none of the identifiers above. Its first byte, 0x11, is what
// WholeIdentifiersInOrderThenShortForms checks.
const char* const kUnknown = "11223344 5566 7788 99AA BBCCDDEEFF00";
// The maker's prefix: seven bytes, then "ZAV".
#define MAKER "563FC809 0B6F 41 | 5A 41 56 | "
// Prefix and mark take ten bytes, and the six after them complete the 16. The desktop bytes give
// the text after "Zavo ver. ", and zeros give an empty version. A last byte of 21 or 22 marks PDA
// or mobile, per the MakerClientKind cases.
const char* const kZavoDesktop = MAKER "20 32 30 30 36 62";  // " 2006b"
const char* const kZavoBare = MAKER "00 00 00 00 00 00";
const char* const kZavoPDA = MAKER "20 20 20 20 20 21";
const char* const kZavoMobile = MAKER "20 20 20 20 20 22";
#undef MAKER

// Four upper-case hex digits, so 8 gives "0008". The buffer leaves room for the terminator.
std::string Hex16(WORD v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}
// Eight digits the same way, so 0xFFFFFF7F gives "FFFFFF7F".
std::string Hex32(DWORD v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// TLV 0x000C as a client sends it: 37 bytes, the protocol version at 9-10
// and the three time stamps at 23-34.
std::string ConnectionTlv(WORD version, DWORD t1, DWORD t2, DWORD t3) {
    // Length 0x25 is 4+4+1+2+4+4+4+4+4+4+2 = 37 bytes. The single 04 byte sits at offset 8, so the
    // version falls at 9-10 and the stamps at 23-26, 27-30 and 31-34.
    return "00 0C 00 25 | 7F 00 00 01 | 00 00 00 00 | 04 | " + Hex16(version) + " | 12 34 56 78 | 00 00 00 50 | " +
           "00 00 00 03 | " + Hex32(t1) + " | " + Hex32(t2) + " | " + Hex32(t3) + " | 00 00";
}

// An empty list gives an empty string, so Online's block then has no 0x000D TLV at all. Otherwise
// the length counts the bytes of all parts; each part is 16 bytes, so two give 0x0020.
std::string CapabilityTlv(const std::vector<const char*>& capabilities) {
    if (capabilities.empty()) return "";
    std::string data;
    for (const char* capability : capabilities) data += std::string(capability) + " ";
    return "00 0D " + Hex16(static_cast<WORD>(Hex(data).size())) + " | " + data;
}

// A presence block: user class, status, connection information, capabilities.
CTLVCol Presence(const std::string& hex) {
    // Unpack must consume every byte. The check is non-fatal, so a short parse reports the hex and
    // the test continues with what was read.
    std::vector<uint8_t> bytes = Hex(hex);
    CTLVCol tlvs;
    EXPECT_EQ(tlvs.Unpack(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size())) << hex;
    return tlvs;
}

// User class 0x0050, status 0, the connection TLV, then capabilities. Version and stamps default
// to zero.
CTLVCol Online(const std::vector<const char*>& capabilities, WORD version = 0, DWORD t1 = 0, DWORD t2 = 0,
                 DWORD t3 = 0) {
    return Presence("00 01 00 02 00 50 | 00 06 00 04 00 00 00 00 | " + ConnectionTlv(version, t1, t2, t3) + " | " +
                    CapabilityTlv(capabilities));
}

}  // namespace

// 0x0019 carries two 2-byte short forms, and 0x000D carries 0x28 = 40 bytes. Whole identifiers
// come first in their order, and the trailing 8 bytes are dropped. Then 13 4E and 00 01 widen,
// giving four entries even though 0x0019 is first in the block.
TEST(ContactCapabilities, WholeIdentifiersInOrderThenShortForms) {
    // 40 bytes of 0x000D: two identifiers, the last 8 bytes are not one.
    CTLVCol tlvs = Presence(std::string("00 19 00 04 | 13 4E | 00 01 | ") + "00 0D 00 28 | " + kUnknown + " | " +
                            kTyping + " | 01 02 03 04 05 06 07 08");
    CapabilityList caps = ContactCapabilities(tlvs);
    ASSERT_EQ(caps.size(), 4u);
    EXPECT_EQ(caps[0].GetIdentifier()[0], 0x11);
    EXPECT_EQ(Text(caps[0].GetId()), u"");  // unknown: kept, without id or name
    EXPECT_EQ(Text(caps[0].GetName()), u"");
    EXPECT_EQ(Text(caps[1].GetId()), u"caTyping");
    EXPECT_EQ(Text(caps[1].GetName()), u"Typing Notifications");
    // 13 4E widens to the UTF-8 messages identifier.
    EXPECT_EQ(std::vector<uint8_t>(caps[2].GetIdentifier().begin(), caps[2].GetIdentifier().end()), Hex(kUTF8));
    EXPECT_EQ(Text(caps[2].GetId()), u"caUTF8support");
    EXPECT_EQ(Text(caps[3].GetId()), u"caEncrypt");
    // HasCapability matches by id text, with no byte string given.
    EXPECT_TRUE(HasCapability(caps, u"caUTF8support"));
    EXPECT_FALSE(HasCapability(caps, u"caRTFsupport"));
}

// 0x0F = 15 bytes is short of one identifier, so 0x000D yields nothing. Three bytes of 0x0019 make
// one short form, and a block with no capability TLV gives an empty list.
TEST(ContactCapabilities, ShortOrMissingTlvsGiveNothing) {
    EXPECT_TRUE(ContactCapabilities(Presence("00 0D 00 0F | 09 46 13 4E 4C 7F 11 D1 82 22 44 45 53 54 00")).empty());
    EXPECT_EQ(ContactCapabilities(Presence("00 19 00 03 | 13 4E 13")).size(), 1u);  // the odd byte is dropped
    EXPECT_TRUE(ContactCapabilities(Presence("00 01 00 02 00 50")).empty());
}

TEST(ContactCapabilities, ComparesOnlyTheLeadingBytesAsked) {
    // kRTF ends in 0x92 and kSIMByte in 0x48; their first 15 bytes are equal.
    CapabilityList caps = ContactCapabilities(Presence(CapabilityTlv({kRTF, kSIMByte})));
    // Both share the 15-byte mark; the first in announcement order is found.
    const CCapability* first = FindCapability(caps, u"caKopete", 15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetIdentifier()[15], 0x92);
    EXPECT_FALSE(HasCapability(caps, u"caKopete"));  // not in all 16 bytes
    // kTrillian's last byte, 0x09, is not present, so the 16-byte test fails while the 15-byte one
    // matches kRTF.
    EXPECT_FALSE(HasCapability(caps, u"caTrillian", 16));
    EXPECT_TRUE(HasCapability(caps, u"caTrillian", 15));
}

TEST(ClientName, RulesInOrder) {
    struct Case {
        const char* what;
        CTLVCol tlvs;
        const char16_t* name;
    } cases[] = {
        {"&RQ stamp", Online({}, 8, 0xFFFFFF7F, 0x00090403), u"&RQ ver.0.9.4.3"},
        {"StrICQ stamp", Online({kTrillian}, 8, 0xFFFFFF8F), u"StrICQ"},
        {"YSM stamp", Online({}, 8, 0xFFFFFFAB), u"YSM"},
        {"mICQ stamp", Online({}, 8, 0x7D0001EA), u"mICQ"},
        {"mICQ 2 stamp", Online({}, 8, 0xFFFFFF42), u"mICQ 2"},
        {"Licq stamp", Online({}, 8, 0x7D000000), u"Licq"},
        {"vICQ stamp", Online({}, 8, 0x04031980), u"vICQ"},
        {"LibICQ2k stamps", Online({}, 8, 0x3AA773EE, 0x3A877A42, 0x3AA66380), u"LibICQ2k"},
        {"LibICQ2k stamp, other dates: nothing further", Online({kTrillian}, 8, 0x3AA773EE, 1, 2), u""},
        {"Miranda with version", Online({}, 8, 0xFFFFFFFF, 0x00040600), u"Miranda ver. 0.4.6.0"},
        {"Miranda, major 3", Online({}, 8, 0xFFFFFFFF, 0x03000000), u"Miranda ver. 3.0.0.0"},
        {"Miranda, unlikely major", Online({}, 8, 0xFFFFFFFF, 0x05010000), u"Miranda"},
        {"Miranda stamp ends the search", Online({kTrillian}, 8, 0xFFFFFFFF), u"Miranda"},
        {"GAIM stamps", Online({}, 8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), u"GAIM"},
        {"ICQ 5", Online({kTyping, kRTF, kXStatuses, kICQBI}, 9), u"ICQ 5"},
        {"ICQ 5.1", Online({kTyping, kRTF, kXStatuses, kICQBI, kXtZers}, 9), u"ICQ 5.1"},
        {"ICQ 5 Rambler", Online({kTyping, kRTF, kXStatuses, kICQBI, kRambler}, 9), u"ICQ 5 (Rambler)"},
        {"ICQ 5 Abv", Online({kXStatuses, kICQBI, kAbv}, 9), u"ICQ 5 (Abv)"},
        {"ICQ 5 Netvigator", Online({kXStatuses, kICQBI, kNetvigator}, 9), u"ICQ 5 (Netvigator)"},
        {"AgileMessenger", Online({kUTF8, kTyping, kRTF, kRoute}, 0), u"AgileMessenger"},
        {"ICQ 2003b Pro", Online({kTyping, kRTF}, 10), u"ICQ 2003b Pro"},
        {"ICQLite", Online({kTyping, kRTF}, 9), u"ICQLite"},
        {"ICQLite 4", Online({kTyping, kLite4, kRTF}, 9), u"ICQLite 4"},
        {"typing and RTF, version 8", Online({kTyping, kRTF, kLICQ}, 8), u""},
        {"ICQ 2001", Online({kRelay, kICQ2001, kRTF, kRoute}, 8), u"ICQ 2001"},
        {"ICQ 2003a", Online({kRelay, kUTF8, kRTF, kRoute}, 8), u"ICQ 2003a/2002"},
        {"MacICQ by stamps", Online({kUTF8, kRelay, kRoute}, 7, 1, 2, 3), u"MacICQ"},
        {"ICQ2GO", Online({kUTF8, kRelay, kRoute}, 7, 1, 0, 3), u"ICQ2GO (WebICQ)"},
        {"StICQ", Online({kRelay, kRoute}, 2), u"StICQ"},
        {"&RQ, no stamps", Online({kRelay, kRoute}, 7), u"&RQ"},
        {"Jimm 0.4.3", Online({kUTF8, kRelay, kRoute}, 8), u"Jimm 0.4.3"},
        {"ICQ 2000", Online({kRelay, kRoute}, 7, 1, 2, 3), u"ICQ 2000"},
        {"Center ICQ", Online({kRelay, kRoute, kRTF}, 7, 1, 0, 0), u"Center ICQ"},
        {"version 7, some stamps, no RTF", Online({kRelay, kRoute, kLICQ}, 7, 1, 0, 0), u""},
        {"GAIM by capabilities", Online({kFTSend, kUTF8, kDirectIM, kBuddyIcon}, 0), u"GAIM"},
        {"&RQ with version", Online({kRQ}, 8), u"&RQ ver. 0.9.4.3"},
        {"SIM client mark", Online({kSIM}, 8), u"SIM ver. 3.2.1.116"},
        {"SIM version byte", Online({kSIMByte}, 8), u"SIM ver. 1.8"},
        {"Kopete version byte", Online({kKopeteByte}, 8), u"Kopete"},
        {"Miranda mark", Online({kMiranda}, 8), u"Miranda v. 0.7.0.2"},
        {"Jimm mark", Online({kJimm}), u"Jimm "},
        {"Trillian with RTF", Online({kRTF, kTrillian}, 8), u"Trillian"},
        {"Trillian secure IM", Online({kTrilSecure}), u"Trillian"},
        {"KXICQ", Online({kKXICQ}), u"KXICQ"},
        {"MacICQ by capability", Online({kMacICQ}), u"MacICQ"},
        {"LICQ", Online({kLICQ}), u"LICQ"},
        {"AOL AIM", Online({kChat}), u"AOL AIM"},
        {"IM+", Online({kImplus}), u"IM+"},
        {"Licq client mark", Online({kLicqAll}), u"LICQ"},
        {"mChat", Online({kMChat}), u"mChat"},
        {"Kopete ICQ", Online({kKopete2}), u"Kopete ICQ"},
        {"maker PDA with desktop mark", Online({kUTF8, kZavoDesktop, kZavoPDA}, 11), u"Zavo PDA (Windows)"},
        {"maker mobile", Online({kZavoMobile}, 11), u"Zavo Mobile (Java)"},
        {"maker desktop", Online({kZavoDesktop}, 11), u"Zavo ver. 2006b"},
        {"maker, bare prefix", Online({kZavoBare}, 11), u"Zavo ver. "},
        {"maker 2005 stamp", Online({kZavoDesktop}, 11, 0, 0, 0x0F), u"Zavo ver. 2005"},
        {"maker build stamp", Online({kZavoDesktop}, 11, 0x01020304, 0x0E), u"Zavo ver. 2006b (1234)"},
        {"maker build stamp needs T2 = 0x0E", Online({kZavoDesktop}, 11, 0x01020304, 0x0D), u"Zavo ver. 2006b"},
        {"unknown only", Online({kUnknown}, 8), u""},
        {"nothing at all", Presence("00 01 00 02 00 50"), u""},
    };
    // The row label names any failing case.
    for (const Case& c : cases) EXPECT_EQ(Text(ClientName(c.tlvs)), std::u16string(c.name)) << c.what;
}

TEST(ClientName, ShortConnectionTlvReadsMissingFieldsAsZero) {
    // Ends inside time stamp 2: T1 = 0xFFFFFFFF is read, T2 is not.
    CTLVCol tlvs = Presence("00 0C 00 1D | 00000000 00000000 04 0008 00000000 00000000 00000000 | FFFFFFFF | 00 04");
    // Length 0x1D = 29: the 23 bytes before the stamps, T1's four bytes, and only two of T2's. So
    // T2 reads as zero, not as a partial value.
    ConnectionInfo info = ReadConnectionInfo(tlvs);
    EXPECT_EQ(info.protocolVersion, 8);
    EXPECT_EQ(info.timeStamp1, 0xFFFFFFFFu);
    EXPECT_EQ(info.timeStamp2, 0u);
    // T1 0xFFFFFFFF with T2 of zero gives plain "Miranda", as in the rules table.
    EXPECT_EQ(Text(ClientName(tlvs)), u"Miranda");
    // Ten bytes end after the first byte of the version field, so the version reads as 0.
    EXPECT_EQ(ReadConnectionInfo(Presence("00 0C 00 0A | 00000000 00000000 04 00")).protocolVersion, 0);
}

// PDA wins in both orders tried, after the desktop mark and after the mobile one.
TEST(MakerClientKind, FromThePrefixAndTheFixedIdentifiers) {
    struct Case {
        const char* what;
        std::vector<const char*> caps;
        int kind;
    } cases[] = {
        {"none", {kUTF8, kTyping}, kNotMakerClient},
        {"desktop", {kZavoDesktop}, kMakerDesktop},
        {"PDA also sends the desktop mark", {kZavoDesktop, kZavoPDA}, kMakerPDA},
        {"mobile", {kZavoMobile}, kMakerMobile},
        {"PDA wins over mobile", {kZavoMobile, kZavoPDA}, kMakerPDA},
        // Seven bytes of the prefix are the typing identifier's: not enough.
        {"typing only", {kTyping}, kNotMakerClient},
    };
    // Each block carries protocol version 11, as the ClientName maker rows do.
    for (const Case& c : cases) EXPECT_EQ(MakerClientKind(Online(c.caps, 11)), c.kind) << c.what;
}

// Words are joined by ", " with none after the last, and 0 gives empty text. Word order is not bit
// order: 0x00FF lists iFree first, while 0x0001 alone is DT. A single bit, 0x0100, yields two
// words.
TEST(UserClassText, WordsInOrderWithoutTheLastSeparator) {
    struct Case {
        WORD userClass;
        const char16_t* text;
    } cases[] = {
        {0x0000, u""},
        {0x0050, u"iFree, ICQ"},
        {0x0001, u"DT"},
        {0x3000, u"OneWayFwding"},  // the high kinds exclude each other
        {0x2000, u"Official"},
        {0x4000, u"System"},
        {0x0100, u"System, Internal"},
        {0x0F00, u"System, Internal, ImFwding, Bot, Beast"},
        {0x00FF, u"iFree, Away, ICQ, Wireless, DT, AOL Admin, AOL, Commercial"},
    };
    // A failing row is labelled with its class value.
    for (const Case& c : cases) EXPECT_EQ(Text(UserClassText(c.userClass)), std::u16string(c.text)) << c.userClass;
}
