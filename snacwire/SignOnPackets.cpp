/*
 * Reads and writes the channel 1 frames of the sign-on's first half and maps authorization failure
 * codes to text. Each Parse first takes the frame header through CICQPacket::Parse, then reads the
 * payload, and returns the number of bytes used or 0 to refuse the frame. Each Pack writes the
 * headers with WriteHeaders, puts the 32-bit 1 and the TLVs, and closes with FinishFrame. Text
 * goes both ways through the ANSI code page, bounded by kMaxText.
 */
#include "snacwire/SignOnPackets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The login protocol's fixed password table; byte i of the password is
// XOR-ed with byte i.
const BYTE kPasswordTable[16] = {0xF3, 0x26, 0x81, 0xC4, 0x39, 0x86, 0xDB, 0x92,
                                 0x71, 0xA3, 0xB9, 0xE6, 0x53, 0x7A, 0x95, 0x7C};

// Bounds the UIN and password cuts and the wide buffer that ToWide converts into.
constexpr int kMaxText = 128;

// The text in the device's ANSI code page, cut to `maxUnits` units first.
std::vector<BYTE> Ansi(const CString& text, int maxUnits) {
    CString cut = text.SubString(0, maxUnits);
    // A conversion that fails returns 0, so the result is then empty rather than partial.
    std::vector<BYTE> bytes(255);
    int length = cut.GetLength();
    // Empty text skips the call and gives an empty vector.
    int written = length ? WideCharToMultiByte(CP_ACP, 0, cut, length, reinterpret_cast<char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), nullptr, nullptr)
                         : 0;
    bytes.resize(static_cast<size_t>(written));
    return bytes;
}

// Reads the frame's data as TLVs; calls `take(type, reader-over-value)` for
// each one that fits, and stops at the first that does not.
template <class Take>
void WalkTLVs(ByteReader& data, Take take) {
    // A TLV needs four bytes for its type and length, so a trailing one to three bytes are
    // ignored.
    while (data.Remaining() >= 4) {
        WORD type = data.Read16();
        WORD length = data.Read16();
        // A null pointer means the value runs past the data: with length 10 and 6 bytes left, the
        // walk stops and `take` is not called.
        const BYTE* value = data.ReadBytes(length);
        if (!value) return;
        ByteReader field(value, length);
        if (!take(type, field)) return;
    }
}

bool ToWide(const BYTE* bytes, size_t length, CString& out) {
    if (length == 0) {
        out = CString();
        return true;
    }
    // One unit more than the conversion may fill, so the text always ends in a zero; the CString
    // stops at the first zero, so an embedded zero byte cuts it there.
    std::vector<WCHAR> units(kMaxText + 1, 0);
    int converted = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(length),
                                        units.data(), kMaxText);
    if (converted == 0) return false;
    out = CString(units.data());
    return true;
}

}  // namespace

int CSRV_HELLO::Parse(const BYTE* in, int available) {
    int header = CICQPacket::Parse(in, available);
    // The hello's payload must be exactly the 4 bytes of its single value.
    if (!header || length != 4) return 0;
    ByteReader data = Payload(in, header);
    return data.Read32() == 1 && data.Ok() ? header + 4 : 0;
}

CCLI_IDENT::CCLI_IDENT(WORD sequence, const CString& uin, const CString& password)
    : CClientPacket(1, sequence, 0), m_uin(uin.SubString(0, kMaxText)), m_password(password.SubString(0, kMaxText)) {}

unsigned int CCLI_IDENT::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    writer.Put32(1);  // protocol version

    std::vector<BYTE> uin = Ansi(m_uin, kMaxText);
    size_t tlv = writer.BeginTLV(0x0001);
    writer.PutBytes(uin.data(), uin.size());
    writer.EndTLV(tlv);

    std::vector<BYTE> password = Ansi(m_password, kMaxPasswordLength);
    // Byte i uses table entry i % 16, so byte 17 of a multibyte password would use entry 1.
    for (size_t i = 0; i < password.size(); ++i) password[i] ^= kPasswordTable[i % sizeof kPasswordTable];
    tlv = writer.BeginTLV(0x0002);
    writer.PutBytes(password.data(), password.size());
    writer.EndTLV(tlv);
    // The local copy is zeroed before the vector is freed.
    std::fill(password.begin(), password.end(), 0);
    return FinishFrame(writer);
}

int CSRV_COOKIE::Parse(const BYTE* in, int available) {
    int header = CICQPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    // Nothing of an earlier reply may survive into this one.
    uin = CString();
    host = CString();
    port = 0;
    cookie.clear();
    bool sawUin = false, sawAddress = false, sawCookie = false;
    bool valid = true;
    WalkTLVs(data, [&](WORD type, ByteReader& field) {
        switch (type) {
        case 0x0001:
            // A repeated TLV makes the reply invalid, but the walk goes on; the check after the
            // walk refuses it.
            if (sawUin) valid = false;
            sawUin = true;
            valid = valid && ToWide(field.Here(), field.Remaining(), uin);
            return true;
        case 0x0005: {
            if (sawAddress) valid = false;
            sawAddress = true;
            const BYTE* text = field.Here();
            size_t size = field.Remaining();
            const BYTE* colon = static_cast<const BYTE*>(std::memchr(text, ':', size));
            // Without a colon the whole value is the host and the port stays 0, which the check
            // after the walk refuses.
            size_t hostLength = colon ? static_cast<size_t>(colon - text) : size;
            if (!ToWide(text, hostLength, host)) {
                valid = false;
                return false;  // the walk ends here
            }
            unsigned long value = 0;
            // The port needs at least one character after the colon: "host:" leaves digits false
            // and the port 0.
            bool digits = colon && colon + 1 < text + size;
            for (const BYTE* p = colon ? colon + 1 : text + size; p < text + size; ++p) {
                // Testing before the multiply keeps the value from growing: "999999" stops once
                // the value is 99999.
                if (*p < '0' || *p > '9' || value > 65535) {
                    digits = false;
                    break;
                }
                value = value * 10 + (*p - '0');
            }
            // "host:5190" gives 5190; "host:70000" gives 0.
            port = digits && value <= 65535 ? static_cast<WORD>(value) : 0;
            return true;
        }
        case 0x0006:
            if (sawCookie) valid = false;
            sawCookie = true;
            cookie.assign(field.Here(), field.Here() + field.Remaining());
            return true;
        default:
            return true;
        }
    });
    // An accepted reply uses the whole frame.
    if (!valid || !sawUin || !sawAddress || !sawCookie || port == 0 || host.GetLength() == 0 || cookie.size() > kMaxCookie) return 0;
    return header + length;
}

int CSRV_AUTH_FAILED::Parse(const BYTE* in, int available) {
    int header = CICQPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    code = 0;
    hasCode = false;
    WalkTLVs(data, [&](WORD type, ByteReader& field) {
        // Only the first TLV 8 with at least two bytes sets the code; any later one is ignored.
        if (type == 0x0008 && !hasCode && field.Remaining() >= 2) {
            code = field.Read16();
            hasCode = true;
        }
        return true;
    });
    // Any frame with a header is accepted, with or without a code.
    return header + length;
}

unsigned int CCLI_COOKIE::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    writer.Put32(1);
    size_t tlv = writer.BeginTLV(0x0006);
    writer.PutBytes(m_cookie.data(), m_cookie.size());
    writer.EndTLV(tlv);
    return FinishFrame(writer);
}

CString AuthFailureText(WORD code) {
    static const char* const kTexts[] = {
        "",
        "Invalid UIN or password",
        "Service temporarily unavailable",
        "Unknown error",
        "Incorrect UIN or password, re-enter",
        "Mismatch UIN or password, re-enter",
        "Internal client error (bad input to authorizer)",
        "Invalid account",
        "Deleted account",
        "Expired account",
        "No access to database",
        "No access to resolver",
        "Invalid database fields",
        "Bad database status",
        "Bad resolver status",
        "Internal error",
        "Service temporarily offline",
        "Suspended account",
        "DB send error",
        "DB link error",
        "Reservation map error",
        "Reservation link error",
        "The users num connected from this IP has reached the maximum",
        "The users num connected from this IP has reached the maximum (reservation)",
        "Rate limit exceeded (reservation). Please try to reconnect in a few minutes",
        "User too heavily warned",
        "Reservation timeout",
        "You are using an older version of Zavo. Upgrade required",
        "You are using an older version of Zavo. Upgrade recommended",
        "Rate limit exceeded. Please try to reconnect in a few minutes",
        "Can't register on the ICQ network. Reconnect in a few minutes",
        "",
        "Invalid SecurID",
        "",
        "Account suspended because of your age (age < 13)",
    };
    // Codes past the table's end give empty text, as the table's own empty entries do.
    const char* text = code < sizeof kTexts / sizeof kTexts[0] ? kTexts[code] : "";
    // The texts are read as code page 1252.
    return CString(text, static_cast<int>(std::strlen(text)), 1252);
}
