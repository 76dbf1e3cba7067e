/*
 * Provides the program's conversation windows through one chat window and one smiley table,
 * passing each request to the chat window with the application's main window as parent. The smiley
 * preload runs on its own thread and is restarted whenever the smiley mode changes.
 */
#include "app/CConversationWindows.h"

#include "app/CApplication.h"
#include "app/ProgramFolder.h"

// m_smilies is declared before m_chat, so it is built before the chat window takes a reference to
// it; swapping the two members would hand over an unbuilt table.
CConversationWindows::CConversationWindows(CApplication& application)
    : m_application(application),
      m_chat(GetModuleHandleW(u"ZavoApp.dll"), application.Settings(), application.History(), m_smilies,
             application.Protocol(), application) {}

CConversationWindows::~CConversationWindows() {
    // The preload decodes pictures on its own thread: stop it before the
    // table it reads goes.
    m_smilies.StopPreload();
}

std::unique_ptr<IConversationWindows> CConversationWindows::Make(CApplication& application) {
    return std::make_unique<CConversationWindows>(application);
}

void CConversationWindows::OpenChat(CCLItem* item, const CString& ownName) {
    m_chat.Open(m_application.GetMainWindow(), item, ownName);
}

std::vector<CCLItem*> CConversationWindows::GetConversations() { return m_chat.GetOpenConversations(); }

void CConversationWindows::OpenHistory(CCLItem* item) {
    m_chat.GetHistoryViewer().Show(m_application.GetMainWindow(), item, m_application.Protocol().GetUserAlias());
}

void CConversationWindows::SetChatFont(const CString& face, int height) { m_chat.SetFont(face, height); }

void CConversationWindows::SetSmileyMode(CSettings::SmileyMode mode) {
    // The table is rebuilt from the program folder before the preload starts reading it.
    m_smilies.Build(mode, zavo::ProgramFolder());
    m_smilies.StartPreload();
}
