/*
 * Builds the Xtraz messages a peer sends and checks the answers a client returns. Requests and
 * answers share one layout: two blocks sized in little-endian that carry the sequence, a message
 * header, kPluginHeader, a fixed 42-character plug-in name, 15 filler bytes and the sized text.
 * That body travels either inside rendezvous data under TLV 0x2711 or after the cookie and the
 * sender's name. ParseXtrazAnswer walks the same layout field by field and rejects any mismatch.
 * It then unescapes the text once for the inner document and again for each field, undoing
 * XtrazAnswerDocument's two Escape passes.
 */
#include "tests/support/oscar/OscarXtraz.h"

namespace oscar {

namespace {

const Bytes kRelay = {0x09, 0x46, 0x13, 0x49, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
const Bytes kPluginHeader = {0x4F, 0x00, 0x3B, 0x60, 0xB3, 0xEF, 0xD8, 0x2A, 0x6C, 0x45, 0xA4, 0xE0,
                             0x9C, 0x5A, 0x5E, 0x67, 0xE8, 0x65, 0x08, 0x00, 0x2A, 0x00, 0x00, 0x00};
const std::string kRequestBody =
    "<N><QUERY>&lt;Q&gt;&lt;PluginID&gt;srvMng&lt;/PluginID&gt;&lt;/Q&gt;</QUERY><NOTIFY>&lt;srv&gt;&lt;id&gt;"
    "cAwaySrv&lt;/id&gt;&lt;req&gt;&lt;id&gt;AwayStat&lt;/id&gt;&lt;trans&gt;1&lt;/trans&gt;&lt;senderId&gt;"
    "222222&lt;/senderId&gt;&lt;/req&gt;&lt;/srv&gt;</NOTIFY></N>\r\n";

// The text between `open` and `close`, searched from `from`.
std::optional<std::string> Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t start = text.find(open);
    if (start == std::string::npos) return std::nullopt;
    start += open.size();
    size_t end = text.find(close, start);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(start, end - start);
}

}  // namespace

Bytes XtrazRequestTlvs(uint16_t sequence, XtrazRequestShape shape) {
    Writer plugin;
    // The first block's length of 27 counts what follows it: 2 + 16 + 2 + 4 + 1, plus 2 for the
    // sequence. The second block's 14 is 2 for the sequence plus 12 zeros.
    plugin.U16LE(27).U16LE(9).Raw(Bytes(16, 0)).U16(0).U32(0x01000000).U8(0).U16LE(sequence);
    plugin.U16LE(14).U16LE(sequence).Raw(Bytes(12, 0));
    // PlainText swaps the 0x1A message type for 0x01. The type is followed by one byte, two 16-bit
    // fields, and an empty message of length 1 that holds one zero byte.
    plugin.U8(shape == XtrazRequestShape::PlainText ? 0x01 : 0x1A).U8(0).U16(0).U16(1).U16LE(1).U8(0);
    Bytes header = kPluginHeader;
    // WrongHeader flips byte 5 so the header no longer matches. Truncated keeps only 10 of the 24
    // header bytes and drops everything after them.
    if (shape == XtrazRequestShape::WrongHeader) header[5] ^= 0xFF;
    if (shape == XtrazRequestShape::Truncated) header.resize(10);
    plugin.Raw(header);
    if (shape != XtrazRequestShape::Truncated) {
        plugin.Text("Script Plug-in: Remote Notification Arrive");
        plugin.U16(0).U8(1).Raw(Bytes(12, 0));
        // The outer size is 4 more than the text size, so a 100-byte body is written as 104 and
        // then 100.
        plugin.U32LE(uint32_t(kRequestBody.size() + 4)).U32LE(uint32_t(kRequestBody.size())).Text(kRequestBody);
    }
    Writer rendezvous;
    // Eight cookie bytes follow the leading zero, then kRelay. TLV 0x000A is 1 here and 2 in the
    // answer TLVs below.
    rendezvous.U16(0).U32(0x0A0B0C0D).U32(0x0E0F1011).Raw(kRelay);
    rendezvous.Tlv16(0x000A, 1).Tlv(0x2711, plugin.Get());
    return Writer().Tlv(0x0005, rendezvous.Get()).Get();
}

namespace {

// The extension data of an answer: the two blocks, the plug-in message.
Bytes AnswerPluginData(uint16_t sequence, const std::string& text) {
    Writer answer;
    answer.U16LE(27).U16LE(9).Raw(Bytes(16, 0)).U16(0).U32(0x01000000).U8(0).U16LE(sequence);
    answer.U16LE(14).U16LE(sequence).Raw(Bytes(12, 0));
    // This matches the request layout, except that the type is always 0x1A and the second 16-bit
    // field is 0 where the request writes 1.
    answer.U8(0x1A).U8(0).U16(0).U16(0).U16LE(1).U8(0).Raw(kPluginHeader);
    answer.Text("Script Plug-in: Remote Notification Arrive").U16(0).U8(1).Raw(Bytes(12, 0));
    answer.U32LE(uint32_t(text.size() + 4)).U32LE(uint32_t(text.size())).Text(text);
    return answer.Get();
}

}  // namespace

Bytes XtrazAnswerPayload(const Bytes& cookie, const std::string& from, uint16_t sequence, const std::string& text) {
    Writer answer;
    // Writes the cookie, a 16-bit 2, the sender name after its one-byte length, and a 16-bit 3, in
    // the order ParseXtrazAnswer reads them back.
    answer.Raw(cookie).U16(2).U8(uint8_t(from.size())).Text(from).U16(3);
    return answer.Raw(AnswerPluginData(sequence, text)).Get();
}

Bytes XtrazAnswerTlvs(const Bytes& cookie, uint16_t sequence, const std::string& text) {
    Writer rendezvous;
    rendezvous.U16(0).Raw(cookie).Raw(kRelay);
    rendezvous.Tlv16(0x000A, 2).Tlv(0x2711, AnswerPluginData(sequence, text));
    return Writer().Tlv(0x0005, rendezvous.Get()).Get();
}

std::string Escape(const std::string& text) {
    std::string out;
    // Escaping works per character, so text that is already escaped gets escaped again: "&lt;"
    // becomes "&amp;lt;".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string XtrazAnswerDocument(const std::string& index, const std::string& title, const std::string& description) {
    // Title and description are escaped here and again with the whole inner document, so a title
    // "A&B" appears as "A&amp;amp;B" in the result. The index is inserted without escaping.
    std::string inner = "<ret event='OnRemoteNotification'><srv><id>cAwaySrv</id><val srv_id='cAwaySrv'><Root>"
                        "<CASXtraSetAwayMessage></CASXtraSetAwayMessage><uin>666666</uin><index>" +
                        index + "</index><title>" + Escape(title) + "</title><desc>" + Escape(description) +
                        "</desc></Root>\r\n</val></srv></ret>";
    return "<NR><RES>" + Escape(inner) + "</RES></NR>\r\n";
}

std::string Unescape(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One left-to-right pass that resumes after each replaced entity, so "&amp;lt;" yields "&lt;",
    // not "<". An '&' that starts no known entity is copied as it is.
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (text[at] == '&') {
            for (const auto& [entity, character] : entities) {
                if (text.compare(at, std::char_traits<char>::length(entity), entity) == 0) {
                    out += character;
                    at += std::char_traits<char>::length(entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

std::optional<XtrazAnswer> ParseXtrazAnswer(const Bytes& payload) {
    XtrazAnswer answer;
    Reader r(payload);
    // On a short payload, reads return 0 and Take returns nothing, so the fixed-value checks below
    // reject it and the r.ok test catches the rest.
    answer.cookieHigh = r.U32();
    answer.cookieLow = r.U32();
    if (r.U16() != 2) return std::nullopt;
    answer.requester = ToString(r.Take(r.U8()));
    if (r.U16() != 3) return std::nullopt;  // reason
    if (r.U16LE() != 27) return std::nullopt;
    // Skips the rest of the 27-byte block, leaving its last two bytes to be read as the sequence.
    r.Take(2 + 16 + 2 + 4 + 1);
    answer.firstSequence = r.U16LE();
    if (r.U16LE() != 14) return std::nullopt;
    answer.secondSequence = r.U16LE();
    r.Take(12);
    if (r.U8() != 0x1A) return std::nullopt;
    // Skips the byte and the two 16-bit fields after the type, then skips the empty message by its
    // own length.
    r.Take(1 + 2 + 2);
    r.Take(r.U16LE());  // the empty message
    if (r.Take(kPluginHeader.size()) != kPluginHeader) return std::nullopt;
    if (ToString(r.Take(42)) != "Script Plug-in: Remote Notification Arrive") return std::nullopt;
    // Skips the 15 bytes after the name: a 16-bit zero, a 1 and 12 zeros.
    r.Take(15);
    uint32_t outer = r.U32LE();
    uint32_t size = r.U32LE();
    // The outer size must be 4 more than the text size, and the text must run exactly to the end
    // of the payload.
    if (!r.ok || outer != size + 4 || size != r.Left()) return std::nullopt;
    answer.text = ToString(r.Take(size));
    // The answer's document holds the inner one escaped once.
    std::optional<std::string> result = Between(answer.text, "<RES>", "</RES>");
    // The first <RES> and the first </RES> after it bound the document, and the whole text must
    // end in CRLF.
    if (!result || answer.text.substr(answer.text.size() - 2) != "\r\n") return std::nullopt;
    std::string inner = Unescape(*result);
    auto field = [&](const char* name, std::string& into) {
        // Tags are looked up in the once-unescaped inner document, where an escaped title or
        // description still shows '<' as an entity and so cannot fake a tag. Each value is then
        // unescaped a second time.
        std::optional<std::string> value = Between(inner, std::string("<") + name + ">", std::string("</") + name + ">");
        if (value) into = Unescape(*value);
        return value.has_value();
    };
    // All four fields are required, and the first missing one ends the check.
    if (!field("uin", answer.uin) || !field("index", answer.index) || !field("title", answer.title) ||
        !field("desc", answer.description))
        return std::nullopt;
    // The closing Root and ret tags must both be present somewhere in the inner document.
    if (inner.find("</Root>") == std::string::npos || inner.find("</ret>") == std::string::npos) return std::nullopt;
    return answer;
}

}  // namespace oscar
