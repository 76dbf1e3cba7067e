// The main window's client: the contact list, drawn row by row from the
// protocols' contact lists. Rows are group headers, section headers and
// contacts; contacts with unread messages move to the top of their section
// and blink a message icon.
//
// Threads: the window thread paints and handles input; the program loop
// changes the rows through the event handler. One lock guards every member
// both touch. Lock order: this control's lock, then a contact list's
// (ContactListGuard); never the other way round.
//
// The control holds borrowed item and group pointers. DropAll releases every
// one of them; the handler calls it when a session ends (the engine deletes
// every item and group at the next sign-in) and Load rebuilds from the live
// list.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/CCLItemsBinTree.h"
#include "app/CCLStatusItem.h"
#include "app/IContactListHost.h"
#include "imbridge/CContactList.h"

class CProtocol;

class CContactListCtrl {
public:
    static constexpr COLORREF kBackground = RGB(0xE0, 0xE0, 0xFF);
    static constexpr UINT kBlinkTimer = 1;
    static constexpr UINT kBlinkMilliseconds = 500;

    CContactListCtrl();
    ~CContactListCtrl();
    CContactListCtrl(const CContactListCtrl&) = delete;
    CContactListCtrl& operator=(const CContactListCtrl&) = delete;

    // Creates the list window. `resources` carries icons 132, 133 and 137.
    HWND Create(DWORD style, const RECT& rect, HWND parent, HINSTANCE resources, IContactListHost* host);
    HWND GetWindow() const { return m_window; }

    // Maps the protocol to its list and rebuilds every row from it.
    void Load(CProtocol* protocol, const CContactList* list);
    // Rebuilds every row from the mapped lists (a group was added, changed
    // or deleted).
    void Rebuild();
    // Forgets every item and group (rows, unread marks, cached pictures);
    // the list shows empty until the next Load.
    void DropAll();

    void ContactAdded(CCLItem* item);
    void ContactOnline(CCLItem* item);
    void ContactOffline(CCLItem* item);
    void ContactUpdated(CCLItem* item);
    void ContactDeleted(CCLItem* item);
    void MarkUnread(CCLItem* item);
    void ClearUnread(CCLItem* item);
    bool IsUnread(CCLItem* item) const;
    std::vector<CCLItem*> GetUnread() const;

    void SetHideOffline(bool hide);
    void SetShowGroups(bool show);
    void SetFont(const CString& face, int height);
    int GetRowHeight() const;

    // The selected row's entry: a group, a contact, or null.
    CItemInterface* GetSelectedEntry() const;
    int GetSelectedRow() const;
    void Select(int row);
    int GetRowCount() const;
    // Rebuild flag set; repaint.
    void Refresh();

    // What each row shows, for tests and the host: the entry and its kind.
    enum class RowKind { Group, Header, Contact };
    struct RowInfo {
        RowKind kind;
        CItemInterface* entry;
        bool unread;
    };
    std::vector<RowInfo> GetRows() const;

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct GroupEntry {
        CCLGroup* group;
        CCLItemsBinTree online;
        CCLItemsBinTree offline;
        bool expanded = true;
    };
    struct Row {
        RowKind kind;
        CItemInterface* entry;
        GroupEntry* group;
        CCLItemsBinTree::Node* node;
    };

    std::vector<Row> BuildRowsLocked() const;
    void RebuildLocked();
    GroupEntry* FindGroupLocked(CCLItem* item) const;
    bool IsUnreadLocked(CCLItem* item) const;
    void FileLocked(CCLItem* item, GroupEntry* group);
    void RemoveEverywhereLocked(CCLItem* item);
    void ResetScrollLocked();
    void SelectLocked(int row, bool notify);
    void Changed();
    void Paint(HDC target);
    void OnKey(UINT key);
    void OnTap(int x, int y, bool hold);
    void Activate();
    void NotifySelection();

    HWND m_window = nullptr;
    HINSTANCE m_resources = nullptr;
    IContactListHost* m_host = nullptr;
    mutable std::recursive_mutex m_lock;
    std::map<CProtocol*, const CContactList*> m_protocols;
    bool m_showGroups = true;
    bool m_hideOffline = false;
    // Their counts follow the trees whenever the rows are built.
    mutable CCLStatusItem m_onlineHeader{CCLStatusItem::Kind::Online};
    mutable CCLStatusItem m_offlineHeader{CCLStatusItem::Kind::Offline};
    mutable CCLStatusItem m_notOnListHeader{CCLStatusItem::Kind::NotOnList};
    std::list<CCLItem*> m_unread;
    bool m_blink = false;
    CString m_fontFace;
    int m_fontHeight = -12;
    int m_rowHeight = 18;
    int m_selected = 0;
    int m_scroll = 0;
    int m_rowsPainted = 0;
    bool m_rebuild = true;
    CCLItemsBinTree m_flatOnline;
    CCLItemsBinTree m_flatOffline;
    std::list<std::unique_ptr<GroupEntry>> m_groups;
    CCLItemsBinTree m_notOnList;
};
