// Asking a contact for its X-status texts: the Xtraz request, the answer
// (as an automatic response, or as a channel-2 message from peers that
// answer that way), the texts kept with the contact, and the box that
// shows them.
#include <algorithm>

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family04Messaging.h"
#include "snacwire/Family13Editing.h"
#include "snacwire/XStatus.h"
#include "snacwire/XtrazAnswer.h"

namespace {

// The request with the longest identifier and the fixed markup fits.
constexpr unsigned int kXtrazRequestBuffer = 2048;
// Unanswered requests remembered; an answer to an older one is ignored.
constexpr size_t kMostXStatusQueries = 16;
// Answers waiting to be shown; more are kept but not shown.
constexpr size_t kMostXStatusShown = 8;

std::u16string Key(const CString& id) { return std::u16string(static_cast<const WCHAR*>(NormalisedIdentifier(id))); }

}  // namespace

int CSnacwire::AskXStatusText(CICQCLItem* item) {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2 || !item) return 0;
    CString id;
    {
        ContactListGuard listGuard(m_contactList);
        if (!item->online) return 0;
        id = item->id;
    }
    DWORD cookieHigh = Random(), cookieLow = Random();
    WORD sequence = m_xtrazSequence--;
    CCLI_SEND_XTRAZ_REQUEST request(0, NewRequestId(), cookieHigh, cookieLow, id, sequence, XtrazRequestText(m_uin));
    if (!Send(request, kXtrazRequestBuffer)) return 0;
    Trace(u"Send Xtraz request\n");
    m_xStatusQueries.push_back({cookieHigh, cookieLow, NormalisedIdentifier(id)});
    if (m_xStatusQueries.size() > kMostXStatusQueries) m_xStatusQueries.pop_front();
    return 1;
}

bool CSnacwire::GetContactXStatus(const CString& id, XtrazAnswerTexts& answer) const {
    EngineGuard guard(m_lock);
    auto found = m_contactXStatus.find(Key(id));
    if (found == m_contactXStatus.end()) return false;
    answer = found->second;
    return true;
}

void CSnacwire::SetXStatusDisplay(XStatusDisplay display) {
    EngineGuard guard(m_lock);
    m_xStatusDisplay = std::move(display);
}

void CSnacwire::AutoResponseReceived(const BYTE* frame, int available) {
    CSRV_CLIENT_AUTO_RESPONSE response;
    if (!response.Parse(frame, available) || response.messageChannel != 2) return;
    WORD sequence = 0;
    std::string text;
    // Acknowledgements of plain messages come this way too: only an Xtraz
    // answer is read.
    if (!ReadXtrazPluginText(response.data.data(), response.data.size(), sequence, text)) return;
    if (!IsXtrazAnswerText(text)) return;
    XtrazAnswerReceived(response.cookieHigh, response.cookieLow, response.sender, text);
}

bool CSnacwire::TakeXtrazAnswer(const CSRV_CLIENT_ICBM& message) {
    if (message.messageChannel != 2) return false;
    const CTLV* rendezvous = nullptr;
    WORD index = 0;
    for (const CTLV& tlv : message.tlvs)
        if (index++ >= message.fixedTlvCount && tlv.GetType() == 0x0005) {
            rendezvous = &tlv;
            break;
        }
    if (!rendezvous) return false;
    ByteReader data(rendezvous->GetData(), rendezvous->GetDataLength());
    data.Skip(2 + 8 + kCapabilitySize);  // message type, cookie, capability
    if (!data.Ok()) return false;
    CTLVCol inner;
    ReadTlvs(data, inner);
    const CTLV* plugin = inner.GetTLV(0x2711);
    if (!plugin) return false;
    WORD sequence = 0;
    std::string text;
    if (!ReadXtrazPluginText(plugin->GetData(), plugin->GetDataLength(), sequence, text)) return false;
    if (!IsXtrazAnswerText(text)) return false;
    XtrazAnswerReceived(message.cookieHigh, message.cookieLow, message.sender, text);
    return true;
}

void CSnacwire::XtrazAnswerReceived(DWORD cookieHigh, DWORD cookieLow, const CString& sender, const std::string& text) {
    XtrazAnswerTexts answer;
    bool readable = ReadXtrazAnswerText(text, answer);
    EngineGuard guard(m_lock);
    CString id = NormalisedIdentifier(sender);
    // Only the contact asked, and only once, for a request of ours: anyone
    // else's answer (or a replay) must not put text before the user.
    auto asked = std::find_if(m_xStatusQueries.begin(), m_xStatusQueries.end(), [&](const XStatusQuery& query) {
        return query.cookieHigh == cookieHigh && query.cookieLow == cookieLow && query.id == id;
    });
    if (asked == m_xStatusQueries.end()) {
        Trace(u"Xtraz answer not asked for\n");
        return;
    }
    m_xStatusQueries.erase(asked);
    if (!readable) {
        Trace(u"Xtraz answer unreadable\n");
        return;
    }
    if (answer.index == 0 && answer.title.GetLength() == 0 && answer.description.GetLength() == 0) {
        m_contactXStatus.erase(Key(id));  // the contact has none
        return;
    }
    m_contactXStatus[Key(id)] = answer;
    if (m_xStatusToShow.size() >= kMostXStatusShown) return;
    m_xStatusToShow.push_back(id);
    m_pEventQueue->AddMessage(this, kCodeShowXStatus, nullptr);
}

void CSnacwire::ShowNextXStatus() {
    CString id;
    XtrazAnswerTexts answer;
    XStatusDisplay display;
    {
        EngineGuard guard(m_lock);
        if (m_xStatusToShow.empty()) return;
        id = m_xStatusToShow.front();
        m_xStatusToShow.pop_front();
        auto found = m_contactXStatus.find(Key(id));
        if (found == m_contactXStatus.end()) return;
        answer = found->second;
        display = m_xStatusDisplay;
    }
    CString title = answer.title.GetLength() > 0 ? answer.title : XStatusDefaultTitle(answer.index);
    if (display) {
        display(id, title, answer.description);
        return;
    }
    CString caption = title.GetLength() > 0 ? title : CLocalizationManager::GetString(IDS_MENU_XSTATUS);
    ShowBox(OwnerWindow(), answer.description.GetLength() > 0 ? answer.description : title, caption,
            MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}
