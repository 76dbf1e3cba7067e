// A menu shown as a full-screen list: a modal dialog holding one list of
// entries, a new list for each submenu, and the Select and Back soft keys.
// Back (the soft key or the device's back key) closes one level; on the
// root list it ends the dialog. The owner derives from it and learns the
// chosen entry through OnSelect; the dialog stays open until the owner
// closes it (Close) or the user goes back out of it.
//
// Entries may carry a picture (an icon, borrowed: the owner keeps it alive
// while the menu shows) and a check mark. Window thread only.
#pragma once

#include <list>
#include <vector>

#include "core/CString.h"
#include "platform/Win32.h"

class CListMenu {
public:
    class CListMenuItem {
    public:
        CListMenuItem(CString text, unsigned int id, CListMenu* owner = nullptr);
        // Destroys the children, recursively.
        ~CListMenuItem();
        CListMenuItem(const CListMenuItem&) = delete;
        CListMenuItem& operator=(const CListMenuItem&) = delete;

        bool IsSubmenu() const { return !m_children.empty(); }

        CString m_text;
        unsigned int m_id;  // 0 for a submenu entry
        CListMenu* m_owner;
        std::list<CListMenuItem*> m_children;  // owned
        HICON m_picture = nullptr;             // borrowed; drawn in the row's left margin
        bool m_checked = false;
    };

    CListMenu();
    virtual ~CListMenu();
    CListMenu(const CListMenu&) = delete;
    CListMenu& operator=(const CListMenu&) = delete;

    // Appends a leaf entry to the root and returns it (to set its picture or
    // check mark later).
    CListMenuItem* AddItem(CString text, unsigned int id, HICON picture = nullptr, bool checked = false);
    // Appends a submenu entry (id 0) that takes ownership of `children`;
    // the list is emptied. An empty list adds nothing (a submenu without
    // entries could not be opened) and returns null.
    CListMenuItem* AddPopupItem(CString text, std::list<CListMenuItem*>& children);
    // Destroys every entry; refused (false) while the menu shows.
    bool RemoveAll();
    const std::list<CListMenuItem*>& GetItems() const { return m_items; }

    // Runs the menu modally over `parent`; 1 when it closes, 0 when it
    // could not open (already showing, or the dialog could not be made).
    // The focus goes back to the window that had it.
    int Show(HWND parent);
    // Gives the focus to the list showing (the root unless a submenu is
    // open); returns the window that had it.
    HWND SetFocus();
    // Ends the dialog (Show returns 1); for owners done after OnSelect.
    void Close();
    // Redraws the rows, after the owner changed an entry's text, picture
    // or check mark while the menu shows.
    void Refresh();
    HWND GetHWND() const { return m_dialog; }
    // The list showing, null while the menu is closed.
    HWND GetTopList() const { return m_lists.empty() ? nullptr : m_lists.back(); }

protected:
    // A leaf entry was chosen; the base does nothing.
    virtual void OnSelect(CListMenuItem* item);
    // Closes the top list; on the root list ends the dialog.
    void Back();
    // Opens `item`'s children as a new list over the current one.
    static HWND CreateSubMenu(CListMenuItem* item);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND dialog);
    void OnActivate(bool active);
    void Choose();
    void PrepareList(HWND list, const std::list<CListMenuItem*>& entries);
    void FitList(HWND list);
    void DrawRow(const DRAWITEMSTRUCT& draw);
    int RowHeight();
    int Scaled(int pixels);
    void AdoptChildren(CListMenuItem* item);

    HWND m_dialog = nullptr;
    std::vector<HWND> m_lists;  // the root list first, each open submenu above it
    HWND m_menuBar = nullptr;
    HWND m_previousFocus = nullptr;
    HFONT m_font = nullptr;
    std::list<CListMenuItem*> m_items;  // the root entries, owned
};
