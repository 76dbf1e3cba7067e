/*
 * Builds and reads the protocol's bytes for the test server. Writer appends big-endian fields,
 * some little-endian fields and TLVs to a growing buffer. Reader walks a borrowed buffer with a
 * sticky failure flag. Incoming bytes go through FrameAssembler into Frames, ParseSnac splits a
 * channel-2 frame into its header and payload, and ParseTlvs cuts a payload into TLVs. Outgoing
 * data is built the other way round with SnacData and then FrameBytes. A Reader holds only a
 * reference, so the buffer it reads must outlive it.
 */
#include "tests/support/oscar/OscarWire.h"

namespace oscar {

Writer& Writer::U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
// Big-endian: the high byte goes first, so U16(0x1234) appends 0x12 then 0x34, while U16LE below
// appends 0x34 then 0x12.
Writer& Writer::U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
Writer& Writer::U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
Writer& Writer::U16LE(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
Writer& Writer::U32LE(uint32_t v) { return U16LE(uint16_t(v)).U16LE(uint16_t(v >> 16)); }
Writer& Writer::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}
Writer& Writer::Text(const std::string& text) { return Raw(Bytes(text.begin(), text.end())); }
// The 16-bit length field holds the value's size and is written before the value bytes.
Writer& Writer::Tlv(uint16_t type, const Bytes& value) { return U16(type).U16(uint16_t(value.size())).Raw(value); }
Writer& Writer::Tlv(uint16_t type, const std::string& value) { return Tlv(type, Bytes(value.begin(), value.end())); }
Writer& Writer::Tlv16(uint16_t type, uint16_t value) { return U16(type).U16(2).U16(value); }
Writer& Writer::Tlv32(uint16_t type, uint32_t value) { return U16(type).U16(4).U32(value); }

bool Reader::Need(size_t count) {
    // Once ok is false it stays false, so every later read fails and returns 0 or an empty buffer.
    if (!ok || bytes_.size() - pos_ < count) ok = false;
    return ok;
}
uint8_t Reader::U8() { return Need(1) ? bytes_[pos_++] : 0; }
uint16_t Reader::U16() {
    if (!Need(2)) return 0;
    pos_ += 2;
    return uint16_t(bytes_[pos_ - 2] << 8 | bytes_[pos_ - 1]);
}
uint32_t Reader::U32() {
    // The high half goes into its own variable first because the two operands of | are
    // unsequenced, and reading both in one expression could swap the halves.
    uint32_t high = U16();
    return high << 16 | U16();
}
uint16_t Reader::U16LE() {
    if (!Need(2)) return 0;
    pos_ += 2;
    return uint16_t(bytes_[pos_ - 1] << 8 | bytes_[pos_ - 2]);
}
uint32_t Reader::U32LE() {
    uint32_t low = U16LE();
    return uint32_t(U16LE()) << 16 | low;
}
Bytes Reader::Take(size_t count) {
    if (!Need(count)) return {};
    pos_ += count;
    return Bytes(bytes_.begin() + long(pos_ - count), bytes_.begin() + long(pos_));
}

std::vector<Tlv> ParseTlvs(const Bytes& bytes) {
    std::vector<Tlv> tlvs;
    Reader reader(bytes);
    // A TLV header needs four bytes, so one to three trailing bytes are ignored. A TLV whose
    // length runs past the end stops the loop without being added.
    while (reader.Left() >= 4) {
        uint16_t type = reader.U16();
        uint16_t length = reader.U16();
        Bytes value = reader.Take(length);
        if (!reader.ok) break;
        tlvs.push_back({type, value});
    }
    return tlvs;
}

const Tlv* FindTlv(const std::vector<Tlv>& tlvs, uint16_t type) {
    for (const Tlv& tlv : tlvs)
        if (tlv.type == type) return &tlv;
    return nullptr;
}

std::optional<Snac> ParseSnac(const Frame& frame) {
    if (frame.channel != 2) return std::nullopt;
    Reader reader(frame.data);
    Snac snac;
    snac.family = reader.U16();
    snac.subtype = reader.U16();
    snac.flags = reader.U16();
    snac.requestId = reader.U32();
    // With flag bit 0x8000 set, a 16-bit length and that many extension bytes follow the header
    // and are skipped; a length of 6 skips 6 bytes before the payload.
    if (snac.flags & 0x8000) reader.Take(reader.U16());
    if (!reader.ok) return std::nullopt;
    snac.payload = reader.Take(reader.Left());
    return snac;
}

Bytes SnacData(uint16_t family, uint16_t subtype, uint16_t flags, uint32_t requestId, const Bytes& payload) {
    return Writer().U16(family).U16(subtype).U16(flags).U32(requestId).Raw(payload).Get();
}

void FrameAssembler::Feed(const uint8_t* data, size_t size) { buffer_.insert(buffer_.end(), data, data + size); }

std::optional<Frame> FrameAssembler::Next() {
    if (buffer_.empty()) return std::nullopt;
    // This is checked before the header is complete, so a wrong first byte is caught even in a
    // partial header. The buffer is kept, so later calls keep returning nothing.
    if (buffer_[0] != 0x2A) {
        corrupt = true;
        return std::nullopt;
    }
    if (buffer_.size() < 6) return std::nullopt;
    // The header holds the marker, the channel, a big-endian sequence and a big-endian data
    // length. With length 10 the call waits until 16 bytes are buffered, and any bytes past those
    // stay for the next frame.
    size_t length = size_t(buffer_[4]) << 8 | buffer_[5];
    if (buffer_.size() < 6 + length) return std::nullopt;
    Frame frame;
    frame.channel = buffer_[1];
    frame.sequence = uint16_t(buffer_[2] << 8 | buffer_[3]);
    frame.data.assign(buffer_.begin() + 6, buffer_.begin() + long(6 + length));
    buffer_.erase(buffer_.begin(), buffer_.begin() + long(6 + length));
    return frame;
}

Bytes FrameBytes(uint8_t channel, uint16_t sequence, const Bytes& data) {
    return Writer().U8(0x2A).U8(channel).U16(sequence).U16(uint16_t(data.size())).Raw(data).Get();
}

std::string Roast(const std::string& password) {
    static const uint8_t table[16] = {0xF3, 0x26, 0x81, 0xC4, 0x39, 0x86, 0xDB, 0x92,
                                      0x71, 0xA3, 0xB9, 0xE6, 0x53, 0x7A, 0x95, 0x7C};
    std::string out(password);
    // Each byte is XORed with the table entry at its index modulo 16, so roasting twice restores
    // the input.
    for (size_t i = 0; i < out.size(); ++i) out[i] = char(uint8_t(out[i]) ^ table[i % 16]);
    return out;
}

std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace oscar
