// The program's conversation windows: the chat window with its smiley
// table, and the history viewer reached through it. The application state
// builds this through its windows factory once the protocol exists.
#pragma once

#include <memory>

#include "app/CChatWindow.h"
#include "app/CSmileyTable.h"
#include "app/IConversationWindows.h"

class CConversationWindows : public IConversationWindows {
public:
    explicit CConversationWindows(CApplication& application);
    ~CConversationWindows() override;

    // The factory the program hands to CApplication.
    static std::unique_ptr<IConversationWindows> Make(CApplication& application);

    IChatWindow& Chat() override { return m_chat; }
    void OpenChat(CCLItem* item, const CString& ownName) override;
    std::vector<CCLItem*> GetConversations() override;
    void OpenHistory(CCLItem* item) override;
    void SetChatFont(const CString& face, int height) override;
    void SetSmileyMode(CSettings::SmileyMode mode) override;

    CChatWindow& ChatWindow() { return m_chat; }
    CSmileyTable& Smilies() { return m_smilies; }

private:
    CApplication& m_application;
    CSmileyTable m_smilies;
    CChatWindow m_chat;
};
