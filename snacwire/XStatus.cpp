/*
 * Maps each X-status picture to its file name, capability identifier and default title, finds the
 * picture a contact announces, and builds and recognises the Xtraz exchange. XtrazAnswerText
 * measures the fixed markup with empty texts. It splits title and description into per-character
 * pieces sized as escaped UTF-8. It drops pieces from the longer text until everything fits
 * kXtrazAnswerMax, then escapes what is left twice. ReadXtrazRequest walks a rendezvous block down
 * to the plug-in header and turns away anything whose remaining bytes hold an answer root.
 */
#include "snacwire/XStatus.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/CLocalizationManager.h"
#include "core/CTLV.h"
#include "snacwire/ByteReader.h"
#include "snacwire/CICQPacket.h"

// Compared byte for byte with the header that follows the message in incoming requests and plug-in
// texts.
const BYTE kXtrazPluginHeader[24] = {
    0x4F, 0x00,                                                                                      // header length
    0x3B, 0x60, 0xB3, 0xEF, 0xD8, 0x2A, 0x6C, 0x45, 0xA4, 0xE0, 0x9C, 0x5A, 0x5E, 0x67, 0xE8, 0x65,  // plug-in id
    0x08, 0x00,                                                                                      // function id
    0x2A, 0x00, 0x00, 0x00,                                                                          // name length
};

namespace {

constexpr int kFirstTitleString = 23500;  // titles of pictures 1..24 are strings 23501..23524
constexpr int kTitledPictures = 24;

// Built once on first use: entry n holds the capability bytes named "capXS" + n + "pic" for n
// 1..32, so 7 gives "capXS7pic"; entry 0 is never filled.
const std::array<CapabilityBytes, kXStatusCount>& Identifiers() {
    static const std::array<CapabilityBytes, kXStatusCount> table = [] {
        std::array<CapabilityBytes, kXStatusCount> built{};
        for (int index = 1; index < kXStatusCount; ++index) {
            std::u16string id = u"capXS";
            for (char digit : std::to_string(index)) id += static_cast<char16_t>(digit);
            id += u"pic";
            built[static_cast<size_t>(index)] = CCapabilityTable::Bytes(id.c_str());
        }
        return built;
    }();
    return table;
}

// UTF-8 bytes of one character starting at `text[at]`; `units` gets how
// many UTF-16 units it spans. A lone surrogate becomes U+FFFD (3 bytes).
size_t Utf8Size(std::u16string_view text, size_t at, size_t& units) {
    char16_t unit = text[at];
    units = 1;
    if (unit < 0x80) return 1;
    if (unit < 0x800) return 2;
    // A high surrogate counts as a pair only when a low one follows inside the view; both units
    // then form one piece, so trimming never splits them.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
        units = 2;
        return 4;
    }
    return 3;
}

// Escaped once for the inner document and once more for the outer one.
const char16_t* TwiceEscaped(char16_t unit) {
    switch (unit) {
    case u'&': return u"&amp;amp;";
    case u'<': return u"&amp;lt;";
    case u'>': return u"&amp;gt;";
    case u'"': return u"&amp;quot;";
    case u'\'': return u"&amp;apos;";
    default: return nullptr;
    }
}

struct Piece {
    size_t units;  // UTF-16 units of the source character
    size_t bytes;  // UTF-8 bytes it takes in the answer
};

// The five markup characters count the length of their twice-escaped form, e.g. '<' counts 8 for
// "&amp;lt;"; those forms are ASCII, so units equal bytes. Any other character counts its UTF-8
// size.
std::vector<Piece> Pieces(std::u16string_view text) {
    std::vector<Piece> pieces;
    for (size_t at = 0; at < text.size();) {
        size_t units = 1;
        const char16_t* escaped = TwiceEscaped(text[at]);
        size_t bytes = escaped ? std::char_traits<char16_t>::length(escaped) : Utf8Size(text, at, units);
        pieces.push_back({units, bytes});
        at += units;
    }
    return pieces;
}

size_t Total(const std::vector<Piece>& pieces) {
    size_t total = 0;
    for (const Piece& piece : pieces) total += piece.bytes;
    return total;
}

// Stops after the last piece, so characters trimmed from the list are left out; each kept
// character is either replaced by its escape or copied unit for unit.
std::u16string EscapeTwice(std::u16string_view text, const std::vector<Piece>& pieces) {
    std::u16string out;
    size_t at = 0;
    for (const Piece& piece : pieces) {
        if (const char16_t* escaped = TwiceEscaped(text[at])) {
            out += escaped;
        } else {
            out.append(text.substr(at, piece.units));
        }
        at += piece.units;
    }
    return out;
}

// The view does not own its characters and must not outlive `text`.
std::u16string_view View(const CString& text) {
    return std::u16string_view(static_cast<const WCHAR*>(text), static_cast<size_t>(text.GetLength()));
}

// Inserts the values as given, so title and description must already be escaped twice. With empty
// texts it yields the size of everything but the two texts.
std::u16string Answer(std::u16string_view uin, int index, std::u16string_view title, std::u16string_view description) {
    std::u16string text;
    text += u"<NR><RES>&lt;ret event='OnRemoteNotification'&gt;&lt;srv&gt;&lt;id&gt;";
    text += u"cAwaySrv&lt;/id&gt;&lt;val srv_id='cAwaySrv'&gt;&lt;Root&gt;&lt;";
    text += u"CASXtraSetAwayMessage&gt;&lt;/CASXtraSetAwayMessage&gt;&lt;uin&gt;";
    text += uin;
    text += u"&lt;/uin&gt;&lt;index&gt;";
    for (char digit : std::to_string(index)) text += static_cast<char16_t>(digit);
    text += u"&lt;/index&gt;&lt;title&gt;";
    text += title;
    text += u"&lt;/title&gt;&lt;desc&gt;";
    text += description;
    text += u"&lt;/desc&gt;&lt;/Root&gt;";
    text += u"\r\n";
    text += u"&lt;/val&gt;&lt;/srv&gt;&lt;srv&gt;&lt;id&gt;";
    text += u"cRandomizerSrv&lt;/id&gt;&lt;val srv_id='cRandomizerSrv'&gt;undefined&lt;/val&gt;&lt;/";
    text += u"srv&gt;&lt;/ret&gt;</RES></NR>";
    text += u"\r\n";
    return text;
}

// The first call returns the needed byte count and the second fills a string of that size; a
// failed first call gives an empty string.
std::string Utf8(const std::u16string& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace

// The digits overwrite the "00" at positions 15 and 16, right after "StatusPictures\": index 7
// gives "StatusPictures\07.gif".
CString XStatusPictureFile(int index) {
    if (index < 0 || index >= kXStatusCount) return CString();
    char16_t name[] = u"StatusPictures\\00.gif";
    name[15] = static_cast<char16_t>(u'0' + index / 10);
    name[16] = static_cast<char16_t>(u'0' + index % 10);
    return CString(name);
}

const CapabilityBytes& XStatusIdentifier(int index) {
    const auto& table = Identifiers();
    return index > 0 && index < kXStatusCount ? table[static_cast<size_t>(index)] : table[0];
}

// Starts at 1, so entry 0 never matches and 0 can mean none.
int XStatusIndex(const CapabilityBytes& identifier) {
    const auto& table = Identifiers();
    for (int index = 1; index < kXStatusCount; ++index)
        if (table[static_cast<size_t>(index)] == identifier) return index;
    return 0;
}

// Pictures 1..24 take localized strings 23501..23524 (index 5 gives 23505); 25..32 show "?"; 0 and
// out of range give an empty title.
CString XStatusDefaultTitle(int index) {
    if (index <= 0 || index >= kXStatusCount) return CString();
    if (index > kTitledPictures) return CString(u"?");
    return CLocalizationManager::GetString(kFirstTitleString + index);
}

// Steps through the capability TLV in kCapabilitySize strides, ignoring a shorter tail; the first
// picture identifier found wins.
int ContactXStatusIndex(const CTLVCol& presenceTlvs) {
    const CTLV* capabilities = presenceTlvs.GetTLV(0x000D);
    if (!capabilities) return 0;
    const BYTE* data = capabilities->GetData();
    for (WORD at = 0; at + kCapabilitySize <= capabilities->GetDataLength(); at += kCapabilitySize) {
        CapabilityBytes identifier;
        std::copy(data + at, data + at + kCapabilitySize, identifier.begin());
        if (int index = XStatusIndex(identifier)) return index;
    }
    return 0;
}

CCapability XStatusRecord(int index) {
    return CCapability(XStatusIdentifier(index), XStatusDefaultTitle(index), CString());
}

std::string XtrazAnswerText(const CString& uin, int index, const CString& title, const CString& description) {
    std::u16string_view titleText = View(title).substr(0, kXStatusTextMax);
    std::u16string_view descriptionText = View(description).substr(0, kXStatusTextMax);
    std::vector<Piece> titlePieces = Pieces(titleText);
    std::vector<Piece> descriptionPieces = Pieces(descriptionText);
    size_t fixed = Utf8(Answer(View(uin), index, u"", u"")).size();
    // When the markup alone reaches kXtrazAnswerMax the budget is 0 and both texts are trimmed
    // away entirely.
    size_t budget = fixed < kXtrazAnswerMax ? kXtrazAnswerMax - fixed : 0;
    size_t titleBytes = Total(titlePieces), descriptionBytes = Total(descriptionPieces);
    // Cut whole characters off the end of the longer text until both fit.
    while (titleBytes + descriptionBytes > budget) {
        // Ties take from the title. With one-byte characters, budget 96, title 60 and description
        // 50: the title is cut to 50, then the two alternate and both end at 48. An empty pair
        // totals 0, so the loop always ends.
        std::vector<Piece>& longer = titleBytes >= descriptionBytes ? titlePieces : descriptionPieces;
        size_t& longerBytes = titleBytes >= descriptionBytes ? titleBytes : descriptionBytes;
        longerBytes -= longer.back().bytes;
        longer.pop_back();
    }
    return Utf8(Answer(View(uin), index, EscapeTwice(titleText, titlePieces),
                       EscapeTwice(descriptionText, descriptionPieces)));
}

// After 10 skipped bytes comes the relay capability, then TLVs whose 0x2711 entry holds two sized
// blocks, a type byte that must be 0x1A, a sized message and the plug-in header. The first block's
// last two bytes, little-endian, are the sequence.
bool ReadXtrazRequest(const CTLV& rendezvous, WORD& sequence) {
    ByteReader data(rendezvous.GetData(), rendezvous.GetDataLength());
    data.Skip(10);  // message type and cookie
    const BYTE* capability = data.ReadBytes(kCapabilitySize);
    if (!capability) return false;
    const CapabilityBytes& relay = CCapabilityTable::Bytes(u"caICQRelay");
    if (!std::equal(relay.begin(), relay.end(), capability)) return false;
    CTLVCol inner;
    ReadTlvs(data, inner);
    const CTLV* plugin = inner.GetTLV(0x2711);
    if (!plugin) return false;
    ByteReader body(plugin->GetData(), plugin->GetDataLength());
    WORD first = body.Read16LE();
    const BYTE* firstBlock = body.ReadBytes(first);
    if (!firstBlock || first < 2) return false;
    WORD requestSequence = static_cast<WORD>(firstBlock[first - 2] | firstBlock[first - 1] << 8);
    body.Skip(body.Read16LE());
    BYTE type = body.Read8();
    body.Skip(1 + 2 + 2);  // flags, status, priority
    WORD length = body.Read16LE();
    body.Skip(length);
    const BYTE* header = body.ReadBytes(sizeof kXtrazPluginHeader);
    // Ok() is tested only here, after all the header reads; `sequence` is written only once every
    // check has passed.
    if (!body.Ok() || !header || type != 0x1A) return false;
    if (!std::equal(header, header + sizeof kXtrazPluginHeader, kXtrazPluginHeader)) return false;
    // Some peers send their answers on this channel with the same header: an
    // answer taken for a request would be answered, and two such clients
    // would answer each other for ever.
    static constexpr std::string_view kAnswerRoot = "<RES>";
    // The bytes after the header are searched as plain text, so "<RES>" anywhere in them rejects
    // the block.
    std::string_view rest(reinterpret_cast<const char*>(body.Here()), body.Remaining());
    if (rest.find(kAnswerRoot) != std::string_view::npos) return false;
    sequence = requestSequence;
    return true;
}
