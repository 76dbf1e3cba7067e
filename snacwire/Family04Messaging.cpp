#include "snacwire/Family04Messaging.h"

#include "snacwire/CSnacwire.h"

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

}  // namespace

unsigned int CCLI_SEND_ICBM_CH1::Pack(BYTE* out, unsigned int capacity) {
    std::vector<BYTE> recipient = AnsiBytes(m_recipient);
    if (recipient.size() > 255) return 0;
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    writer.Put32(m_cookieHigh);
    writer.Put32(m_cookieLow);
    writer.Put16(1);  // message channel
    writer.Put8(static_cast<BYTE>(recipient.size()));
    writer.PutBytes(recipient.data(), recipient.size());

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

// ---------------------------------------------------------------- handler

int CSnacwire::SendMessageW(const WCHAR* id, const WCHAR* text) {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2 || !id) return 0;
    CICQCLItem* item = GetCLItem(CString(id));
    if (!item) return 0;
    const WCHAR* first = item->id;
    bool screenName = (first[0] >= u'a' && first[0] <= u'z') || (first[0] >= u'A' && first[0] <= u'Z');
    bool unicode = false;
    if (item->online && !screenName) {
        CapabilityList capabilities = ContactCapabilities(item->presenceTlvs);
        unicode = HasCapability(capabilities, u"caRouteFinder") && HasCapability(capabilities, u"caUTF8support");
    }
    DWORD requestId = NewRequestId();
    CCLI_SEND_ICBM_CH1 message(0, requestId, Random(), Random(), item->id, CString(text), unicode);
    return Send(message) ? 1 : 0;
}
