// User details: asking for them, filing the replies into the items, and
// saving the user's own details.
//
// Replies are filed on the protocol loop under the engine lock and the
// contact list's lock; GetName and the pages read under the list's lock or
// from copies, so a page never sees half a reply.
#include <cstdio>
#include <memory>

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"

int CSnacwire::RequesFullInfo(CICQCLItem* item) {
    EngineGuard guard(m_lock);
    if (!item || m_sessionState != 2) return 0;
    // A screen name has no number the meta service knows: asking would ask
    // for number 0.
    DWORD target = UinNumber(item->id);
    if (target == 0) return 0;
    DWORD requestId = NewRequestId();
    WORD metaSequence = static_cast<WORD>(Random());
    m_pending.push_back(new CUserDetailsSequenceInfo(requestId, metaSequence, item->id));
    ++m_pendingCount;
    CCLI_FULLINFO_REQUEST2 request(0, requestId, UinNumber(m_uin), metaSequence, target);
    return Send(request) ? 1 : 0;
}

CFullUserInfo CSnacwire::GetFullInfo(CICQCLItem* item) const {
    ContactListGuard guard(m_contactList);
    return item ? item->fullInfo : CFullUserInfo();
}

CFullUserInfo CSnacwire::GetOwnFullInfo() const {
    ContactListGuard guard(m_contactList);
    return m_selfItem.fullInfo;
}

void CSnacwire::InformationReply(const BYTE* frame, int available) {
    CSRV_USER_FOUND found;
    if (found.Parse(frame, available)) {
        SearchResult(found);
        return;
    }
    CSRV_META_USERINFO head;
    if (head.Parse(frame, available)) {
        LoadUserInfo(head.replySubtype, frame, available);
        return;
    }
    CSRV_META_SAVE_ACK ack;
    if (ack.Parse(frame, available) && !ack.Succeeded()) {
        // The server refused a save: what the user sees must be what it
        // keeps, so ask for it again, and say the edit was not saved.
        RequesFullInfo(&m_selfItem);
        Warning(CLocalizationManager::GetString(IDS_DETAILS_NOT_SAVED_TEXT),
                CLocalizationManager::GetString(IDS_DETAILS_NOT_SAVED_CAPTION));
    }
}

void CSnacwire::LoadUserInfo(WORD subtype, const BYTE* frame, int available) {
    std::unique_ptr<CSRV_META_USERINFO> reader(NewUserInfoReader(subtype));
    if (!reader || !reader->Parse(frame, available)) return;
    auto pending = m_pending.end();
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if ((*it)->kind != kSeqUserDetails) continue;
        if (static_cast<CUserDetailsSequenceInfo*>(*it)->metaSequence == reader->metaSequence) {
            pending = it;
            break;
        }
    }
    if (pending == m_pending.end()) return;  // nobody asked: dropped
    auto* record = static_cast<CUserDetailsSequenceInfo*>(*pending);
    {
        ContactListGuard listGuard(m_contactList);
        if (record->uin == m_uin) {
            if (reader->Succeeded()) {
                reader->Apply(m_selfItem.fullInfo);
                // The privacy options follow what the server keeps; only
                // the basic part carries them.
                // Options the user changed while offline were sent after
                // this request and stand: the server's older copy does not
                // replace them.
                if (subtype == kInfoBasic && m_optionsToSend) {
                    m_optionsToSend = false;
                } else if (subtype == kInfoBasic) {
                    m_settings.authorizationRequired = m_selfItem.fullInfo.authorization == 0 ? 1 : 0;
                    m_settings.webAware = m_selfItem.fullInfo.webAware;
                }
            }
        } else {
            // A details page's own item takes them as well as the contact.
            for (CICQCLItem* item : m_contactList.FindAll(record->uin)) reader->Apply(item->fullInfo);
        }
    }
    if (!reader->MoreFollow()) {
        delete record;
        m_pending.erase(pending);
        --m_pendingCount;
    }
}

// ---------------------------------------------------------------- own details

int CSnacwire::UpdateUserInfo(DetailsPart part) {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) return 0;
    CTLVCol tlvs;
    {
        ContactListGuard listGuard(m_contactList);
        tlvs = CCLI_META_INFO_REQ::DetailsTlvs(part, m_selfItem.fullInfo);
    }
    CCLI_META_INFO_REQ request(0, NewRequestId(), UinNumber(m_uin), static_cast<WORD>(Random()), tlvs);
    // Every field is bounded, so the largest save fits this buffer.
    return Send(request, 8192) ? 1 : 0;
}

int CSnacwire::UpdateBasicUserInfo() { return UpdateUserInfo(DetailsPart::Basic); }
int CSnacwire::UpdateHomeUserInfo() { return UpdateUserInfo(DetailsPart::Home); }
int CSnacwire::UpdateWorkUserInfo() { return UpdateUserInfo(DetailsPart::Work); }
int CSnacwire::UpdatePersonalUserInfo() { return UpdateUserInfo(DetailsPart::Personal); }
int CSnacwire::UpdateInterestsUserInfo() { return UpdateUserInfo(DetailsPart::Interests); }
int CSnacwire::UpdatePastUserInfo() { return UpdateUserInfo(DetailsPart::Past); }
int CSnacwire::UpdateAboutUserInfo() { return UpdateUserInfo(DetailsPart::About); }

int CSnacwire::SaveOwnDetails(DetailsPart part, const CFullUserInfo& edited) {
    EngineGuard guard(m_lock);
    if (m_sessionState == 2) {
        CFullUserInfo previous;
        {
            ContactListGuard listGuard(m_contactList);
            previous = m_selfItem.fullInfo;
            m_selfItem.fullInfo = edited;
        }
        if (UpdateUserInfo(part)) return 1;
        ContactListGuard listGuard(m_contactList);
        m_selfItem.fullInfo = previous;
    }
    // Offline (or the connection just went): the server would never hear
    // of the edit and the next sign-in would overwrite it, so keep nothing
    // and say so.
    Warning(CLocalizationManager::GetString(IDS_DETAILS_NOT_SAVED_TEXT),
            CLocalizationManager::GetString(IDS_DETAILS_NOT_SAVED_CAPTION));
    return 0;
}

// ---------------------------------------------------------------- detail-only items

CICQCLItem* CSnacwire::AddDetailOnlyItem(DWORD number) {
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%u", number);
    auto* item = new CICQCLItem(this, CString(digits, length, 1252), 0, CTLVCol(), 0);
    item->detailOnly = true;
    EngineGuard guard(m_lock);
    ContactListGuard listGuard(m_contactList);
    m_contactList.AddTemporary(item);
    return item;
}

void CSnacwire::RemoveDetailOnlyItem(CICQCLItem* item) {
    if (!item) return;
    {
        // Replies are filed under this same lock: none is writing into the
        // item while it goes.
        EngineGuard guard(m_lock);
        ContactListGuard listGuard(m_contactList);
        m_contactList.RemoveTemporary(item);
    }
    delete item;
}
