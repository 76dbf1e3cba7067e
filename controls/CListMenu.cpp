/*
 * Runs the list menu as a modal dialog from Basekit's module. Show opens it, DialogProc routes
 * messages to the object kept in the dialog's user data, and OnInitDialog fills the root list.
 * Choosing a submenu entry stacks a new list over the current one in m_lists. Back destroys the
 * top list and ends the dialog once none remains. The soft-key bar is built on activation, pushed
 * on CMenuStack, and taken off on deactivation. Rows are owner-drawn, and each list row's
 * parameter points at its entry.
 */
#include "controls/CListMenu.h"

#include <algorithm>

#include "controls/CMenuStack.h"
#include "core/CLocalizationManager.h"

namespace {

// Control id of the root list in the template; each submenu list takes the next id, one per open
// level.
constexpr int kRootListId = 1001;
constexpr UINT kDialogTemplate = 5;
constexpr UINT kMenuBar = 101;
constexpr UINT kSelectCommand = 40002;
constexpr UINT kBackCommand = 40001;
constexpr UINT kSelectFallbackString = 102;
constexpr UINT kBackFallbackString = 103;

constexpr COLORREF kBackground = 0xE0FFE0;
constexpr COLORREF kSelectedBackground = 0xC4FFC4;
constexpr COLORREF kText = 0xFF8080;
constexpr COLORREF kMark = 0x404040;

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED |
                             LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS;

// Basekit's own module: the list menu's dialog, soft keys and fallback
// captions live in it.
HINSTANCE BasekitModule() { return GetModuleHandleW(u"Basekit.dll"); }

// The localized text wins. Only an empty result falls back to the string table, read into a
// 64-unit buffer that truncates longer captions and stays empty if the load fails.
CString KeyCaption(int languageString, UINT fallbackString) {
    CString text = CLocalizationManager::GetString(languageString);
    if (text.GetLength() > 0) return text;
    WCHAR buffer[64] = {};
    LoadStringW(BasekitModule(), fallbackString, buffer, 64);
    return CString(buffer);
}

void SetKeyCaption(HWND bar, UINT command, const CString& caption) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(caption));
    SendMessageW(bar, TB_SETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
}

// Reads back the entry pointer stored as the row's parameter. Returns null for a negative row (no
// selection) or a failed lookup.
CListMenu::CListMenuItem* EntryOfRow(HWND list, int row) {
    if (row < 0) return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<CListMenu::CListMenuItem*>(item.lParam);
}

}  // namespace

CListMenu::CListMenuItem::CListMenuItem(CString text, unsigned int id, CListMenu* owner)
    : m_text(std::move(text)), m_id(id), m_owner(owner) {}

CListMenu::CListMenuItem::~CListMenuItem() {
    for (CListMenuItem* child : m_children) delete child;
}

CListMenu::CListMenu() = default;

CListMenu::~CListMenu() {
    // An owner destroyed while its menu shows: the dialog must not call
    // back into a dead object.
    if (m_dialog && IsWindow(m_dialog)) {
        SetWindowLongPtrW(m_dialog, DWL_USER, 0);
        EndDialog(m_dialog, 1);
    }
    if (m_menuBar) DestroyWindow(m_menuBar);
    for (CListMenuItem* item : m_items) delete item;
    if (m_font) DeleteObject(m_font);
}

CListMenu::CListMenuItem* CListMenu::AddItem(CString text, unsigned int id, HICON picture, bool checked) {
    auto* item = new CListMenuItem(std::move(text), id, this);
    item->m_picture = picture;
    item->m_checked = checked;
    m_items.push_back(item);
    return item;
}

CListMenu::CListMenuItem* CListMenu::AddPopupItem(CString text, std::list<CListMenuItem*>& children) {
    // Nulls are dropped before the emptiness check, so a list of only nulls counts as empty and
    // stays with the caller.
    children.remove(nullptr);
    if (children.empty()) return nullptr;
    auto* item = new CListMenuItem(std::move(text), 0, this);
    item->m_children.splice(item->m_children.end(), children);
    // Every child, at every depth, is re-pointed at this menu, since CreateSubMenu finds the
    // dialog through an entry's owner.
    AdoptChildren(item);
    m_items.push_back(item);
    return item;
}

void CListMenu::AdoptChildren(CListMenuItem* item) {
    for (CListMenuItem* child : item->m_children) {
        child->m_owner = this;
        AdoptChildren(child);
    }
}

bool CListMenu::RemoveAll() {
    // Refused while showing because each row's parameter points at an entry that DrawRow and
    // Choose still read.
    if (m_dialog) return false;
    for (CListMenuItem* item : m_items) delete item;
    m_items.clear();
    return true;
}

int CListMenu::Show(HWND parent) {
    // A second Show while the dialog runs, from inside OnSelect for example, is refused with 0.
    if (m_dialog) return 0;
    m_previousFocus = GetFocus();
    INT_PTR result = DialogBoxParamW(BasekitModule(), MAKEINTRESOURCEW(kDialogTemplate), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // DialogBoxParamW returns only after EndDialog, when the dialog and its child lists are gone.
    // Clearing them lets Show run again and makes GetTopList report null.
    m_dialog = nullptr;
    m_lists.clear();
    if (m_previousFocus && IsWindow(m_previousFocus)) ::SetFocus(m_previousFocus);
    // Only -1, the failure to create the dialog, gives 0; every EndDialog here passes 1.
    return result == -1 ? 0 : 1;
}

HWND CListMenu::SetFocus() {
    HWND top = GetTopList();
    return top ? ::SetFocus(top) : GetFocus();
}

void CListMenu::Close() {
    if (m_dialog) EndDialog(m_dialog, 1);
}

void CListMenu::Refresh() {
    for (HWND list : m_lists) InvalidateRect(list, nullptr, TRUE);
}

void CListMenu::OnSelect(CListMenuItem*) {}

// Converts pixels designed for 96 dpi to the dialog's vertical dpi, using 96 when there is no DC
// or no value. For example, 20 at 192 dpi gives 40.
int CListMenu::Scaled(int pixels) {
    HDC dc = GetDC(m_dialog);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(m_dialog, dc);
    if (dpi <= 0) dpi = 96;
    return pixels * dpi / 96;
}

// The row is the font's text height, but never less than 18 scaled pixels, so 16-pixel scaled
// pictures fit.
int CListMenu::RowHeight() {
    int height = 0;
    HDC dc = GetDC(m_dialog);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, m_font);
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc, &metrics)) height = metrics.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(m_dialog, dc);
    }
    return std::max(height, Scaled(18));
}

void CListMenu::OnInitDialog(HWND dialog) {
    m_dialog = dialog;
    m_lists.clear();
    HWND root = GetDlgItem(dialog, kRootListId);
    SHINITDLGINFO init{};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = dialog;
    // Sizes the dialog to the full screen and lowers the input panel before the lists are fitted
    // to its client area.
    init.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
    SHInitDialog(&init);
    if (!m_font) {
        // A font of our own, like the system font, so the destructor can
        // delete what it holds.
        LOGFONTW system{};
        if (GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(system), &system)) m_font = CreateFontIndirectW(&system);
    }
    if (!root) return;
    m_lists.push_back(root);
    PrepareList(root, m_items);
}

void CListMenu::PrepareList(HWND list, const std::list<CListMenuItem*>& entries) {
    // One-click activation makes a single tap raise LVN_ITEMACTIVATE, which DialogProc turns into
    // Choose.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT,
                 LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT);
    if (m_font) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    SendMessageW(list, LVM_SETBKCOLOR, 0, kBackground);
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, kBackground);
    SendMessageW(list, LVM_SETTEXTCOLOR, 0, kText);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(u"Col1");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    FitList(list);
    int row = 0;
    for (CListMenuItem* entry : entries) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row++;
        // Rows carry only the entry pointer and are drawn from the entry in DrawRow, so Refresh
        // only needs to invalidate.
        item.lParam = reinterpret_cast<LPARAM>(entry);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (!entries.empty()) {
        LVITEMW state{};
        // The first row starts selected and focused, so the Select key has a row to act on at
        // once.
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        SendMessageW(list, LVM_ENSUREVISIBLE, 0, FALSE);
    }
    ::SetFocus(list);
}

void CListMenu::FitList(HWND list) {
    RECT client{};
    GetClientRect(m_dialog, &client);
    MoveWindow(list, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    RECT inside{};
    GetClientRect(list, &inside);
    // The column width is read after the move, so it matches the list's new client width.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(inside.right - inside.left, 0));
}

void CListMenu::OnActivate(bool active) {
    if (active) {
        if (m_menuBar) return;
        SHMENUBARINFO info{};
        info.cbSize = sizeof(info);
        info.hwndParent = m_dialog;
        info.nToolBarId = kMenuBar;
        info.hInstRes = BasekitModule();
        // On failure m_menuBar stays null and the dialog runs without soft keys; the next
        // activation tries again.
        if (!SHCreateMenuBar(&info)) return;
        m_menuBar = info.hwndMB;
        // The back key comes to the dialog (WM_HOTKEY) instead of its usual
        // receiver, so it closes one level.
        SendMessageW(m_menuBar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                     MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
        SetKeyCaption(m_menuBar, kSelectCommand, KeyCaption(IDS_LISTMENU_SELECT, kSelectFallbackString));
        SetKeyCaption(m_menuBar, kBackCommand, KeyCaption(IDS_LISTMENU_BACK, kBackFallbackString));
        CMenuStack::Push(m_menuBar);
        return;
    }
    if (!m_menuBar) return;
    // Our bar leaves the stack; the one below shows again only when ours
    // was on top (a bar pushed over it by someone else stays in charge).
    auto& bars = CMenuStack::m_aMenus;
    // When the bar is not on top, erase-remove drops it from wherever it sits without popping
    // anyone else's.
    if (!bars.empty() && bars.back() == m_menuBar)
        CMenuStack::Pop();
    else
        bars.erase(std::remove(bars.begin(), bars.end(), m_menuBar), bars.end());
    DestroyWindow(m_menuBar);
    m_menuBar = nullptr;
}

void CListMenu::Choose() {
    HWND list = GetTopList();
    if (!list) return;
    int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    CListMenuItem* entry = EntryOfRow(list, row);
    if (!entry) return;
    if (entry->IsSubmenu())
        CreateSubMenu(entry);
    else
        OnSelect(entry);
}

HWND CListMenu::CreateSubMenu(CListMenuItem* item) {
    // Works through the entry's owner, so it is static. An entry without an owner, or whose menu
    // is not showing, opens nothing.
    CListMenu* menu = item ? item->m_owner : nullptr;
    if (!menu || !menu->m_dialog || !item->IsSubmenu()) return nullptr;
    // For example, with the root and one submenu open, m_lists holds 2 lists and the new list gets
    // id 1003.
    int id = kRootListId + static_cast<int>(menu->m_lists.size());
    HWND list = CreateWindowExW(0, u"SysListView32", u"", kListStyle, 0, 0, 0, 0, menu->m_dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), BasekitModule(), nullptr);
    if (!list) return nullptr;
    // The list below is read before the push; after it, GetTopList would return the new list.
    HWND below = menu->GetTopList();
    menu->m_lists.push_back(list);
    menu->PrepareList(list, item->m_children);
    // The lower list is hidden, not destroyed, so Back can show it again with its selection
    // intact.
    if (below) ShowWindow(below, SW_HIDE);
    ::SetFocus(list);
    return list;
}

void CListMenu::Back() {
    if (m_lists.empty()) return;
    HWND top = m_lists.back();
    m_lists.pop_back();
    DestroyWindow(top);
    if (m_lists.empty()) {
        EndDialog(m_dialog, 1);  // Show gives the focus back
        return;
    }
    HWND list = m_lists.back();
    // Refitted because WM_SIZE fits only the top list, and the dialog may have been resized while
    // this one was hidden.
    FitList(list);
    ShowWindow(list, SW_SHOW);
    ::SetFocus(list);
}

void CListMenu::DrawRow(const DRAWITEMSTRUCT& draw) {
    auto* entry = reinterpret_cast<CListMenuItem*>(draw.itemData);
    HDC dc = draw.hDC;
    RECT row = draw.rcItem;
    bool selected = (draw.itemState & ODS_SELECTED) != 0;
    HBRUSH brush = CreateSolidBrush(selected ? kSelectedBackground : kBackground);
    FillRect(dc, &row, brush);
    DeleteObject(brush);
    if (!entry) return;

    // At 96 dpi there is a 20-pixel margin with a 16-pixel picture centred in it. For example, at
    // 192 dpi the margin is 40 and the picture 32, placed 4 pixels from the left edge.
    int margin = Scaled(20), height = row.bottom - row.top;
    int picture = Scaled(16);
    // The left margin holds the picture, else the check mark; an entry
    // with both shows the check mark at the right end instead.
    bool markAtRight = entry->m_checked && entry->m_picture;
    // The text keeps room on the right when that end holds a check mark or a submenu arrow.
    int rightReserve = (markAtRight || entry->IsSubmenu()) ? margin : 0;
    if (entry->m_picture)
        DrawIconEx(dc, row.left + (margin - picture) / 2, row.top + (height - picture) / 2, entry->m_picture, picture,
                   picture, 0, nullptr, DI_NORMAL);
    HPEN pen = CreatePen(PS_SOLID, std::max(1, Scaled(2)), kMark);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // unit sets the mark size: the tick spans 3 units across and 3 units tall. For example, a unit
    // of 3 gives a tick 9 pixels wide.
    int centreY = row.top + height / 2, unit = std::max(1, Scaled(3));
    if (entry->m_checked) {
        int left = markAtRight ? row.right - margin + unit : row.left + unit + 1;
        POINT tick[3] = {{left, centreY}, {left + unit, centreY + unit}, {left + 3 * unit, centreY - 2 * unit}};
        Polyline(dc, tick, 3);
    }
    // A checked, pictured submenu entry shows no arrow, because its check mark already takes the
    // right end.
    if (entry->IsSubmenu() && !markAtRight) {
        int left = row.right - margin / 2 - unit / 2;
        POINT arrow[3] = {{left, centreY - unit - 1}, {left + unit + 1, centreY}, {left, centreY + unit + 1}};
        Polyline(dc, arrow, 3);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kText);
    // The text runs from the left margin to the right reserve; DT_END_ELLIPSIS shortens a long
    // entry instead of wrapping it.
    RECT text{row.left + margin, row.top, row.right - rightReserve, row.bottom};
    DrawTextW(dc, static_cast<const WCHAR*>(entry->m_text), entry->m_text.GetLength(), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont) SelectObject(dc, oldFont);
}

INT_PTR CALLBACK CListMenu::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The menu pointer passed by Show is kept in the dialog's user data, and every later
        // message finds the object through it.
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        reinterpret_cast<CListMenu*>(lParam)->OnInitDialog(dialog);
        return FALSE;  // the focus is set: the first row of the root list
    }
    auto* menu = reinterpret_cast<CListMenu*>(GetWindowLongPtrW(dialog, DWL_USER));
    // Messages that arrive before WM_INITDIALOG, or after the destructor cleared the pointer, get
    // default handling.
    if (!menu) return FALSE;
    switch (message) {
    case WM_ACTIVATE:
        menu->OnActivate(LOWORD(wParam) != WA_INACTIVE);
        return TRUE;
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(menu->RowHeight());
        return TRUE;
    case WM_DRAWITEM:
        menu->DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only activations from the top list count, so a hidden lower list is ignored.
        if (header->code == LVN_ITEMACTIVATE && header->hwndFrom == menu->GetTopList()) menu->Choose();
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kSelectCommand:
        case IDOK: menu->Choose(); return TRUE;
        case kBackCommand:
        case IDCANCEL: menu->Back(); return TRUE;
        default: return FALSE;
        }
    case WM_HOTKEY:
        // The back key, taken from the shell: one level back when pressed.
        if (HIWORD(lParam) == VK_TBACK && !(LOWORD(lParam) & MOD_KEYUP)) menu->Back();
        return TRUE;
    case WM_SIZE:
        if (HWND top = menu->GetTopList()) menu->FitList(top);
        return TRUE;
    case WM_DESTROY:
        // The bar is also taken off here, whatever way the dialog ends.
        menu->OnActivate(false);
        return TRUE;
    default: return FALSE;
    }
}
