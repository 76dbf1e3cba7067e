// The program's side of the protocol's reports. Every callback runs on the
// program loop thread and turns a report into updates of the contact list,
// the chat window, the toolbar, the history and the sound.
//
// Borrowed pointers: the engine deletes every contact and group at each new
// sign-in, and a dropped connection reports OnLogin(-1) without OnLogoff.
// So OnLogoff and any failed OnLogin drop every item pointer the program
// holds (list rows, unread marks, toolbar buttons, conversations) before
// anything else, and OnLogin(0) rebuilds from the live list.
#pragma once

#include "app/CContactListCtrl.h"
#include "app/CHistory.h"
#include "app/CSettings.h"
#include "app/IProgramWindows.h"
#include "imbridge/CProtocol.h"
#include "imbridge/CProtocolEventHandler.h"

class CPEH : public CProtocolEventHandler {
public:
    CPEH(CContactListCtrl& list, CSettings& settings, CHistory& history, IChatWindow& chat, IProgramShell& shell);
    CPEH(const CPEH&) = delete;
    CPEH& operator=(const CPEH&) = delete;

    // The protocol whose reports these are (set before it signs in).
    void SetProtocol(CProtocol* protocol) { m_protocol = protocol; }
    // The program's folder, for the sound file (ends in '\').
    void SetProgramFolder(const CString& folder) { m_folder = folder; }

    void OnLogin(int result) override;
    void OnLogoff() override;
    void OnContactLogin(CCLItem* item) override;
    void OnContactLogoff(CCLItem* item) override;
    void OnContactAdd(CCLItem* item) override;
    void OnContactUpdate(CCLItem* item) override;
    void OnContactDelete(CCLItem* item, HANDLE release) override;
    void OnGroupAdd(CCLGroup* group) override;
    void OnGroupUpdate(CCLGroup* group) override;
    void OnGroupDelete(CCLGroup* group) override;
    void OnReceivMessage(CCLItem* sender, int kind, CString text) override;
    void OnMenuChanged() override;

    // Unix seconds now; tests replace it.
    DWORD (*m_now)() = nullptr;

private:
    void DropSession();
    bool IsTemporary(CCLItem* item) const;
    DWORD Now() const;

    CContactListCtrl& m_list;
    CSettings& m_settings;
    CHistory& m_history;
    IChatWindow& m_chat;
    IProgramShell& m_shell;
    CProtocol* m_protocol = nullptr;
    CString m_folder;
};
