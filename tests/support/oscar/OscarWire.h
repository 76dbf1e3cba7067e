// The test server's own view of the wire: a byte writer and reader, frames
// and SNACs. Written apart from the engine's packet classes on purpose, so
// that an encoding fault in the engine cannot hide behind the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oscar {

using Bytes = std::vector<uint8_t>;

class Writer {
public:
    Writer& U8(uint8_t v);
    Writer& U16(uint16_t v);
    Writer& U32(uint32_t v);
    Writer& U16LE(uint16_t v);
    Writer& U32LE(uint32_t v);
    Writer& Raw(const Bytes& bytes);
    Writer& Text(const std::string& text);
    Writer& Tlv(uint16_t type, const Bytes& value);
    Writer& Tlv(uint16_t type, const std::string& value);
    Writer& Tlv16(uint16_t type, uint16_t value);
    Writer& Tlv32(uint16_t type, uint32_t value);
    const Bytes& Get() const { return bytes_; }

private:
    Bytes bytes_;
};

// Reads big-endian fields; `ok` turns false for good at the first read past
// the end.
class Reader {
public:
    explicit Reader(const Bytes& bytes, size_t offset = 0) : bytes_(bytes), pos_(offset) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint16_t U16LE();
    uint32_t U32LE();
    Bytes Take(size_t count);
    size_t Left() const { return ok ? bytes_.size() - pos_ : 0; }
    bool ok = true;

private:
    bool Need(size_t count);
    const Bytes& bytes_;
    size_t pos_;
};

struct Tlv {
    uint16_t type;
    Bytes value;
};
// The TLVs of `bytes` up to the first that does not fit.
std::vector<Tlv> ParseTlvs(const Bytes& bytes);
const Tlv* FindTlv(const std::vector<Tlv>& tlvs, uint16_t type);

struct Frame {
    uint8_t channel = 0;
    uint16_t sequence = 0;
    Bytes data;
};

struct Snac {
    uint16_t family = 0;
    uint16_t subtype = 0;
    uint16_t flags = 0;
    uint32_t requestId = 0;
    Bytes payload;  // after the header and any extension
};
std::optional<Snac> ParseSnac(const Frame& frame);
Bytes SnacData(uint16_t family, uint16_t subtype, uint16_t flags, uint32_t requestId, const Bytes& payload);

// Cuts a byte stream into frames; a byte that cannot start a frame marks
// the stream as corrupt.
class FrameAssembler {
public:
    void Feed(const uint8_t* data, size_t size);
    std::optional<Frame> Next();
    bool Pending() const { return !buffer_.empty(); }
    bool corrupt = false;

private:
    Bytes buffer_;
};

Bytes FrameBytes(uint8_t channel, uint16_t sequence, const Bytes& data);

// The login protocol's password roasting (its own inverse).
std::string Roast(const std::string& password);

std::string ToString(const Bytes& bytes);

}  // namespace oscar
