/*
 * Builds and reads the server-list editing packets. Names and texts become UTF-8 or device
 * code-page bytes before being written. Each Pack writes the headers, then the body, then calls
 * FinishFrame, and returns 0 when a text is too long for its length field. Each Parse returns the
 * SNAC header size plus the payload bytes it consumed, or 0 for short or malformed data.
 * Identifiers read from the server go through NormalisedIdentifier, so they match the form the
 * engine keeps.
 */
#include "snacwire/Family13Editing.h"

#include <string>

namespace {

// The first call only measures. The buffer gets at least one byte even when the measure is 0 or
// negative, and a failed encode ends as an empty vector rather than a negative size.
std::vector<BYTE> Utf8(const CString& text) {
    int needed = CString::EncodeUTF8(text, nullptr, 0);
    std::vector<BYTE> bytes(static_cast<size_t>(needed > 0 ? needed : 1));
    int written = CString::EncodeUTF8(text, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(static_cast<size_t>(written > 0 ? written : 0));
    return bytes;
}

// The text in the device's code page, without a terminating zero.
std::vector<BYTE> MultiByte(const CString& text) {
    if (text.GetLength() == 0) return {};
    int needed = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::vector<BYTE> bytes(static_cast<size_t>(needed > 0 ? needed : 0));
    if (needed > 0)
        WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), reinterpret_cast<char*>(bytes.data()), needed, nullptr,
                            nullptr);
    return bytes;
}

// A zero length gives an empty string without running the code-page conversion.
CString FromMultiByte(const BYTE* bytes, size_t length) {
    return length ? CString(reinterpret_cast<const char*>(bytes), static_cast<int>(length), 0) : CString();
}

// Each TLV goes out as type, 16-bit length, then its data, with no separator and no count before
// the block.
void WriteTlvs(ByteWriter& writer, const CTLVCol& tlvs) {
    for (const CTLV& tlv : tlvs) {
        writer.Put16(tlv.GetType());
        writer.Put16(tlv.GetDataLength());
        writer.PutBytes(tlv.GetData(), tlv.GetDataLength());
    }
}

// An identifier with its 8-bit length; false (nothing written) for one
// longer than the length can say.
bool WriteShortText(ByteWriter& writer, const std::vector<BYTE>& bytes) {
    if (bytes.size() > 0xFF) return false;
    writer.Put8(static_cast<BYTE>(bytes.size()));
    writer.PutBytes(bytes.data(), bytes.size());
    return true;
}

}  // namespace

WORD SsiTypeOf(SsiTarget target) {
    switch (target) {
    case SsiTarget::Contact: return kSsiContact;
    case SsiTarget::Visible: return kSsiPermit;
    case SsiTarget::Invisible: return kSsiDeny;
    case SsiTarget::Ignore: return kSsiIgnore;
    case SsiTarget::Group: return kSsiGroup;
    }
    return kSsiContact;
}

// Only the first character decides. "Jo Doe" becomes "jodoe", while "123 456" is returned
// unchanged, blanks and all.
CString NormalisedIdentifier(const CString& id) {
    const WCHAR* text = id;
    bool letter = (text[0] >= u'a' && text[0] <= u'z') || (text[0] >= u'A' && text[0] <= u'Z');
    return letter ? id.Remove(u' ').ToLower() : id;
}

// ---------------------------------------------------------------- 0x08-0x0A

unsigned int CCLI_SSIxRECORD::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    std::vector<BYTE> name = Utf8(m_name);
    // The name's length field is 16 bits, so a longer UTF-8 name yields no packet at all rather
    // than a truncated one.
    if (name.size() > 0xFFFF) return 0;
    writer.Put16(static_cast<WORD>(name.size()));  // name length
    writer.PutBytes(name.data(), name.size());     // name, UTF-8
    writer.Put16(m_groupId);                       // group id
    writer.Put16(m_itemId);                        // item id
    writer.Put16(m_type);                          // item type
    // BeginLength16 reserves the block length, and EndLength16 fills it in once the TLVs are
    // written, so the length covers exactly what WriteTlvs produced.
    size_t block = writer.BeginLength16();         // TLV block length
    WriteTlvs(writer, m_tlvs);
    writer.EndLength16(block);
    return FinishFrame(writer);
}

// The sum must follow Pack's layout: 2 bytes for the name length, then 8 for group id, item id,
// type and block length. For example, the name "Friends" (7 bytes) with an empty TLV block gives
// both headers plus 17.
unsigned int CCLI_SSIxRECORD::Size() const {
    return kFrameHeaderSize + kSnacHeaderSize + 2 + static_cast<unsigned int>(Utf8(m_name).size()) + 8 +
           static_cast<unsigned int>(m_tlvs.GetDataLength());
}

int CSRV_SSIxADD::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    records.clear();
    // Records are read until the payload is used up. One record that fails clears everything
    // already read, so a partial list is never returned.
    while (data.Remaining() > 0) {
        SsiRecord record;
        if (!ReadSsiRecord(data, record)) {
            records.clear();
            return 0;
        }
        records.push_back(std::move(record));
    }
    // A packet carrying no record at all is rejected.
    if (records.empty()) return 0;
    return header + static_cast<int>(data.Position());
}

// ---------------------------------------------------------------- 0x0E

int CSRV_SSIxMODxACK::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    results.clear();
    while (data.Remaining() >= 2) results.push_back(data.Read16());
    if (results.empty()) return 0;
    result = results.front();
    return header + static_cast<int>(data.Position());
}

// ---------------------------------------------------------------- 0x14, 0x18

unsigned int CCLI_SSI_SEND_AUTHxREQUEST::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    // The identifier goes out in the device code page after an 8-bit length. Over 255 bytes, Pack
    // returns 0 with nothing framed.
    if (!WriteShortText(writer, MultiByte(m_id))) return 0;  // identifier length, identifier
    std::vector<BYTE> reason = MultiByte(m_reason);
    if (reason.size() > 0xFFFF) return 0;
    writer.Put16(static_cast<WORD>(reason.size()));  // reason length
    writer.PutBytes(reason.data(), reason.size());  // reason
    writer.Put16(0);                                // trailer
    return FinishFrame(writer);
}

// ---------------------------------------------------------------- 0x1A

unsigned int CCLI_SSI_AUTHxREPLY::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    if (!WriteShortText(writer, MultiByte(m_id))) return 0;  // identifier length, identifier
    // Any nonzero accept value is sent as 1.
    writer.Put8(m_accept ? 1 : 0);            // 1 = granted
    writer.Put16(0);                          // reason length: no reason
    return FinishFrame(writer);
}

// ---------------------------------------------------------------- 0x15, 0x19, 0x1B, 0x1C

int CSRV_SSI_AUTHxREQUEST::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    BYTE idLength = data.Read8();
    const BYTE* idBytes = data.ReadBytes(idLength);
    // Ok is checked after both reads, so an identifier running past the payload is rejected just
    // like an empty one.
    if (!data.Ok() || idLength == 0) return 0;
    id = NormalisedIdentifier(FromMultiByte(idBytes, idLength));
    // The reason is optional: some servers end the packet after the sender.
    reason = CString();
    // With fewer than two bytes left the packet is still accepted, with an empty reason.
    if (data.Remaining() >= 2) {
        WORD reasonLength = data.Read16();
        const BYTE* reasonBytes = data.ReadBytes(reasonLength);
        if (!data.Ok()) return 0;
        reason = FromMultiByte(reasonBytes, reasonLength);
    }
    return header + static_cast<int>(data.Position());
}

int CSRV_SSI_AUTHxREPLY::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    BYTE idLength = data.Read8();
    const BYTE* idBytes = data.ReadBytes(idLength);
    // The granted byte is read before the Ok check, so a packet that ends right after the
    // identifier is rejected.
    granted = data.Read8();
    if (!data.Ok() || idLength == 0) return 0;
    id = NormalisedIdentifier(FromMultiByte(idBytes, idLength));
    reason = CString();
    // The reason is optional in the same way as in the request parser.
    if (data.Remaining() >= 2) {
        WORD reasonLength = data.Read16();
        const BYTE* reasonBytes = data.ReadBytes(reasonLength);
        if (!data.Ok()) return 0;
        reason = FromMultiByte(reasonBytes, reasonLength);
    }
    return header + static_cast<int>(data.Position());
}

int CSRV_SSI_YOUxWERExADDED::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    BYTE idLength = data.Read8();
    const BYTE* idBytes = data.ReadBytes(idLength);
    if (!data.Ok() || idLength == 0) return 0;
    id = NormalisedIdentifier(FromMultiByte(idBytes, idLength));
    return header + static_cast<int>(data.Position());
}
