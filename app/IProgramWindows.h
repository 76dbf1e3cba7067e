// What the event handler asks of the program's windows. The main window,
// its status toolbar, the chat window and the sound service are built
// separately (soft-key bars, toolbars and PlaySoundW come with the shell);
// until then tests stand in for them.
#pragma once

#include "core/CString.h"

class CCLItem;

class IChatWindow {
public:
    // Adds an incoming message to the contact's conversation.
    virtual void AddIncoming(CCLItem* item, DWORD time, const CString& text) = 0;
    // The contact whose conversation is showing, or null.
    virtual CCLItem* GetCurrentContact() = 0;
    // Drops the contact's conversation (closing the window when it was the
    // last one shown).
    virtual void Drop(CCLItem* item) = 0;
    // The session ended: every conversation is closed, since the engine
    // frees every contact at the next sign-in.
    virtual void DropAll() = 0;

protected:
    ~IChatWindow() = default;
};

class IProgramShell {
public:
    // Shows the sign-in failure box (texts 10801/10802, stop icon) from the
    // window thread; returns at once.
    virtual void ShowSignInError(int result) = 0;
    // Starts the main window's daily update-check timer (timer 1, 60 s).
    virtual void StartUpdateCheckTimer() = 0;
    // The protocol's menus changed: rebuild the menu bar and the toolbar's
    // status button. Must not wait on the window thread.
    virtual void MenuChanged() = 0;
    // The status toolbar's unread buttons.
    virtual void AddUnread(CCLItem* item) = 0;
    virtual void RemoveUnread(CCLItem* item) = 0;
    virtual void DropAllUnread() = 0;
    // Plays a sound file asynchronously, by name, without a default sound.
    virtual void PlaySoundFile(const CString& path) = 0;

protected:
    ~IProgramShell() = default;
};
