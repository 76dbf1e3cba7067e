/*
 * Builds the Xtraz request text and reads answers. ReadXtrazPluginText checks the plug-in data
 * layout and pulls out the sized text and its sequence. IsXtrazAnswerText tells an answer from a
 * request by its opening. ReadXtrazAnswerText unescapes the <RES> content once, then title and
 * description a second time, and turns both into CString. Each XmlUnescape call removes one level
 * of escaping and writes numeric references as UTF-8.
 */
#include "snacwire/XtrazAnswer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "snacwire/ByteReader.h"
#include "snacwire/XStatus.h"

namespace {

// Compared without its terminating zero against the bytes after the plug-in header.
constexpr char kPluginName[] = "Script Plug-in: Remote Notification Arrive";
constexpr size_t kPluginNameSize = sizeof kPluginName - 1;

// The text between the first `open` after `from` and the `close` after it.
std::optional<std::string_view> Between(std::string_view text, std::string_view open, std::string_view close) {
    // The result runs from just after the first `open` to the first `close` following it, e.g.
    // "<t>hi</t>" gives "hi"; a missing tag gives nothing.
    size_t start = text.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    start += open.size();
    size_t end = text.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(start, end - start);
}

// Encodes by range; the code points come from NumericReference, so at most four bytes come out,
// e.g. 0xE9 gives C3 A9.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A numeric reference's code point ("#65" or "#x41"), or nothing when it is
// not one or names no character a text may hold.
std::optional<unsigned long> NumericReference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    // At most 8 digits keeps the value within 32 bits before the range check: "#x10FFFF" passes,
    // "#x110000" fails.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    unsigned long code = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    // A refused value leaves the reference in the text as written.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return code;
}

CString FromUtf8(std::string_view text) {
    if (text.empty()) return CString();
    std::vector<unsigned char> bytes(text.begin(), text.end());
    return CString::ImportUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Only the ASCII digits of ownUin reach senderId; any other character is dropped.
std::string XtrazRequestText(const CString& ownUin) {
    std::string uin;
    for (const WCHAR* p = ownUin; *p; ++p)
        if (*p >= u'0' && *p <= u'9') uin += static_cast<char>(*p);
    return "<N><QUERY>&lt;Q&gt;&lt;PluginID&gt;srvMng&lt;/PluginID&gt;&lt;/Q&gt;</QUERY><NOTIFY>&lt;srv&gt;&lt;id&gt;"
           "cAwaySrv&lt;/id&gt;&lt;req&gt;&lt;id&gt;AwayStat&lt;/id&gt;&lt;trans&gt;1&lt;/trans&gt;&lt;senderId&gt;" +
           uin + "&lt;/senderId&gt;&lt;/req&gt;&lt;/srv&gt;</NOTIFY></N>\r\n";
}

// Fields are read in order and checked together afterwards; `sequence` and `text` change only on
// success.
bool ReadXtrazPluginText(const BYTE* data, size_t size, WORD& sequence, std::string& text) {
    ByteReader body(data, size);
    WORD first = body.Read16LE();
    const BYTE* firstBlock = body.ReadBytes(first);
    if (!firstBlock || first < 2) return false;
    WORD blockSequence = static_cast<WORD>(firstBlock[first - 2] | firstBlock[first - 1] << 8);
    body.Skip(body.Read16LE());
    BYTE type = body.Read8();
    body.Skip(1 + 2 + 2);  // flags, status, priority
    body.Skip(body.Read16LE());  // the message, empty in practice
    const BYTE* header = body.ReadBytes(sizeof kXtrazPluginHeader);
    const BYTE* name = body.ReadBytes(kPluginNameSize);
    body.Skip(15);
    DWORD outer = body.Read32LE();
    DWORD length = body.Read32LE();
    if (!body.Ok() || type != 0x1A || !header || !name) return false;
    if (!std::equal(header, header + sizeof kXtrazPluginHeader, kXtrazPluginHeader)) return false;
    if (std::memcmp(name, kPluginName, kPluginNameSize) != 0) return false;
    // The outer size must be the text size plus 4 (e.g. 300 and 304), and the text at most
    // kXtrazTextReadMax, before any of it is read.
    if (length > kXtrazTextReadMax || outer != length + 4) return false;
    const BYTE* bytes = body.ReadBytes(length);
    if (!bytes) return false;
    sequence = blockSequence;
    text.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// A text shorter than 9 bytes fails, as does a request, which starts "<N><QUERY>".
bool IsXtrazAnswerText(std::string_view text) { return text.substr(0, 9) == "<NR><RES>"; }

std::string XmlUnescape(std::string_view text) {
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            size_t end = text.find(';', at + 1);
            // The name may be up to 10 characters, room for "#x" and 8 hex digits; a farther or
            // missing ';' leaves the '&' as a plain character.
            if (end != std::string_view::npos && end - at <= 11) {
                std::string_view name = text.substr(at + 1, end - at - 1);
                bool replaced = false;
                for (const auto& [entity, character] : kNamed) {
                    if (name == entity) {
                        out += character;
                        replaced = true;
                        break;
                    }
                }
                if (!replaced) {
                    if (std::optional<unsigned long> code = NumericReference(name)) {
                        AppendUtf8(out, *code);
                        replaced = true;
                    }
                }
                if (replaced) {
                    at = end + 1;
                    continue;
                }
            }
        }
        // After an unrecognised reference only the '&' is copied and scanning resumes after it.
        // One pass only: "&amp;lt;" becomes "&lt;", not "<".
        out += text[at++];
    }
    return out;
}

bool ReadXtrazAnswerText(std::string_view text, XtrazAnswerTexts& answer) {
    if (!IsXtrazAnswerText(text)) return false;
    std::optional<std::string_view> result = Between(text, "<RES>", "</RES>");
    if (!result) return false;
    std::string inner = XmlUnescape(*result);
    std::optional<std::string_view> root = Between(inner, "<Root>", "</Root>");
    if (!root) return false;
    std::optional<std::string_view> title = Between(*root, "<title>", "</title>");
    std::optional<std::string_view> description = Between(*root, "<desc>", "</desc>");
    if (!title || !description) return false;
    // Cleared only after the required tags are found, so on failure `answer` keeps its previous
    // content.
    answer = XtrazAnswerTexts();
    if (std::optional<std::string_view> index = Between(*root, "<index>", "</index>")) {
        int value = 0;
        // Accepts one or two digits below kXStatusCount: "7" gives 7, "40" or "7a" give 0.
        bool digits = !index->empty() && index->size() <= 2;
        for (char c : *index) {
            if (c < '0' || c > '9') digits = false;
            value = value * 10 + (c - '0');
        }
        answer.index = digits && value < kXStatusCount ? value : 0;
    }
    answer.title = FromUtf8(XmlUnescape(*title));
    answer.description = FromUtf8(XmlUnescape(*description));
    return true;
}
