/*
 * Turns each protocol report into calls on the contact list, chat window, shell and history, after
 * writing a debug trace line. Reports that end a session (OnLogoff, or OnLogin with a nonzero
 * result) go through DropSession first. A successful OnLogin reloads the list from m_protocol and
 * may start the update check. Incoming messages go to the chat window, then to unread marks, the
 * sound and the history, each gated by the settings.
 */
#include "app/CPEH.h"

#include <algorithm>

#include "app/ProgramFolder.h"
#include "core/CTime.h"

CPEH::CPEH(CContactListCtrl& list, CSettings& settings, CHistory& history, IChatWindow& chat, IProgramShell& shell)
    : m_list(list), m_settings(settings), m_history(history), m_chat(chat), m_shell(shell),
      m_folder(zavo::ProgramFolder()) {}

// m_now, when set, overrides the clock; otherwise the current CTime is converted to Unix seconds.
DWORD CPEH::Now() const { return m_now ? m_now() : CTime().GetUnixTime(); }

void CPEH::DropSession() {
    // Synchronously, before any later report: the next sign-in frees them.
    m_chat.DropAll();
    m_shell.DropAllUnread();
    m_list.DropAll();
}

void CPEH::OnLogin(int result) {
    OutputDebugStringW(u"CPEH::OnLogin\n");
    if (result != 0) {
        DropSession();
        // Shown from the window thread: this loop must keep delivering
        // reports (a removal handshake waits on it).
        m_shell.ShowSignInError(result);
        return;
    }
    // Without a protocol set, the list is not reloaded after sign-in.
    if (m_protocol) m_list.Load(m_protocol, &m_protocol->GetContactList());
    DWORD lastCheck = m_settings.GetLastUpdateCheck().GetUnixTime();
    // Integer division by 86400 gives whole UTC days, so the check runs once per calendar day, not
    // per 24 hours: lastCheck 86399 is day 0 and now 86400 is day 1, so the timer starts. A
    // missing record reads as 0, which is always an earlier day.
    if (lastCheck / 86400 < Now() / 86400) m_shell.StartUpdateCheckTimer();
}

void CPEH::OnLogoff() {
    OutputDebugStringW(u"CPEH::OnLogoff\n");
    DropSession();
}

void CPEH::OnContactLogin(CCLItem* item) {
    OutputDebugStringW(u"CPEH::OnContactLogin\n");
    m_list.ContactOnline(item);
}

void CPEH::OnContactLogoff(CCLItem* item) {
    OutputDebugStringW(u"CPEH::OnContactLogoff\n");
    m_list.ContactOffline(item);
}

void CPEH::OnContactAdd(CCLItem* item) {
    OutputDebugStringW(u"CPEH::OnContactAdd\n");
    m_list.ContactAdded(item);
}

void CPEH::OnContactUpdate(CCLItem* item) {
    OutputDebugStringW(u"CPEH::OnContactUpdate\n");
    m_list.ContactUpdated(item);
}

void CPEH::OnContactDelete(CCLItem* item, HANDLE release) {
    OutputDebugStringW(u"CPEH::OnContactDelete\n");
    // Every reference goes before the release: the protocol deletes the
    // item the moment it is released. No step waits on the window thread
    // (which may itself be waiting for this removal).
    m_chat.Drop(item);
    m_list.ContactDeleted(item);
    m_shell.RemoveUnread(item);
    // A null release handle means no one waits on this removal.
    if (release) ReleaseSemaphore(release, 1, nullptr);
}

void CPEH::OnGroupAdd(CCLGroup*) {
    OutputDebugStringW(u"CPEH::OnGroupAdd\n");
    // Group reports ignore the group and rebuild the whole list.
    m_list.Rebuild();
}

void CPEH::OnGroupUpdate(CCLGroup*) {
    OutputDebugStringW(u"CPEH::OnGroupUpdate\n");
    m_list.Rebuild();
}

void CPEH::OnGroupDelete(CCLGroup*) {
    OutputDebugStringW(u"CPEH::OnGroupDelete\n");
    m_list.Rebuild();
}

void CPEH::OnMenuChanged() {
    OutputDebugStringW(u"CPEH::OnMenuChanged\n");
    m_shell.MenuChanged();
}

bool CPEH::IsTemporary(CCLItem* item) const {
    if (!m_protocol) return false;
    const CContactList& list = m_protocol->GetContactList();
    // The guard is held for the whole search of m_tempItems; without a protocol every contact
    // counts as listed.
    ContactListGuard guard(list);
    return std::find(list.m_tempItems.begin(), list.m_tempItems.end(), item) != list.m_tempItems.end();
}

void CPEH::OnReceivMessage(CCLItem* sender, int, CString text) {
    OutputDebugStringW(u"CPEH::OnReceivMessage\n");
    if (!sender) return;
    DWORD now = Now();
    m_chat.AddIncoming(sender, now, text);
    // Unread marks go only to contacts other than the open conversation.
    if (m_chat.GetCurrentContact() != sender) {
        m_list.MarkUnread(sender);
        m_shell.AddUnread(sender);
    }
    // The path is built by appending, so it relies on m_folder ending in '\'.
    if (m_settings.GetPlaySound()) m_shell.PlaySoundFile(m_folder + CString(u"Sounds\\sndMsg.wav"));
    if (!m_settings.GetSaveHistory()) return;
    // History is kept only when it is on, and for contacts outside the listed ones only when that
    // option is also on.
    if (!m_settings.GetSaveUnlistedHistory() && IsTemporary(sender)) return;
    m_history.Append(sender, CHistory::Direction::Received, now, text);
}
