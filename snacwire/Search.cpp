// Directory search: one search at a time, its results collected on the
// protocol loop and handed to the result page as copies.
#include <cstdio>

#include "core/CLocalizationManager.h"

#include "snacwire/CSnacwire.h"

int CSnacwire::Find(CICQFindInfo* find) {
    EngineGuard guard(m_lock);
    // A request that would send nothing is refused before it could mark a
    // search as running that no result would ever end.
    if (m_sessionState != 2 || !find || !find->IsSendable()) return 0;
    // A search that has gone quiet (the server never finished it) gives way
    // to a new one; its late results no longer match.
    if (m_searchFlag && GetTickCount() - m_searchActivity < m_searchTimeout) return 0;
    m_searchFlag = 1;
    m_results.clear();
    m_searchSequence = static_cast<WORD>(Random());
    m_searchActivity = GetTickCount();
    DWORD ownUin = UinNumber(m_uin);
    bool sent = false;
    switch (find->kind) {
    case FindKind::ByNumber: {
        CCLI_FIND_BY_UIN_TLV request(0, NewRequestId(), ownUin, m_searchSequence, find->number);
        sent = Send(request);
        break;
    }
    case FindKind::ByEmail: {
        CCLI_FIND_BY_EMAIL_TLV request(0, NewRequestId(), ownUin, m_searchSequence, find->email);
        sent = Send(request);
        break;
    }
    case FindKind::WhitePages: {
        CCLI_FIND_WHITE_PAGES request(0, NewRequestId(), ownUin, m_searchSequence, *find);
        sent = Send(request, 4096);
        break;
    }
    }
    if (!sent) m_searchFlag = 0;
    if (m_resultWindow) PostMessageW(m_resultWindow, WM_USER + 1, 0, 0);
    return sent ? 1 : 0;
}

int CSnacwire::FindByTypedNumber(const CString& text) {
    CICQFindInfo find;
    if (!ParseUinText(text, find.number)) {
        EngineGuard guard(m_lock);
        Warning(CLocalizationManager::GetString(IDS_SEARCH_BAD_UIN_TEXT),
                CLocalizationManager::GetString(IDS_SEARCH_BAD_UIN_CAPTION));
        return 0;
    }
    return Find(&find);
}

void CSnacwire::SearchResult(const CSRV_USER_FOUND& found) {
    if (!m_searchFlag || found.metaSequence != m_searchSequence) return;  // an older search's
    m_searchActivity = GetTickCount();
    if (found.HasPerson() && (!found.IsLast() || found.person.number != 0)) m_results.push_back(found.person);
    if (found.IsLast()) m_searchFlag = 0;
    // Posted, never sent: the page's thread may be waiting for the engine.
    if (m_resultWindow) PostMessageW(m_resultWindow, WM_USER + 1, 0, 0);
}

std::vector<CUserInfo> CSnacwire::GetSerachResult() const {
    EngineGuard guard(m_lock);
    return m_results;
}

bool CSnacwire::IsSearchRunning() const {
    EngineGuard guard(m_lock);
    return m_searchFlag != 0;
}

void CSnacwire::SetResultWindow(HWND window) {
    EngineGuard guard(m_lock);
    m_resultWindow = window;
}

void CSnacwire::SetSearchTimeout(DWORD milliseconds) {
    EngineGuard guard(m_lock);
    m_searchTimeout = milliseconds;
}

int CSnacwire::AddFoundContact(const CUserInfo& person, CString group) {
    if (person.number == 0) return 0;
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%u", person.number);
    CString id(digits, length, 1252);
    {
        EngineGuard guard(m_lock);
        if (m_sessionState != 2) return 0;
        ContactListGuard listGuard(m_contactList);
        // Already on the server list: nothing to add.
        if (CICQCLItem* known = GetCLItem(id); known && known->inServerList) return 0;
        if (group.GetLength() == 0) {
            if (m_contactList.begin() == m_contactList.end()) return 0;
            group = (*m_contactList.begin())->GetName();
        }
    }
    // Through the list's edit, so the person stays a contact after the
    // session (a temporary contact of the same number becomes this one).
    return AddContact(id, group, person.nick.GetLength() ? person.nick : id, 0);
}
