/*
 * Keeps the contacts of one or more protocols' contact lists in sorted trees, one online and one
 * offline tree per group, a flat online/offline pair and a tree of contacts on no list, and paints
 * them as a scrolling list of rows. Rows are not stored: BuildRowsLocked derives them from the
 * trees and the display flags each time, so a row index (selection, scroll, tap) means whatever
 * row sits there now. The event handler changes the trees under the recursive lock, then calls
 * Changed and NotifySelection with the lock released, so host callbacks never run inside it. The
 * window thread paints, scrolls and handles keys and taps. Where both are needed, the control's
 * lock is taken before any protocol list's guard. Unread contacts are filed among the online ones
 * and blink on a timer.
 */
#include "app/CContactListCtrl.h"

#include <algorithm>
#include <memory>

#include "imbridge/CDrawInfo.h"
#include "imbridge/CProtocol.h"

namespace {

// The one window class shared by every instance; Create registers it and creates each window from
// it.
constexpr const char16_t* kClassName = u"Contact List Wnd Class";

// Loads the icon resource on every call and destroys it after drawing at 16 by 16; an icon that
// fails to load draws nothing.
void DrawIcon16(HDC dc, HINSTANCE module, int id, int x, int y) {
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(id));
    if (!icon) return;
    DrawIconEx(dc, x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
}

}  // namespace

CContactListCtrl::CContactListCtrl() = default;

// Destroying the window first runs WM_DESTROY, which kills the timer and clears m_window. DropAll
// then finds no window to scroll or invalidate, and the host is told nothing is selected, because
// an empty tree set leaves only header rows or none.
CContactListCtrl::~CContactListCtrl() {
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
    DropAll();
}

HWND CContactListCtrl::Create(DWORD style, const RECT& rect, HWND parent, HINSTANCE resources,
                              IContactListHost* host) {
    // The flag is shared by all instances. It is set only when registration succeeds, so a failed
    // RegisterClassW is tried again on the next Create.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.lpszClassName = kClassName;
        registered = RegisterClassW(&windowClass) != 0;
    }
    m_resources = resources;
    m_host = host;
    // `this` rides in the create parameters. WM_CREATE stores it in the window's user data, so
    // WindowProcedure can reach the object; messages that arrive before WM_CREATE find no object
    // and are passed on or ignored.
    m_window = CreateWindowExW(0, kClassName, u"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, nullptr, nullptr, this);
    if (!m_window) return nullptr;
    // The blink timer runs as long as the window does; WM_DESTROY kills it.
    SetTimer(m_window, kBlinkTimer, kBlinkMilliseconds, nullptr);
    // Before any list is loaded the host is told nothing is selected.
    if (m_host) m_host->OnSelectionChanged(nullptr);
    return m_window;
}

// Rows ---------------------------------------------------------------------

std::vector<CContactListCtrl::Row> CContactListCtrl::BuildRowsLocked() const {
    // The header counts are refreshed on every build, so headers always show the current tree
    // sizes. In group mode, a group whose online tree is empty is skipped when offline contacts
    // are hidden or it has none; with three offline contacts and hiding off, it yields a group row
    // plus, when expanded, three contact rows. In flat mode the online header is always present,
    // even over an empty tree.
    m_onlineHeader.SetCount(m_flatOnline.GetCount());
    m_offlineHeader.SetCount(m_flatOffline.GetCount());
    m_notOnListHeader.SetCount(m_notOnList.GetCount());
    std::vector<Row> rows;
    // Appends every node of a tree in the tree's order and keeps the node itself, so Paint can
    // cache a bitmap on it and GetRows can read its priority.
    auto addTree = [&rows](const CCLItemsBinTree& tree, GroupEntry* group) {
        for (CCLItemsBinTree::Node* node : tree.GetNodes()) rows.push_back({RowKind::Contact, node->item, group, node});
    };
    if (m_showGroups) {
        for (const auto& entry : m_groups) {
            if (entry->online.IsEmpty() && (m_hideOffline || entry->offline.IsEmpty())) continue;
            rows.push_back({RowKind::Group, entry->group, entry.get(), nullptr});
            if (!entry->expanded) continue;
            addTree(entry->online, entry.get());
            if (!m_hideOffline) addTree(entry->offline, entry.get());
        }
    } else {
        rows.push_back({RowKind::Header, &m_onlineHeader, nullptr, nullptr});
        addTree(m_flatOnline, nullptr);
        if (!m_hideOffline) {
            rows.push_back({RowKind::Header, &m_offlineHeader, nullptr, nullptr});
            addTree(m_flatOffline, nullptr);
        }
    }
    // In both modes, contacts on no list come last, under their own header, and only when there
    // are any.
    if (!m_notOnList.IsEmpty()) {
        rows.push_back({RowKind::Header, &m_notOnListHeader, nullptr, nullptr});
        addTree(m_notOnList, nullptr);
    }
    return rows;
}

std::vector<CContactListCtrl::RowInfo> CContactListCtrl::GetRows() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<RowInfo> rows;
    for (const Row& row : BuildRowsLocked())
        rows.push_back({row.kind, row.entry, row.kind == RowKind::Contact && row.node->priority});
    return rows;
}

int CContactListCtrl::GetRowCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Builds the whole row vector just to count it, so the count follows the current flags and
    // expansion states.
    return int(BuildRowsLocked().size());
}

// Asks each protocol's list, under its guard, for the item's group, then maps that group to the
// entry made by the last rebuild. Returns null when the item is in no group, or when its group has
// no entry because the list changed after the rebuild.
CContactListCtrl::GroupEntry* CContactListCtrl::FindGroupLocked(CCLItem* item) const {
    for (const auto& [protocol, list] : m_protocols) {
        ContactListGuard guard(*list);
        if (CCLGroup* group = list->GetGroup(item))
            for (const auto& entry : m_groups)
                if (entry->group == group) return entry.get();
    }
    return nullptr;
}

bool CContactListCtrl::IsUnreadLocked(CCLItem* item) const {
    // Linear search; m_unread keeps items in the order they were marked, without duplicates.
    return std::find(m_unread.begin(), m_unread.end(), item) != m_unread.end();
}

// Puts a grouped contact into the online or offline tree of its group and
// of the flat pair: online when it is online or unread (first when unread).
void CContactListCtrl::FileLocked(CCLItem* item, GroupEntry* group) {
    bool unread = IsUnreadLocked(item);
    bool online = unread || item->IsOnline();
    (online ? group->online : group->offline).Insert(item, unread);
    (online ? m_flatOnline : m_flatOffline).Insert(item, unread);
}

void CContactListCtrl::RemoveEverywhereLocked(CCLItem* item) {
    for (const auto& entry : m_groups) {
        entry->online.Remove(item);
        entry->offline.Remove(item);
    }
    m_flatOnline.Remove(item);
    m_flatOffline.Remove(item);
    m_notOnList.Remove(item);
}

// Two passes over the protocols in the same map order. The first makes one GroupEntry per group
// and collects the unread items that are still listed. The second files every item, so FileLocked
// sees the pruned unread list.
void CContactListCtrl::RebuildLocked() {
    OutputDebugStringW(u"Start CContactListCtrl::UpdateInfo\n");
    m_flatOnline.Clear();
    m_flatOffline.Clear();
    m_groups.clear();
    m_notOnList.Clear();
    // The find keeps an item that appears in several groups or protocols from being collected
    // twice.
    std::list<CCLItem*> stillUnread;
    for (const auto& [protocol, list] : m_protocols) {
        ContactListGuard guard(*list);
        auto keepUnread = [&](CCLItem* item) {
            if (IsUnreadLocked(item) &&
                std::find(stillUnread.begin(), stillUnread.end(), item) == stillUnread.end())
                stillUnread.push_back(item);
        };
        for (CCLGroup* group : *list) {
            auto entry = std::make_unique<GroupEntry>();
            entry->group = group;
            for (CCLItem* item : *group) keepUnread(item);
            m_groups.push_back(std::move(entry));
        }
        for (CCLItem* item : list->m_tempItems) keepUnread(item);
    }
    // Unread marks of items no longer in any list would point at freed items.
    m_unread = stillUnread;
    // groupEntry advances once per group in the same order as the first pass, so each group's
    // items land in the entry built for it.
    auto groupEntry = m_groups.begin();
    for (const auto& [protocol, list] : m_protocols) {
        ContactListGuard guard(*list);
        for (CCLGroup* group : *list) {
            for (CCLItem* item : *group)
                // An item listed twice in one group is shown once.
                if (!(*groupEntry)->online.Contains(item) && !(*groupEntry)->offline.Contains(item))
                    FileLocked(item, groupEntry->get());
            ++groupEntry;
        }
        // Contacts on no list are not split by presence; an unread one is inserted with priority.
        for (CCLItem* item : list->m_tempItems) m_notOnList.Insert(item, IsUnreadLocked(item));
    }
    OutputDebugStringW(u"Stop CContactListCtrl::UpdateInfo\n");
}

// Operations of the event handler --------------------------------------------

void CContactListCtrl::Load(CProtocol* protocol, const CContactList* list) {
    // Shows the wait cursor during the rebuild and restores the previous cursor afterwards.
    // Loading a protocol again replaces its list, because the map is keyed by protocol.
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_protocols[protocol] = list;
        RebuildLocked();
        ResetScrollLocked();
    }
    // Repaint and selection notice come after the lock is released, so the host's handler can call
    // back into the control.
    Changed();
    NotifySelection();
    SetCursor(previous);
}

// Rebuilds from the lists already known, for when their contents changed wholesale.
void CContactListCtrl::Rebuild() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        RebuildLocked();
        ResetScrollLocked();
    }
    Changed();
    NotifySelection();
}

void CContactListCtrl::DropAll() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Forgets every list pointer and unread mark, so nothing kept here still refers to a
        // list's items.
        m_protocols.clear();
        m_flatOnline.Clear();
        m_flatOffline.Clear();
        m_groups.clear();
        m_notOnList.Clear();
        m_unread.clear();
        ResetScrollLocked();
    }
    Changed();
    NotifySelection();
}

void CContactListCtrl::ContactAdded(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Removing first keeps a repeated add from leaving the contact in two trees.
        RemoveEverywhereLocked(item);  // never twice
        // A new contact starts offline and read. If its group has no entry yet (it appeared after
        // the last rebuild), the contact is shown among those on no list.
        if (GroupEntry* group = FindGroupLocked(item)) {
            group->offline.Insert(item, false);
            m_flatOffline.Insert(item, false);
        } else {
            m_notOnList.Insert(item, false);
        }
        ResetScrollLocked();
    }
    Changed();
}

void CContactListCtrl::ContactOnline(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        GroupEntry* group = FindGroupLocked(item);
        // Moves the contact only if it sat in its group's offline tree. Unread contacts already
        // sit among the online ones and stay there. An early return skips the repaint, since
        // nothing moved.
        if (!group || IsUnreadLocked(item) || !group->offline.Remove(item)) return;
        m_flatOffline.Remove(item);
        group->online.Insert(item, false);
        m_flatOnline.Insert(item, false);
        ResetScrollLocked();
    }
    Changed();
}

void CContactListCtrl::ContactOffline(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        GroupEntry* group = FindGroupLocked(item);
        // The mirror of ContactOnline: only a read contact found in its group's online tree moves
        // to the offline side.
        if (!group || IsUnreadLocked(item) || !group->online.Remove(item)) return;
        m_flatOnline.Remove(item);
        group->offline.Insert(item, false);
        m_flatOffline.Insert(item, false);
        ResetScrollLocked();
    }
    Changed();
}

void CContactListCtrl::ContactUpdated(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        GroupEntry* group = FindGroupLocked(item);
        if (!group) {
            // Not on the list: it stays where it is, but its row is redrawn.
            if (m_notOnList.Remove(item)) m_notOnList.Insert(item, IsUnreadLocked(item));
        } else {
            // Refiling puts the contact on the side that matches its current presence and unread
            // mark, and inserts it into the trees afresh.
            RemoveEverywhereLocked(item);
            FileLocked(item, group);
        }
        ResetScrollLocked();
    }
    Changed();
}

void CContactListCtrl::ContactDeleted(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        RemoveEverywhereLocked(item);
        // Dropping the unread mark too keeps m_unread free of items no longer shown.
        m_unread.remove(item);
        ResetScrollLocked();
    }
    OutputDebugStringW(u"DeleteContact in UI\n");
    Changed();
    // The selected index may now point at a different row, so the host is told what is selected.
    NotifySelection();
}

void CContactListCtrl::MarkUnread(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Marking twice does nothing.
        if (IsUnreadLocked(item)) return;
        // Pushed before filing, so FileLocked treats the contact as unread. For example, an
        // offline contact in group G that gets a message leaves G's offline tree and the flat
        // offline tree, and is inserted first into G's online tree and the flat online tree.
        m_unread.push_back(item);
        GroupEntry* group = FindGroupLocked(item);
        RemoveEverywhereLocked(item);
        if (group)
            FileLocked(item, group);
        else
            m_notOnList.Insert(item, true);
        ResetScrollLocked();
    }
    Changed();
}

void CContactListCtrl::ClearUnread(CCLItem* item) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!IsUnreadLocked(item)) return;
        m_unread.remove(item);
        GroupEntry* group = FindGroupLocked(item);
        // Records whether the contact was found where an unread contact is filed. Only then is it
        // put back, now by presence alone; otherwise it is left out of every tree.
        bool shown = group ? group->online.Contains(item) : m_notOnList.Contains(item);
        RemoveEverywhereLocked(item);
        if (shown) {
            if (group)
                FileLocked(item, group);
            else
                m_notOnList.Insert(item, false);
        }
        ResetScrollLocked();
    }
    Changed();
}

bool CContactListCtrl::IsUnread(CCLItem* item) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return IsUnreadLocked(item);
}

std::vector<CCLItem*> CContactListCtrl::GetUnread() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A copy, so callers can walk it without holding the lock.
    return std::vector<CCLItem*>(m_unread.begin(), m_unread.end());
}

void CContactListCtrl::SetHideOffline(bool hide) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Only the flag changes; the next BuildRowsLocked applies it. The selected index is kept,
        // so it may now name another row, and the host is told.
        m_hideOffline = hide;
        ResetScrollLocked();
    }
    Changed();
    NotifySelection();
}

void CContactListCtrl::SetShowGroups(bool show) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_showGroups = show;
        ResetScrollLocked();
    }
    Changed();
    NotifySelection();
}

void CContactListCtrl::SetFont(const CString& face, int height) {
    // The font is measured in a memory context outside the lock. If the context cannot be made,
    // cell stays 0.
    int cell = 0;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics;
        if (GetTextMetricsW(dc, &metrics)) cell = metrics.tmHeight;
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_fontFace = face;
        m_fontHeight = height;
        // Rows are at least 18 pixels high. For example, a text height of 14 gives 18 and a height
        // of 22 gives 22.
        m_rowHeight = cell <= 18 ? 18 : cell;
        // Cached row bitmaps were drawn with the old font and height, so every tree drops them.
        for (const auto& entry : m_groups) {
            entry->online.DropBitmaps();
            entry->offline.DropBitmaps();
        }
        m_flatOnline.DropBitmaps();
        m_flatOffline.DropBitmaps();
        m_notOnList.DropBitmaps();
        ResetScrollLocked();
    }
    Changed();
}

int CContactListCtrl::GetRowHeight() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_rowHeight;
}

CItemInterface* CContactListCtrl::GetSelectedEntry() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<Row> rows = BuildRowsLocked();
    // The selection is an index into freshly built rows; an index past the end, or a header row,
    // yields null, while a group row yields its group.
    if (m_selected < 0 || size_t(m_selected) >= rows.size()) return nullptr;
    const Row& row = rows[size_t(m_selected)];
    return row.kind == RowKind::Header ? nullptr : row.entry;
}

int CContactListCtrl::GetSelectedRow() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_selected;
}

void CContactListCtrl::Select(int row) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        SelectLocked(row, false);
    }
    Changed();
    NotifySelection();
}

// Only asks for a repaint; the trees are left as they are.
void CContactListCtrl::Refresh() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_rebuild = true;
    }
    Changed();
}

void CContactListCtrl::Changed() {
    HWND window;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_rebuild = true;
        // The handle is read under the lock, because WM_DESTROY clears it under the same lock; the
        // invalidation itself happens outside.
        window = m_window;
    }
    // A window destroyed meanwhile only makes the call fail.
    if (window) InvalidateRect(window, nullptr, FALSE);
}

void CContactListCtrl::NotifySelection() {
    // GetSelectedEntry takes the lock itself, and the host is called with it released.
    if (m_host) m_host->OnSelectionChanged(GetSelectedEntry());
}

// Scrolling and selection ------------------------------------------------

void CContactListCtrl::ResetScrollLocked() {
    // Without a window there is no client size, so scroll state is left unchanged.
    if (!m_window) return;
    RECT client;
    GetClientRect(m_window, &client);
    int height = client.bottom - client.top;
    int rows = int(BuildRowsLocked().size());
    // Scrolls just enough to bring the selected row fully into view, then clamps to the content.
    // For example, with rows of 18, a client height of 100, 10 rows, row 7 selected and a scroll
    // of 0: range is 80, and the row's bottom of 144 passes 100, so the scroll becomes 44, which
    // stays within 0 to 80.
    int range = std::max(0, rows * m_rowHeight - height);
    int top = m_selected * m_rowHeight, bottom = top + m_rowHeight;
    if (bottom > m_scroll + height) m_scroll = bottom - height;
    if (top < m_scroll) m_scroll = top;
    m_scroll = std::clamp(m_scroll, 0, range);
    // The scroll bar spans the full content height with a page of one client height.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows * m_rowHeight - 1), UINT(height),
                    m_scroll, 0};
    SetScrollInfo(m_window, SB_VERT, &info, TRUE);
}

void CContactListCtrl::SelectLocked(int row, bool) {
    // A negative row selects the first row. The second parameter is not used.
    m_selected = std::max(0, row);
    ResetScrollLocked();
}

// Input ----------------------------------------------------------------------

void CContactListCtrl::Activate() {
    CCLItem* chat = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        std::vector<Row> rows = BuildRowsLocked();
        if (m_selected < 0 || size_t(m_selected) >= rows.size()) return;
        Row& row = rows[size_t(m_selected)];
        // Enter or a double tap toggles a group row, opens a chat for a contact row, and does
        // nothing on a header row.
        if (row.kind == RowKind::Group) {
            row.group->expanded = !row.group->expanded;
            ResetScrollLocked();
        } else if (row.kind == RowKind::Contact) {
            // Casting the entry to a contact item relies on contact rows holding contact items.
            chat = static_cast<CCLItem*>(row.entry);
        }
    }
    Changed();
    // Outside the lock: the host opens a modal chat.
    if (chat && m_host) m_host->OnOpenChat(chat);
}

void CContactListCtrl::OnKey(UINT key) {
    bool selectionChanged = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        std::vector<Row> rows = BuildRowsLocked();
        // Row points into this local vector, but a group row's group pointer is the shared
        // GroupEntry, so toggling expanded through it persists.
        Row* row = m_selected >= 0 && size_t(m_selected) < rows.size() ? &rows[size_t(m_selected)] : nullptr;
        switch (key) {
        case VK_UP:
            OutputDebugStringW(u"ContactList ScrollUp\n");
            if (m_selected > 0) {
                SelectLocked(m_selected - 1, true);
                selectionChanged = true;
            }
            break;
        case VK_DOWN:
            OutputDebugStringW(u"ContactList ScrollUp\n");
            if (m_selected + 1 < int(rows.size())) {
                SelectLocked(m_selected + 1, true);
                selectionChanged = true;
            }
            break;
        case VK_LEFT:
            if (row && row->kind == RowKind::Group && row->group->expanded) {
                row->group->expanded = false;
                ResetScrollLocked();
            }
            break;
        case VK_RIGHT:
            if (row && row->kind == RowKind::Group && !row->group->expanded) {
                row->group->expanded = true;
                ResetScrollLocked();
            }
            break;
        // Enter is handled after the lock is released, because Activate takes the lock and then
        // calls the host.
        case VK_RETURN: break;
        // Any other key returns without a repaint.
        default: return;
        }
    }
    if (key == VK_RETURN) {
        Activate();
        return;
    }
    Changed();
    if (selectionChanged) NotifySelection();
}

void CContactListCtrl::OnTap(int x, int y, bool hold) {
    bool changed = false;
    CItemInterface* entry = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Converts the tap to a row index through the scroll. For example, with a scroll of 36, y
        // of 40 and rows of 18, (36 + 40) / 18 selects row 4.
        int row = (m_scroll + y) / m_rowHeight;
        if (row != m_selected) {
            SelectLocked(row, true);
            changed = true;
        }
        std::vector<Row> rows = BuildRowsLocked();
        // Only a row that exists and is not a header gets a menu.
        if (size_t(row) < rows.size() && rows[size_t(row)].kind != RowKind::Header) entry = rows[size_t(row)].entry;
    }
    Changed();
    if (changed) NotifySelection();
    // A held tap opens the host's menu for that entry at the tap point in screen coordinates.
    if (hold && entry && m_host) {
        POINT point{x, y};
        ClientToScreen(m_window, &point);
        m_host->OnEntryMenu(entry, point);
    }
}

// Painting -------------------------------------------------------------------

void CContactListCtrl::Paint(HDC target) {
    OutputDebugStringW(u"ContactList redraw\n");
    RECT client;
    GetClientRect(m_window, &client);
    int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return;
    // Double buffering: the whole client is drawn into an off-screen bitmap, then copied to the
    // window in one blit.
    HDC memory = CreateCompatibleDC(target);
    HBITMAP canvas = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldCanvas = SelectObject(memory, canvas);
    HBRUSH background = CreateSolidBrush(kBackground);
    FillRect(memory, &client, background);
    DeleteObject(background);

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Rows draw what the protocols keep (names, presence, a group's online
    // count), which their loops change: read it under their lists' guards,
    // taken after the control's lock as everywhere else.
    std::vector<std::unique_ptr<ContactListGuard>> listGuards;
    for (const auto& [protocol, list] : m_protocols) listGuards.push_back(std::make_unique<ContactListGuard>(*list));
    std::vector<Row> rows = BuildRowsLocked();
    CDrawInfo info;
    info.fontName = m_fontFace;
    info.fontHeight = m_fontHeight;
    // Each row is drawn at its index times the row height, minus the scroll. With a scroll of 27
    // and rows of 18, row 0 at -27 is skipped because its bottom is -9, and row 1 at -9 is partly
    // drawn.
    int y = -m_scroll, walked = 0;
    // The loop stops at the first row that would start below the client area.
    for (size_t index = 0; index < rows.size() && y < height; ++index, y += m_rowHeight) {
        // The count also covers rows skipped above the top.
        ++walked;
        if (y + m_rowHeight <= 0) continue;
        const Row& row = rows[index];
        bool selected = int(index) == m_selected;
        bool unread = row.kind == RowKind::Contact && IsUnreadLocked(static_cast<CCLItem*>(row.entry));
        info.rcItem = RECT{0, y, width, y + m_rowHeight};
        info.bSelected = selected;
        // Unread contacts are drawn without their presence icon, leaving room for the blink icon.
        info.bDrawIcon = !unread;
        if (row.kind != RowKind::Contact) {
            info.hDC = memory;
            row.entry->Draw(info);
            // Expanded groups get icon 132, collapsed ones 133, drawn at the left edge and
            // centered vertically.
            if (row.kind == RowKind::Group)
                DrawIcon16(memory, m_resources, row.group->expanded ? 132 : 133, 0, y + (m_rowHeight - 16) / 2);
        } else if (selected) {
            info.hDC = memory;
            row.entry->Draw(info);
        } else {
            // An unselected contact row is drawn once, at full width and without selection, into a
            // bitmap kept on its tree node, and is copied from there afterwards. Font changes and
            // resizes drop these bitmaps so they are redrawn.
            if (!row.node->bitmap) {
                HDC rowDc = CreateCompatibleDC(target);
                row.node->bitmap = CreateCompatibleBitmap(target, width, m_rowHeight);
                HGDIOBJ old = SelectObject(rowDc, row.node->bitmap);
                CDrawInfo rowInfo = info;
                rowInfo.hDC = rowDc;
                rowInfo.rcItem = RECT{0, 0, width, m_rowHeight};
                rowInfo.bSelected = 0;
                row.entry->Draw(rowInfo);
                SelectObject(rowDc, old);
                DeleteDC(rowDc);
            }
            HDC rowDc = CreateCompatibleDC(target);
            HGDIOBJ old = SelectObject(rowDc, row.node->bitmap);
            BitBlt(memory, 0, y, width, m_rowHeight, rowDc, 0, 0, SRCCOPY);
            SelectObject(rowDc, old);
            DeleteDC(rowDc);
        }
        // The unread icon shows only in the on phase of the timer, so it blinks.
        if (unread && m_blink) DrawIcon16(memory, m_resources, 137, 4, y + 1);
    }
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(memory);
    m_rowsPainted = walked;
    // The flag is cleared only after the whole client has been drawn.
    m_rebuild = false;
}

LRESULT CALLBACK CContactListCtrl::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_CREATE has stored the object pointer.
    auto* self = reinterpret_cast<CContactListCtrl*>(GetWindowLongPtrW(window, GWL_USERDATA));
    switch (message) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    // Returning 1 skips erasing, because Paint fills the whole client itself and erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (self) self->Paint(dc);
        EndPaint(window, &paint);
        return 0;
    }
    // Claims every key, so that inside a dialog the arrows and Enter reach WM_KEYDOWN instead of
    // moving the focus.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (self) self->OnKey(UINT(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        if (self) {
            int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
            SHRGINFO gesture{sizeof gesture, window, POINT{x, y}, SHRG_RETURNCMD};
            // With SHRG_RETURNCMD, the recognizer reports GN_CONTEXTMENU when the stylus is held,
            // and the tap is then handled as a hold.
            self->OnTap(x, y, SHRecognizeGesture(&gesture) == GN_CONTEXTMENU);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (self) self->Activate();
        return 0;
    case WM_TIMER:
        if (self && wParam == kBlinkTimer) {
            bool repaint;
            {
                std::lock_guard<std::recursive_mutex> guard(self->m_lock);
                // The phase flips on every tick, but the window repaints only while something is
                // unread.
                self->m_blink = !self->m_blink;
                repaint = !self->m_unread.empty();
            }
            if (repaint) InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_VSCROLL:
        if (self) {
            std::lock_guard<std::recursive_mutex> guard(self->m_lock);
            RECT client;
            GetClientRect(window, &client);
            int position = self->m_scroll;
            // Moves by one row, by one client height, or to the thumb position, then clamps to the
            // content height minus the client height; only the position is given to the scroll
            // bar.
            switch (LOWORD(wParam)) {
            case SB_LINEUP: position -= self->m_rowHeight; break;
            case SB_LINEDOWN: position += self->m_rowHeight; break;
            case SB_PAGEUP: position -= client.bottom; break;
            case SB_PAGEDOWN: position += client.bottom; break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: position = short(HIWORD(wParam)); break;
            default: break;
            }
            int range = std::max(0, int(self->BuildRowsLocked().size()) * self->m_rowHeight - int(client.bottom));
            self->m_scroll = std::clamp(position, 0, range);
            SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, self->m_scroll, 0};
            SetScrollInfo(window, SB_VERT, &info, TRUE);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_SIZE:
        if (self) {
            std::lock_guard<std::recursive_mutex> guard(self->m_lock);
            // Cached row bitmaps have the old width, so they are dropped; ResetScrollLocked then
            // recomputes the range and page for the new size.
            for (const auto& entry : self->m_groups) {
                entry->online.DropBitmaps();
                entry->offline.DropBitmaps();
            }
            self->m_flatOnline.DropBitmaps();
            self->m_flatOffline.DropBitmaps();
            self->m_notOnList.DropBitmaps();
            self->ResetScrollLocked();
        }
        return 0;
    case WM_DESTROY:
        // The timer belongs to this window, so it is killed here while the window still exists.
        KillTimer(window, kBlinkTimer);
        if (self) {
            // The program loop's updates read the window under the lock.
            std::lock_guard<std::recursive_mutex> guard(self->m_lock);
            self->m_window = nullptr;
        }
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
