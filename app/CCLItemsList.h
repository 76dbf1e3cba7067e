// The chat window's conversation switcher: a strip naming the contact whose
// conversation shows, with arrows when there are others. Left and Right (or
// a tap on the arrows) step through the open conversations, wrapping round;
// each change posts WM_COMMAND (id, notification 1) with the contact as
// lParam to the parent.
//
// The contacts are borrowed pointers that the event handler may drop from
// the program loop while the window thread paints: every member is guarded
// by the lock the owner hands in, and an item is only touched (painted)
// under it. Methods other than Create expect the caller to hold it.
#pragma once

#include <mutex>
#include <vector>

#include "imbridge/CContactList.h"
#include "platform/Win32.h"

class CCLItemsList {
public:
    static constexpr WORD kChanged = 1;

    explicit CCLItemsList(std::mutex& lock) : m_lock(lock) {}
    ~CCLItemsList();
    CCLItemsList(const CCLItemsList&) = delete;
    CCLItemsList& operator=(const CCLItemsList&) = delete;

    // `resources` carries bitmap 129 (the arrows). Window thread.
    HWND Create(const RECT& rect, HWND parent, UINT id, HINSTANCE resources);
    HWND GetHWND() const { return m_window; }

    // Appends the item when absent and makes it current.
    void Select(CCLItem* item);
    // Appends the item when absent; it becomes current only when none is.
    void Add(CCLItem* item);
    // Removes the item; when it was current another becomes current (the
    // one after it, else the one before). Returns the new current item.
    CCLItem* Remove(CCLItem* item);
    void Clear();
    bool Contains(CCLItem* item) const;
    CCLItem* GetCurrent() const { return m_current; }
    const std::vector<CCLItem*>& GetItems() const { return m_items; }
    // The item `delta` places from the current one, wrapping round.
    CCLItem* Step(int delta) const;
    // Repaints; window thread (with or without the lock).
    void Redraw();

private:
    void OnPaint();
    void Move(int delta);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::mutex& m_lock;
    std::vector<CCLItem*> m_items;
    CCLItem* m_current = nullptr;
    HWND m_window = nullptr;
    HBITMAP m_arrows = nullptr;
};
