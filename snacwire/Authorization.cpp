// Authorization: asking people for permission to add them, answering their
// requests, and granting it in advance.
//
// A request that arrives is not asked about on the protocol loop: the user
// may take hours to answer, and meanwhile messages and presence must keep
// flowing. Requests queue up (one per person) and are put to the user one at
// a time from the program's loop.
#include <algorithm>

#include "core/CLocalizationManager.h"
#include "snacwire/AuthorizationDialog.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family13Editing.h"

namespace {

// Beyond this many waiting requests, new ones are dropped: a peer cannot
// stack up questions without bound.
constexpr size_t kMostWaitingRequests = 32;

CString Text(int id) { return CLocalizationManager::GetString(id); }

}  // namespace

int CSnacwire::AuthorizationRequest(CICQCLItem* item, const CString& reason) {
    if (!item || item->id.GetLength() == 0) return 0;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    Trace(u"Send CLI_SSI_SEND_AUTHxREQUEST\n");
    CCLI_SSI_SEND_AUTHxREQUEST request(0, NewRequestId(), item->id, reason);
    return Send(request) ? 1 : 0;
}

int CSnacwire::GrantFutureAuthorization(const CString& id, const CString& reason) {
    CString normalised = NormalisedIdentifier(id);
    if (normalised.GetLength() == 0) return 0;
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    Trace(u"Send CLI_SSI_FUTURExAUTHxGRANT\n");
    CCLI_SSI_FUTURExAUTHxGRANT grant(0, NewRequestId(), normalised, reason);
    return Send(grant) ? 1 : 0;
}

void CSnacwire::SetAuthorizationQuestion(AuthorizationQuestion question) {
    EngineGuard guard(m_lock);
    m_authorizationQuestion = std::move(question);
}

void CSnacwire::AuthorizationRequestReceived(const CString& id, const CString& reason) {
    EngineGuard guard(m_lock);
    if (IsIgnored(id)) return;
    for (const auto& waiting : m_authorizationRequests)
        if (waiting.first == id) return;  // already waiting for an answer
    if (m_authorizationRequests.size() >= kMostWaitingRequests) return;
    m_authorizationRequests.push_back({id, reason});
    if (!m_asking) {
        m_asking = true;
        m_pEventQueue->AddMessage(this, kCodeAskAuthorization, nullptr);
    }
}

void CSnacwire::AskNextAuthorization() {
    CString id, reason;
    AuthorizationQuestion question;
    {
        EngineGuard guard(m_lock);
        if (m_authorizationRequests.empty()) {
            m_asking = false;
            return;
        }
        id = m_authorizationRequests.front().first;
        reason = m_authorizationRequests.front().second;
        question = m_authorizationQuestion;
    }
    // Asked without the engine's lock: the protocol loop goes on meanwhile.
    if (question) {
        question(id, reason);
        return;  // AnswerAuthorization asks the next one
    }
    ShowAuthorizationQuestion(id, reason);
}

int CSnacwire::ShowAuthorizationQuestion(const CString& id, const CString& reason) {
    CAuthorizationRequestDlg dialog;
    dialog.id = id;
    dialog.reason = reason;
    // Someone on the list already needs no adding; anyone else is added
    // unless the user clears the box.
    dialog.canAdd = GetCLItem(NormalisedIdentifier(id)) == nullptr;
    dialog.addToList = dialog.canAdd ? 1 : 0;
    // Ended like the engine's boxes when the engine goes: the destructor
    // does not wait for a user who may never answer.
    int result = RunModal([&] { return dialog.Show(OwnerWindow()); });
    if (result == -1) {
        // Without the dialog's resources the user still gets the question.
        int answer = ShowBox(OwnerWindow(), Text(IDS_AUTHREQ_FROM) + CString(u": ") + id, Text(IDS_AUTHREQ_TITLE),
                             MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
        {
            EngineGuard guard(m_lock);
            if (m_closing) return 0;  // the box was ended for the engine's end
        }
        return AnswerAuthorization(id, answer == IDYES, false);
    }
    {
        EngineGuard guard(m_lock);
        if (m_closing) return 0;  // the engine ended while the question was up
    }
    // Back refuses: the asker learns the answer instead of waiting for ever.
    return AnswerAuthorization(id, result == 1, result == 1 && dialog.addToList != 0);
}

int CSnacwire::AnswerAuthorization(const CString& id, bool grant, bool addToList) {
    CString normalised = NormalisedIdentifier(id);
    int sent = 0;
    bool askNext = false;
    {
        EngineGuard guard(m_lock);
        auto waiting = std::find_if(m_authorizationRequests.begin(), m_authorizationRequests.end(),
                                    [&](const auto& request) { return request.first == normalised; });
        bool wasFirst = waiting == m_authorizationRequests.begin() && waiting != m_authorizationRequests.end();
        if (waiting != m_authorizationRequests.end()) m_authorizationRequests.erase(waiting);
        // An answer given after the session ended is not sent.
        if (m_sessionState == 2 && normalised.GetLength() > 0) {
            Trace(u"Send CLI_SSI_AUTHxREPLY\n");
            CCLI_SSI_AUTHxREPLY reply(0, NewRequestId(), normalised, grant ? 1 : 0);
            sent = Send(reply) ? 1 : 0;
            if (grant && addToList && !GetCLItem(normalised) && !m_contactList.empty()) {
                CString group = m_contactList.front()->GetName();
                AddContact(normalised, group, CString(), 0);
            }
        }
        askNext = wasFirst;
    }
    if (askNext) m_pEventQueue->AddMessage(this, kCodeAskAuthorization, nullptr);
    return sent;
}

void CSnacwire::AuthorizationReplyReceived(const CString& id, bool granted) {
    EngineGuard guard(m_lock);
    if (!granted || m_sessionState != 2) return;
    // The contact no longer waits: its record loses the mark, and the
    // acknowledgement brings the change to the local item.
    CICQCLItem* item = GetCLItem(id);
    if (!item || !item->AwaitsAuthorization()) return;
    CICQCLGroup* group = GetCLGroup(item);
    if (!group) return;
    CTLVCol tlvs = item->ssiTlvs;
    tlvs.remove_if([](const CTLV& tlv) { return tlv.GetType() == 0x0066; });
    SendEdit(new CSSIUpdateInfo(NewRequestId(), item->id, static_cast<WORD>(group->groupId),
                                static_cast<WORD>(item->itemId), tlvs, SsiTarget::Contact));
}
