#include "snacwire/ClientIdentification.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "snacwire/Capabilities.h"

namespace {

CString Ascii(const std::string& text) { return CString(text.data(), static_cast<int>(text.size()), 1252); }

// A big-endian 32-bit field at `at`, or 0 when the data ends before it does.
DWORD Field32(const CTLV& tlv, int at) {
    if (at + 4 > tlv.GetDataLength()) return 0;
    const BYTE* d = tlv.GetData() + at;
    return static_cast<DWORD>(d[0]) << 24 | static_cast<DWORD>(d[1]) << 16 | static_cast<DWORD>(d[2]) << 8 | d[3];
}

// Bytes 9-12 of an identifier read low byte first: where several clients
// put their version after their name.
DWORD LittleEndianAt9(const CCapability& capability) {
    const CapabilityBytes& b = capability.GetIdentifier();
    return static_cast<DWORD>(b[9]) | static_cast<DWORD>(b[10]) << 8 | static_cast<DWORD>(b[11]) << 16 |
           static_cast<DWORD>(b[12]) << 24;
}

bool StartsWithMajor(const CString& version) {
    for (const char16_t* major : {u"0.", u"1.", u"2.", u"3."})
        if (version.Find(CString(major), 0) == 0) return true;
    return false;
}

// Some clients put a version byte after a 15-byte mark that RTF messages
// and another client's identifier share. Those two, and the bare mark, say
// nothing about the program, so only the first other byte counts.
const CCapability* VersionedFifteenByteMark(const CapabilityList& caps) {
    const CapabilityBytes& mark = CCapabilityTable::Bytes(u"caKopete");
    for (const CCapability& capability : caps) {
        const CapabilityBytes& b = capability.GetIdentifier();
        if (!std::equal(mark.begin(), mark.begin() + 15, b.begin())) continue;
        if (b[15] == 0x92 || b[15] == 0x09 || b[15] == 0x00) continue;
        return &capability;
    }
    return nullptr;
}

CString NameFromFirstTimeStamp(const ConnectionInfo& c, bool& known) {
    known = true;
    switch (c.timeStamp1) {
    case 0xFFFFFF7F: return CString(u"&RQ ver.") + FormatVersion(c.timeStamp2);
    case 0xFFFFFF8F: return u"StrICQ";
    case 0xFFFFFFAB: return u"YSM";
    case 0x7D0001EA: return u"mICQ";
    case 0xFFFFFF42: return u"mICQ 2";
    case 0x7D000000: return u"Licq";
    case 0x04031980: return u"vICQ";
    case 0x3AA773EE:
        return c.timeStamp2 == 0x3A877A42 && c.timeStamp3 == 0x3AA66380 ? CString(u"LibICQ2k") : CString();
    case 0xFFFFFFFF: {
        if (c.timeStamp2 == 0xFFFFFFFF && c.timeStamp3 == 0xFFFFFFFF) return u"GAIM";
        CString version = FormatVersion(c.timeStamp2);
        return StartsWithMajor(version) ? CString(u"Miranda ver. ") + version : CString(u"Miranda");
    }
    default: known = false; return CString();
    }
}

}  // namespace

ConnectionInfo ReadConnectionInfo(const CTLVCol& presenceTlvs) {
    ConnectionInfo info;
    const CTLV* tlv = presenceTlvs.GetTLV(0x000C);
    if (!tlv) return info;
    if (tlv->GetDataLength() >= 11) info.protocolVersion = static_cast<WORD>(tlv->GetData()[9] << 8 | tlv->GetData()[10]);
    info.timeStamp1 = Field32(*tlv, 23);
    info.timeStamp2 = Field32(*tlv, 27);
    info.timeStamp3 = Field32(*tlv, 31);
    return info;
}

CString FormatVersion(DWORD version) {
    if (version == 0) return CString();
    return Ascii(std::to_string(version >> 24) + "." + std::to_string(version >> 16 & 0xFF) + "." +
                 std::to_string(version >> 8 & 0xFF) + "." + std::to_string(version & 0xFF));
}

// The checks run from the most to the least specific sign; the first that
// applies decides, and one that applies but cannot tell the version ends the
// search with an empty name rather than guessing from weaker signs.
CString ClientName(const CTLVCol& presenceTlvs) {
    const CapabilityList caps = ContactCapabilities(presenceTlvs);
    const ConnectionInfo c = ReadConnectionInfo(presenceTlvs);
    const WORD v = c.protocolVersion;
    auto has = [&caps](const char16_t* id) { return HasCapability(caps, id); };
    auto hasAll = [&has](std::initializer_list<const char16_t*> ids) { return std::all_of(ids.begin(), ids.end(), has); };

    bool known = false;
    CString byTimeStamp = NameFromFirstTimeStamp(c, known);
    if (known) return byTimeStamp;

    // Version 9 clients all announce typing and RTF; these two finer signs
    // must be looked at before that broad one.
    if (v == 9 && hasAll({u"capXSStatuses", u"caICQBI"})) {
        if (has(u"capXtZers")) return u"ICQ 5.1";
        if (has(u"caRuRambler")) return u"ICQ 5 (Rambler)";
        if (has(u"caBgAbv")) return u"ICQ 5 (Abv)";
        if (has(u"caChNetvigator")) return u"ICQ 5 (Netvigator)";
        return u"ICQ 5";
    }
    if (v == 0 && hasAll({u"caUTF8support", u"caTyping", u"caRTFsupport", u"caRouteFinder"})) return u"AgileMessenger";
    if (hasAll({u"caTyping", u"caRTFsupport"})) {
        if (v == 10) return u"ICQ 2003b Pro";
        if (v == 9) return has(u"caLITE4") ? CString(u"ICQLite 4") : CString(u"ICQLite");
        return CString();
    }
    if (v == 8 && hasAll({u"caICQRelay", u"caICQ2001", u"caRTFsupport", u"caRouteFinder"})) return u"ICQ 2001";
    if (v == 8 && hasAll({u"caICQRelay", u"caUTF8support", u"caRTFsupport", u"caRouteFinder"})) return u"ICQ 2003a/2002";
    const bool allStamps = c.timeStamp1 && c.timeStamp2 && c.timeStamp3;
    if (v == 7 && allStamps && hasAll({u"caUTF8support", u"caICQRelay", u"caRouteFinder"})) return u"MacICQ";
    if (v == 7 && has(u"caUTF8support")) return u"ICQ2GO (WebICQ)";
    if (v == 2 && hasAll({u"caICQRelay", u"caRouteFinder"})) return u"StICQ";
    if (v == 7 && !c.timeStamp1 && !c.timeStamp2 && !c.timeStamp3 && hasAll({u"caICQRelay", u"caRouteFinder"}))
        return u"&RQ";
    if (v == 8 && hasAll({u"caUTF8support", u"caICQRelay", u"caRouteFinder"}) && !has(u"caRTFsupport"))
        return u"Jimm 0.4.3";
    if (v == 7 && hasAll({u"caICQRelay", u"caRouteFinder"}) && !has(u"caUTF8support")) {
        if (allStamps) return u"ICQ 2000";
        return has(u"caRTFsupport") ? CString(u"Center ICQ") : CString();
    }
    if (v == 0 && hasAll({u"caFTSend", u"caUTF8support", u"caDirectIM", u"caBuddyIcon"})) return u"GAIM";

    // Clients that write their name, and often their version, into an
    // identifier of their own.
    if (const CCapability* rq = FindCapability(caps, u"caRQ", 9))
        return CString(u"&RQ ver. ") + FormatVersion(LittleEndianAt9(*rq));
    if (const CCapability* sim = FindCapability(caps, u"caSIM", 10))
        return CString(u"SIM ver. ") + FormatVersion(LittleEndianAt9(*sim));
    if (const CCapability* mark = VersionedFifteenByteMark(caps)) {
        BYTE b = mark->GetIdentifier()[15];
        if (b < 0x41) return u"Kopete";
        return Ascii("SIM ver. " + std::to_string(b >> 6) + "." + std::to_string(b & 0x3F));
    }
    if (const CCapability* miranda = FindCapability(caps, u"caMiranda4", 8)) {
        // Its version follows the 8-byte mark, most significant byte first.
        const CapabilityBytes& b = miranda->GetIdentifier();
        DWORD version = static_cast<DWORD>(b[8]) << 24 | static_cast<DWORD>(b[9]) << 16 |
                        static_cast<DWORD>(b[10]) << 8 | b[11];
        return CString(u"Miranda v. ") + FormatVersion(version);
    }
    if (HasCapability(caps, u"caJimm", 5)) return u"Jimm ";
    if (has(u"caTrillian") || has(u"caTrilSecureIM")) return u"Trillian";
    if (has(u"caKXICQ")) return u"KXICQ";
    if (has(u"caMACICQ")) return u"MacICQ";
    if (has(u"caLICQ")) return u"LICQ";
    if (has(u"caChat")) return u"AOL AIM";
    if (has(u"caImplus")) return u"IM+";
    if (HasCapability(caps, u"caLICQAll", 11)) return u"LICQ";
    if (HasCapability(caps, u"caMChat", 9)) return u"mChat";
    if (HasCapability(caps, u"caKopete2", 12)) return u"Kopete ICQ";

    // The maker's own clients: the handheld and phone ones have fixed
    // identifiers that also start with the maker's prefix, so they go first.
    if (has(u"caZavoPDA")) return u"Zavo PDA (Windows)";
    if (has(u"caZavoMobile")) return u"Zavo Mobile (Java)";
    if (const CCapability* zavo = FindCapability(caps, u"caZavo", 10)) {
        CString name = c.timeStamp3 == 0x0000000F
                           ? CString(u"Zavo ver. 2005")
                           : CString(u"Zavo ver. ") +
                                 CString(reinterpret_cast<const char*>(zavo->GetIdentifier().data()) + 11, 5, 0);
        if (c.timeStamp1 != 0 && c.timeStamp2 == 0x0000000E)
            name += CString(u" (") + FormatVersion(c.timeStamp1).Remove(u'.') + CString(u")");
        return name;
    }
    return CString();
}

int MakerClientKind(const CTLVCol& presenceTlvs) {
    const CapabilityList caps = ContactCapabilities(presenceTlvs);
    if (!HasCapability(caps, u"caZavo", 10)) return kNotMakerClient;
    if (HasCapability(caps, u"caZavoPDA")) return kMakerPDA;
    if (HasCapability(caps, u"caZavoMobile")) return kMakerMobile;
    return kMakerDesktop;
}

CString UserClassText(WORD userClass) {
    struct Word {
        WORD bit;
        const char16_t* text;
    };
    static const Word kWords[] = {
        {0x0100, u"Internal, "}, {0x0200, u"ImFwding, "}, {0x0400, u"Bot, "},       {0x0800, u"Beast, "},
        {0x0010, u"iFree, "},    {0x0020, u"Away, "},     {0x0040, u"ICQ, "},       {0x0080, u"Wireless, "},
        {0x0001, u"DT, "},       {0x0002, u"AOL Admin, "}, {0x0004, u"AOL, "},      {0x0008, u"Commercial, "},
    };
    CString text;
    // The high byte names one kind of account; the most telling bit wins.
    if (userClass & 0x1000)
        text += CString(u"OneWayFwding, ");
    else if (userClass & 0x2000)
        text += CString(u"Official, ");
    else if (userClass & 0xFF00)
        text += CString(u"System, ");
    for (const Word& word : kWords)
        if (userClass & word.bit) text += CString(word.text);
    return text.GetLength() >= 2 ? text.SubString(0, text.GetLength() - 2) : text;
}
