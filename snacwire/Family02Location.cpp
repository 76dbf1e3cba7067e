/*
 * Builds the location family's set-user-info packet: one TLV 5 holding capability identifiers.
 * Most of them are looked up by name in CCapabilityTable. The form chosen at construction decides
 * which list goes out and whether the extended-status bytes follow it.
 */
#include "snacwire/Family02Location.h"

#include <algorithm>

CapabilityBytes CCLI_SETUSERINFO::DesktopIdentification() {
    // Starts from zeroed bytes. Ten prefix bytes come first, then the six characters of " 2005a"
    // without their terminator. Any bytes after these sixteen stay zero.
    CapabilityBytes bytes{};
    std::copy(kMakerPrefix, kMakerPrefix + 10, bytes.begin());
    const char version[] = " 2005a";
    std::copy(version, version + 6, bytes.begin() + 10);
    return bytes;
}

unsigned int CCLI_SETUSERINFO::Pack(BYTE* out, unsigned int capacity) {
    static const char16_t* const kSignOn[] = {
        u"caTyping",      u"caICQRelay",     u"caICQBI",  u"caUnification",
        u"caUTF8support", u"caRTFsupport",   u"caShortSupport", u"capXSStatuses",
        u"caFTSend",      u"caRouteFinder",  u"caICQVoiceChat", u"caXtraz",
    };
    static const char16_t* const kSession[] = {u"caShortSupport", u"caRouteFinder", u"caICQRelay", u"caUTF8support",
                                               u"caXtraz"};
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    // The TLV's length is filled in by EndTLV, once every identifier has been written.
    size_t tlv = writer.BeginTLV(0x0005);
    auto put = [&writer](const CapabilityBytes& bytes) { writer.PutBytes(bytes.data(), bytes.size()); };
    // SignOn sends the whole twelve-name list. The other forms send the five session names, then
    // this client's desktop identification and caZavoPDA. Extended adds the status picture's bytes
    // last.
    if (m_form == Form::SignOn) {
        for (const char16_t* id : kSignOn) put(CCapabilityTable::Bytes(id));
    } else {
        for (const char16_t* id : kSession) put(CCapabilityTable::Bytes(id));
        put(DesktopIdentification());
        put(CCapabilityTable::Bytes(u"caZavoPDA"));
        if (m_form == Form::Extended) put(m_extendedStatus);
    }
    writer.EndTLV(tlv);
    return FinishFrame(writer);
}
