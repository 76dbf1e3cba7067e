// Where the application state plugs in the chat window and the history
// viewer. The program builds them through a factory given to CApplication;
// without one, CApplication uses a placeholder that keeps no conversation
// (the event handler's reports still reach the list, toolbar, sound and
// history).
#pragma once

#include <memory>
#include <vector>

#include "app/CSettings.h"
#include "app/IProgramWindows.h"
#include "core/CString.h"
#include "platform/Win32.h"

class CApplication;
class CCLItem;

class IConversationWindows {
public:
    virtual ~IConversationWindows() = default;

    // What the event handler reports to (program loop thread).
    virtual IChatWindow& Chat() = 0;
    // Window thread: makes `item` the current conversation and shows the
    // chat window, with `ownName` as the user's name in it.
    virtual void OpenChat(CCLItem* item, const CString& ownName) = 0;
    // Window thread: the contacts with an open conversation, for the main
    // menu's conversations submenu.
    virtual std::vector<CCLItem*> GetConversations() = 0;
    // Window thread: opens the history viewer for `item`.
    virtual void OpenHistory(CCLItem* item) = 0;
    // Window thread: the chat font changed (face, height as CreateFontW takes it).
    virtual void SetChatFont(const CString& face, int height) = 0;
    // Window thread: the smiley option was read at start-up or changed in
    // the preferences; the chat's smiley table follows it.
    virtual void SetSmileyMode(CSettings::SmileyMode) {}
};

// Builds the windows once the application's members, the protocol among
// them, exist (they may keep references to them); called at the end of
// CApplication's constructor.
using ConversationWindowsFactory = std::unique_ptr<IConversationWindows> (*)(CApplication& application);
