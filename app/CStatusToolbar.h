// The strip at the top of the main window: one button per protocol showing
// its status (a tap opens the status popup) and, while any contact has
// unread messages, a message button that opens the first of them.
//
// Threads: the unread list changes on the program loop (the event handler)
// and on the window thread; one lock guards it. The buttons themselves are
// rebuilt on the window thread only (Rebuild); the handler asks for that
// through the main window's queue.
#pragma once

#include <list>
#include <mutex>
#include <vector>

#include "platform/Win32.h"

class CProtocol;
class CCLItem;

class CStatusToolbar {
public:
    static constexpr UINT kControlId = 12321;
    static constexpr UINT kStatusCommand = 60000;  // + the protocol's index
    static constexpr UINT kUnreadCommand = 61000;
    static constexpr int kButtonSize = 16;

    CStatusToolbar();
    ~CStatusToolbar();
    CStatusToolbar(const CStatusToolbar&) = delete;
    CStatusToolbar& operator=(const CStatusToolbar&) = delete;

    // Creates the toolbar as a child of `parent`; icon 137 comes from
    // `resources`.
    HWND Create(HWND parent, HINSTANCE resources);
    void Destroy();
    HWND GetWindow() const { return m_window; }
    int GetHeight() const;
    // Position style 0-3: vertical top, vertical bottom, top, bottom.
    int GetPosition() const { return m_position; }

    void AddProtocol(CProtocol* protocol);
    CProtocol* GetProtocol(size_t index) const;

    // Each contact is listed once, in arrival order. Both return whether
    // the list changed (the buttons then need a rebuild).
    bool AddUnread(CCLItem* item);
    bool RemoveUnread(CCLItem* item);
    bool DropAllUnread();
    std::vector<CCLItem*> GetUnread() const;

    // Window thread: new image list and buttons from the protocols' status
    // and the unread list.
    void Rebuild();
    // Window thread: fits the strip to the parent's new width.
    void Layout();

    // What the buttons are, for tests: their commands in order.
    std::vector<UINT> GetButtonCommands() const;

private:
    HWND m_window = nullptr;
    HINSTANCE m_resources = nullptr;
    HIMAGELIST m_images = nullptr;
    int m_position = 2;
    COLORREF m_background;
    std::vector<CProtocol*> m_protocols;
    mutable std::mutex m_lock;
    std::list<CCLItem*> m_unread;
};
