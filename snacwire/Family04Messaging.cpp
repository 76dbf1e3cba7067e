#include "snacwire/Family04Messaging.h"

#include "snacwire/CSnacwire.h"
#include "snacwire/Family13Editing.h"
#include "snacwire/XStatus.h"

#include <algorithm>
#include <string>
#include <vector>

unsigned int CCLI_SETICBM::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    writer.Put16(m_messageChannel);
    writer.Put32(m_messageChannel == 1 ? 0x0000000B : 0x00000003);  // message flags
    writer.Put16(8000);  // largest message SNAC
    writer.Put16(999);   // largest sender warning level
    writer.Put16(999);   // largest receiver warning level
    writer.Put16(0);     // least interval between messages
    writer.Put16(0);     // reserved
    return FinishFrame(writer);
}

namespace {

// The text in the device's ANSI code page, without a terminating zero.
std::vector<BYTE> AnsiBytes(const CString& text) {
    int length = text.GetLength();
    if (length == 0) return {};
    int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, text, length, reinterpret_cast<char*>(bytes.data()), size, nullptr, nullptr);
    return bytes;
}

// Whether the device's code page represents every character of `text`.
bool FitsCodePage(const CString& text) {
    int length = text.GetLength();
    if (length == 0 || GetACP() == CP_UTF8) return true;
    BOOL replaced = FALSE;
    int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, &replaced);
    return size > 0 && !replaced;
}

// The head both message packets share: cookie, message channel and the
// other side's identifier; false when the identifier is too long to carry.
bool WriteMessageHead(ByteWriter& writer, DWORD cookieHigh, DWORD cookieLow, WORD channel, const CString& id) {
    std::vector<BYTE> bytes = AnsiBytes(id);
    if (bytes.size() > 255) return false;
    writer.Put32(cookieHigh);
    writer.Put32(cookieLow);
    writer.Put16(channel);
    writer.Put8(static_cast<BYTE>(bytes.size()));
    writer.PutBytes(bytes.data(), bytes.size());
    return true;
}

// The two extension blocks every answer to a channel-2 message starts with,
// each echoing the message's sequence (45 bytes).
void WriteAcknowledgementBlocks(ByteWriter& writer, WORD messageSequence) {
    writer.Put16LE(27);
    writer.Put16LE(9);  // protocol version
    writer.PutZeros(16);
    writer.Put16(0);
    const BYTE flags[] = {0x01, 0x00, 0x00, 0x00};
    writer.PutBytes(flags, sizeof flags);
    writer.Put8(0);
    writer.Put16LE(messageSequence);
    writer.Put16LE(14);
    writer.Put16LE(messageSequence);
    writer.PutZeros(12);
}

}  // namespace

unsigned int CCLI_SEND_ICBM_CH1::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    if (!WriteMessageHead(writer, m_cookieHigh, m_cookieLow, 1, m_recipient)) return 0;

    size_t message = writer.BeginTLV(0x0002);
    const BYTE features[] = {0x05, 0x01, 0x00, 0x01, 0x01};
    writer.PutBytes(features, sizeof features);
    writer.Put8(0x01);  // text fragment
    writer.Put8(0x01);
    size_t fragment = writer.BeginLength16();
    writer.Put16(m_unicode ? 0x0002 : 0x0000);  // charset
    writer.Put16(0);                            // subset
    if (m_unicode) {
        const WCHAR* text = m_text;
        for (int i = 0, n = m_text.GetLength(); i < n; ++i) writer.Put16(text[i]);
        writer.Put16(0);
    } else {
        std::vector<BYTE> text = AnsiBytes(m_text);
        writer.PutBytes(text.data(), text.size());
        writer.Put8(0);
    }
    writer.EndLength16(fragment);
    writer.EndTLV(message);
    writer.Put16(0x0003);  // ask the server for an acknowledgement
    writer.Put16(0);
    writer.Put16(0x0006);  // store it while the recipient is offline
    writer.Put16(0);
    return FinishFrame(writer);
}

int CSRV_CLIENT_ICBM::Parse(const BYTE* in, int available) {
    int header = CSNACPacket::Parse(in, available);
    if (!header) return 0;
    ByteReader data = Payload(in, header);
    cookieHigh = data.Read32();
    cookieLow = data.Read32();
    messageChannel = data.Read16();
    BYTE senderLength = data.Read8();
    const BYTE* senderBytes = data.ReadBytes(senderLength);
    warningLevel = data.Read16();
    fixedTlvCount = data.Read16();
    if (!data.Ok() || senderLength == 0) return 0;
    sender = CString::ImportUTF8(const_cast<BYTE*>(senderBytes), senderLength);
    if (sender.GetLength() == 0) return 0;
    tlvs.clear();
    ReadTlvs(data, tlvs);
    messageSequence = 0;
    return static_cast<int>(kFrameHeaderSize) + length;
}

namespace {

// The first TLV of `type` among the message's own TLVs (after the fixed ones).
const CTLV* MessageTlv(const CTLVCol& tlvs, WORD fixedCount, WORD type) {
    WORD index = 0;
    for (const CTLV& tlv : tlvs)
        if (index++ >= fixedCount && tlv.GetType() == type) return &tlv;
    return nullptr;
}

CString FromCodePage(const BYTE* bytes, size_t size, int codePage) {
    return CString(reinterpret_cast<const char*>(bytes), static_cast<int>(size), codePage);
}

CString FromUtf16BigEndian(const BYTE* bytes, size_t size) {
    std::vector<WCHAR> units;
    for (size_t at = 0; at + 1 < size; at += 2) {
        WCHAR unit = static_cast<WCHAR>(bytes[at] << 8 | bytes[at + 1]);
        if (unit == 0) break;
        units.push_back(unit);
    }
    units.push_back(0);
    return CString(units.data());
}

// "{0946134E-4C7F-11D1-8222-444553540000}": the text form of an identifier.
std::string BracedText(const CapabilityBytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "{";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text + "}";
}

CString ChannelOneText(const CTLV& message) {
    ByteReader data(message.GetData(), message.GetDataLength());
    data.Skip(2);
    data.Skip(data.Read16());  // the features fragment
    data.Skip(2);              // text fragment id and version
    WORD fragment = data.Read16();
    WORD charset = data.Read16();
    data.Skip(2);  // subset
    if (!data.Ok() || fragment < 4) return CString();
    size_t size = std::min<size_t>(fragment - 4u, data.Remaining());
    const BYTE* text = data.ReadBytes(size);
    if (!text) return CString();
    if (charset == 0x0000 || charset == 0x0003) return FromCodePage(text, size, 1251);
    return FromUtf16BigEndian(text, size);
}

CString ChannelTwoText(const CTLV& rendezvous, WORD& sequence) {
    ByteReader data(rendezvous.GetData(), rendezvous.GetDataLength());
    data.Skip(10);
    const BYTE* capability = data.ReadBytes(kCapabilitySize);
    if (!capability) return CString();
    const CapabilityBytes& relay = CCapabilityTable::Bytes(u"caICQRelay");
    if (!std::equal(relay.begin(), relay.end(), capability)) return CString();
    CTLVCol inner;
    ByteReader tlvs(rendezvous.GetData() + 26, rendezvous.GetDataLength() - 26u);
    ReadTlvs(tlvs, inner);
    const CTLV* plugin = inner.GetTLV(0x2711);
    if (!plugin) return CString();
    ByteReader body(plugin->GetData(), plugin->GetDataLength());
    WORD first = body.Read16LE();
    const BYTE* firstBlock = body.ReadBytes(first);
    if (firstBlock && first >= 27) sequence = static_cast<WORD>(firstBlock[25] | firstBlock[26] << 8);
    body.Skip(body.Read16LE());
    size_t header = body.Position();
    BYTE type = body.Read8();
    body.Skip(1 + 2 + 2);  // flags, status, priority
    WORD length = body.Read16LE();
    if (!body.Ok() || type != 1) return CString();
    const BYTE* text = body.Here();
    size_t headerEnd = header + 8;
    if (plugin->GetDataLength() < header + length + 20) {
        return length <= body.Remaining() ? FromCodePage(text, length, 0) : CString();
    }
    ByteReader tail(plugin->GetData() + headerEnd + length + 8, plugin->GetDataLength() - (headerEnd + length + 8));
    DWORD guidLength = tail.Read32LE();
    const BYTE* guid = tail.ReadBytes(guidLength);
    if (!guid) return CString();
    std::string format(reinterpret_cast<const char*>(guid), guidLength);
    if (format == BracedText(CCapabilityTable::Bytes(u"caRTFsupport"))) return CString();
    if (format == BracedText(CCapabilityTable::Bytes(u"caUTF8support")))
        return CString::ImportUTF8(const_cast<BYTE*>(text), length);
    return FromCodePage(text, length, 0);
}

}  // namespace

CString CSRV_CLIENT_ICBM::Text() {
    switch (messageChannel) {
    case 1: {
        const CTLV* message = MessageTlv(tlvs, fixedTlvCount, 0x0002);
        return message ? ChannelOneText(*message) : CString();
    }
    case 2: {
        const CTLV* rendezvous = MessageTlv(tlvs, fixedTlvCount, 0x0005);
        return rendezvous ? ChannelTwoText(*rendezvous, messageSequence) : CString();
    }
    case 4: {
        const CTLV* message = MessageTlv(tlvs, fixedTlvCount, 0x0005);
        if (!message || message->GetDataLength() < 8) return CString();
        WORD length = static_cast<WORD>(message->GetData()[6] | message->GetData()[7] << 8);
        if (8u + length > message->GetDataLength()) return CString();
        return FromCodePage(message->GetData() + 8, length, 0);
    }
    default:
        return CString();
    }
}

unsigned int CCLI_SEND_ICBM_ACK_CH2::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    if (!WriteMessageHead(writer, m_cookieHigh, m_cookieLow, 2, m_sender)) return 0;
    writer.Put16(3);  // reason
    WriteAcknowledgementBlocks(writer, m_messageSequence);
    writer.Put8(1);  // message type: plain text
    writer.Put8(0);  // flags
    writer.Put16(0);  // status
    writer.Put16(0);  // priority
    writer.Put16LE(1);
    writer.Put8(0);  // an empty message
    writer.Put32(0x00000000);  // foreground colour
    writer.Put32(0x00FFFFFF);  // background colour
    return FinishFrame(writer);
}

unsigned int CCLI_SEND_ICBM_CUSTOM_STATUS_RESPONSE::Pack(BYTE* out, unsigned int capacity) {
    static const char kPluginName[] = "Script Plug-in: Remote Notification Arrive";
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    if (!WriteMessageHead(writer, m_cookieHigh, m_cookieLow, 2, m_requester)) return 0;
    writer.Put16(3);  // reason
    WriteAcknowledgementBlocks(writer, m_messageSequence);
    writer.Put8(0x1A);  // message type: plug-in message
    writer.Put8(0);     // flags
    writer.Put16(0);    // status
    writer.Put16(0);    // priority
    writer.Put16LE(1);
    writer.Put8(0);  // an empty message
    writer.PutBytes(kXtrazPluginHeader, sizeof kXtrazPluginHeader);
    writer.PutBytes(kPluginName, sizeof kPluginName - 1);
    const BYTE reserved[15] = {0x00, 0x00, 0x01};
    writer.PutBytes(reserved, sizeof reserved);
    writer.Put32LE(static_cast<DWORD>(m_answer.size() + 4));
    writer.Put32LE(static_cast<DWORD>(m_answer.size()));
    writer.PutBytes(m_answer.data(), m_answer.size());
    return FinishFrame(writer);
}

// ---------------------------------------------------------------- handler

namespace {
constexpr unsigned int kSendBuffer = 1024;
// An Xtraz answer with the longest texts; the server takes message SNACs up
// to 8000 bytes.
constexpr unsigned int kXtrazPacketBuffer = 6144;
}  // namespace

int CSnacwire::SendMessageW(const WCHAR* id, const WCHAR* text) {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2 || !id) return 0;
    CICQCLItem* item = GetCLItem(CString(id));
    if (!item) return 0;
    {
        // Someone the user writes to is in a conversation: not let go.
        ContactListGuard listGuard(m_contactList);
        item->userWrote = true;
    }
    const WCHAR* first = item->id;
    bool screenName = (first[0] >= u'a' && first[0] <= u'z') || (first[0] >= u'A' && first[0] <= u'Z');
    bool unicode = false;
    if (item->online && !screenName) {
        CapabilityList capabilities = ContactCapabilities(item->presenceTlvs);
        unicode = HasCapability(capabilities, u"caRouteFinder") && HasCapability(capabilities, u"caUTF8support");
    }
    // A text the device's code page cannot carry whole goes as UTF-16, never
    // with characters silently replaced.
    if (!unicode && !FitsCodePage(CString(text))) unicode = true;
    // A text too long for one packet goes out as several messages, each as
    // long as a packet takes, never cut inside a surrogate pair.
    std::vector<CString> parts;
    size_t total = 0;
    CString rest(text);
    do {
        int length = rest.GetLength();
        unsigned int packed = 0;
        auto fits = [&](int count) {
            BYTE probe[kSendBuffer];
            CCLI_SEND_ICBM_CH1 message(0, 0, 0, 0, item->id, rest.SubString(0, count), unicode);
            packed = message.Pack(probe, kSendBuffer);
            return packed != 0;
        };
        // Every character takes at least one byte (two in UTF-16): the first
        // guess is exact for single-byte code pages and UTF-16, and bounds
        // the search otherwise.
        if (!fits(0)) return 0;  // the identifier alone does not fit
        int take = std::min(length, static_cast<int>(kSendBuffer - packed) / (unicode ? 2 : 1));
        if (!fits(take)) {
            int low = 0, high = take;  // fits(low) holds, fits(high) does not
            while (high - low > 1) {
                int middle = (low + high) / 2;
                (fits(middle) ? low : high) = middle;
            }
            take = low;
        }
        if (take < length) {
            WCHAR last = take > 0 ? static_cast<const WCHAR*>(rest)[take - 1] : 0;
            if (last >= 0xD800 && last <= 0xDBFF) --take;  // never between the halves of a pair
            if (take <= 0) return 0;  // not even one character fits: the identifier is too long
        }
        fits(take);
        parts.push_back(rest.SubString(0, take));
        total += packed;
        rest = rest.SubString(take, length - take);
    } while (rest.GetLength() > 0);
    // The whole text is queued or none of it: a message reported as sent
    // never arrives cut short.
    if (m_outgoing.size() + total > kSendQueueLimit) {
        Trace(u"Send queue full\n");
        return 0;
    }
    for (const CString& part : parts) {
        CCLI_SEND_ICBM_CH1 message(0, NewRequestId(), Random(), Random(), item->id, part, unicode);
        if (!Send(message, kSendBuffer)) return 0;
    }
    return 1;
}

CICQCLItem* CSnacwire::ContactForMessage(const CString& id) {
    EngineGuard guard(m_lock);
    ContactListGuard listGuard(m_contactList);
    CICQCLItem* item = m_contactList.FindItem(id, false);
    if (!item) {
        item = new CICQCLItem(this, id, 0, CTLVCol(), 0);
        m_contactList.AddTemporary(item);
        Post(kEventContactAdd, item);
        DropSilentStrangers(item);
    }
    item->lastHeard = ++m_messagesHeard;
    return item;
}

bool CSnacwire::IsSilentStranger(CICQCLItem* item) const {
    // Silent: a temporary contact the user never wrote to, whose request
    // for authorization is not waiting for an answer, and that no details
    // page holds. What the program shows of it (a conversation, an unread
    // mark) goes with the removal handshake; its messages reach the program
    // before the removal does, since both travel the same queue in order.
    if (item->detailOnly || item->userWrote || item->inServerList) return false;
    if (m_authorizationRequests.empty()) return true;
    CString id = NormalisedIdentifier(item->id);
    for (const auto& waiting : m_authorizationRequests)
        if (NormalisedIdentifier(waiting.first) == id) return false;
    return true;
}

void CSnacwire::DropSilentStrangers(CICQCLItem* keep) {
    auto counted = [](CCLItem* item) { return !static_cast<CICQCLItem*>(item)->detailOnly; };
    size_t kept = static_cast<size_t>(
        std::count_if(m_contactList.m_tempItems.begin(), m_contactList.m_tempItems.end(), counted));
    while (kept > kMostTemporaryContacts) {
        CICQCLItem* oldest = nullptr;
        for (CCLItem* entry : m_contactList.m_tempItems) {
            auto* item = static_cast<CICQCLItem*>(entry);
            if (item == keep || !IsSilentStranger(item)) continue;
            if (!oldest || item->lastHeard < oldest->lastHeard) oldest = item;
        }
        if (!oldest) return;  // every one of them is in use: kept
        Trace(u"Temporary contact let go\n");
        m_contactList.RemoveTemporary(oldest);
        RemoveContactLater(oldest);
        --kept;
    }
}

void CSnacwire::DeliverMessage(CICQCLItem* item, const CString& text) {
    auto* message = new ReceivedMessage{item, text};
    {
        // Kept track of until delivered, so that one still queued when the
        // engine goes is freed rather than dropped.
        std::lock_guard<std::mutex> guard(m_undeliveredLock);
        m_undelivered.insert(message);
    }
    Post(kEventMessage, message);
}

void CSnacwire::Family04Receive(const CSNACPacket& snac, const BYTE* frame, int available) {
    if (snac.subtype != 0x0007) return;
    CSRV_CLIENT_ICBM message;
    if (!message.Parse(frame, available)) return;
    if (IsIgnored(message.sender)) return;  // the user asked not to hear from them
    CString text = message.Text();
    if (text.GetLength() == 0) {
        AnswerXtrazRequest(message);
        return;
    }
    DeliverMessage(ContactForMessage(message.sender), text);
    // Every acknowledgement echoes the message's sequence, as peers expect.
    CCLI_SEND_ICBM_ACK_CH2 ack(0, message.cookieHigh, message.cookieLow, message.sender, message.messageSequence);
    Send(ack);
}

bool CSnacwire::MayLearnOurXStatus(const CString& sender) const {
    ContactListGuard listGuard(m_contactList);
    if (m_contactList.FindInIgnoreList(sender)) return false;
    bool visibleListed = m_contactList.FindInVisibleList(sender) != nullptr;
    if (m_ownStatus == 0x0001) return visibleListed && m_visibility != 2;  // invisible
    switch (m_visibility) {
    case 2: return false;
    case 3: return visibleListed;
    case 4: return !m_contactList.FindInInvisibleList(sender);
    case 5: {
        return m_contactList.IsGroupMember(m_contactList.FindItem(sender, false));
    }
    default: return true;
    }
}

void CSnacwire::AnswerXtrazRequest(const CSRV_CLIENT_ICBM& message) {
    if (message.messageChannel != 2) return;
    const CTLV* rendezvous = MessageTlv(message.tlvs, message.fixedTlvCount, 0x0005);
    WORD messageSequence = 0;
    if (!rendezvous || !ReadXtrazRequest(*rendezvous, messageSequence)) return;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2 || !MayLearnOurXStatus(message.sender)) return;
    const CCapability& xstatus = m_settings.xStatus;
    int index = m_settings.xStatusFlag ? XStatusIndex(xstatus.GetIdentifier()) : 0;
    // A title the user never edited follows the language chosen since.
    CString title = index > 0 && xstatus.GetId().GetLength() == 0 ? XStatusDefaultTitle(index) : xstatus.GetId();
    std::string answer = XtrazAnswerText(m_uin, index, index > 0 ? title : CString(),
                                         index > 0 ? xstatus.GetName() : CString());
    CCLI_SEND_ICBM_CUSTOM_STATUS_RESPONSE response(0, message.cookieHigh, message.cookieLow, message.sender,
                                                   messageSequence, std::move(answer));
    Send(response, kXtrazPacketBuffer);
}
