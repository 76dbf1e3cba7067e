// The main window's procedure, its soft-key bar and popups, the About box
// and the routing of every command (window thread).
#include <algorithm>

#include "app/CApplication.h"
#include "app/CPreferencesDlg.h"
#include "app/MenuBuilder.h"
#include "core/CLocalizationManager.h"

namespace {

constexpr UINT kAboutDialog = 112;
constexpr UINT kAboutBar = 134;
constexpr UINT kAboutIconControl = 1001;
constexpr UINT kProgramIcon = 130;
// The bar template used when the selected entry has a menu of its own; kBarMainOnly is used
// otherwise.
constexpr UINT kBarWithEntryMenu = 131;
constexpr UINT kBarMainOnly = 101;

// Empty when no language library is loaded, which SetItemText and SetKeyText treat as keeping the
// resource's caption.
CString Text(int id) { return CLocalizationManager::GetString(id); }

// Replaces an item's caption, keeping its data; an empty text (no language
// loaded) keeps the resource's caption.
void SetItemText(HMENU menu, UINT command, const CString& text) {
    if (text.GetLength() == 0) return;
    // GetMenuState returns 0xFFFFFFFF when no item has this command, so a template without the
    // item is left alone.
    UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    if (state == 0xFFFFFFFF) return;
    // ModifyMenuW rewrites the item's flags, so the check mark is carried over from the old state.
    ModifyMenuW(menu, command, MF_BYCOMMAND | MF_STRING | (state & MF_CHECKED), command, text);
}

void SetKeyText(HWND bar, UINT command, const CString& text) {
    // A null bar or an empty text leaves the resource's caption in place.
    if (!bar || text.GetLength() == 0) return;
    TBBUTTONINFOW key{};
    key.cbSize = sizeof(key);
    key.dwMask = TBIF_TEXT;
    key.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(text));
    // The button is found by its command identifier, not its position.
    SendMessageW(bar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&key));
}

HMENU KeyMenu(HWND bar, UINT command) {
    // SHCMBM_GETSUBMENU takes the key's command in lParam; without a bar, callers get a null menu.
    return bar ? reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, command)) : nullptr;
}

INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
        // ShowAbout passes the resource instance as the init parameter, so the bar and the icon
        // load from the same module.
        HINSTANCE resources = reinterpret_cast<HINSTANCE>(lParam);
        SHMENUBARINFO bar{};
        bar.cbSize = sizeof(bar);
        bar.hwndParent = dialog;
        bar.nToolBarId = kAboutBar;
        bar.hInstRes = resources;
        if (SHCreateMenuBar(&bar)) {
            SetKeyText(bar.hwndMB, CApplication::kAboutBack, Text(10501));
            // The back key ends the box through the bar, like Escape.
            SendMessageW(bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK,
                         MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
        }
        HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(kProgramIcon));
        SendDlgItemMessageW(dialog, kAboutIconControl, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        // TRUE lets the dialog manager set the default focus.
        return TRUE;
    }
    case WM_HOTKEY:
        // Only the back key is forwarded; any other hot key is swallowed by returning TRUE.
        if (HIWORD(lParam) == VK_TBACK) SHSendBackToFocusWindow(message, wParam, lParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
        // The result is the command that closed the box; ShowAbout ignores it.
        case CApplication::kAboutBack: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

LRESULT CALLBACK CApplication::MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This is zero until WM_CREATE stores the pointer, so earlier messages go to DefWindowProcW
    // below.
    CApplication* application = reinterpret_cast<CApplication*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (message == WM_CREATE) {
        // The last parameter of the window's creation arrives here as lpCreateParams.
        application = static_cast<CApplication*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(application));
    }
    if (!application) return DefWindowProcW(window, message, wParam, lParam);
    return application->OnMessage(window, message, wParam, lParam);
}

LRESULT CApplication::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    // m_activation carries the input panel state across activations and setting changes.
    case WM_ACTIVATE: SHHandleWMActivate(window, wParam, lParam, &m_activation, 0); return 0;
    case WM_SETTINGCHANGE: SHHandleWMSettingChange(window, wParam, lParam, &m_activation); return 0;
    case WM_SETFOCUS:
        // The main window never keeps the focus; it is passed on to the contact list.
        if (m_context.hOwnerWnd) SetFocus(m_context.hOwnerWnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        RECT client;
        GetClientRect(window, &client);
        m_toolbar.Layout();
        int top = m_toolbar.GetHeight();
        if (HWND list = m_list.GetWindow())
            MoveWindow(list, 0, top, client.right, std::max(0, int(client.bottom) - top), TRUE);
        return 0;
    }
    case WM_COMMAND:
        // Commands that OnCommand does not handle fall through to DefWindowProcW.
        if (OnCommand(LOWORD(wParam))) return 0;
        break;
    case WM_TIMER:
        if (wParam == kUpdateTimer) {
            // The timer fires once: it is killed on its first tick and m_updateTimer is cleared,
            // so kStartUpdateTimer can arm it again.
            KillTimer(window, kUpdateTimer);
            m_updateTimer = 0;
            CUpdateCheck::Address address;
            // The address is parsed again when the timer fires, so one cleared during the delay
            // starts no check; the answer returns to this window as kUpdateAnswer.
            if (CUpdateCheck::ParseAddress(m_settings.GetUpdateAddress(), address))
                m_updateCheck.Start(address, window, kUpdateAnswer);
            return 0;
        }
        break;
    case kRebuildMenuBar:
        RebuildMenuBar();
        m_toolbar.Rebuild();
        return 0;
    case kClearUnread: {
        // wParam carries the item pointer.
        CCLItem* item = reinterpret_cast<CCLItem*>(wParam);
        m_list.ClearUnread(item);
        // The toolbar is rebuilt only when it actually held the item as unread.
        if (m_toolbar.RemoveUnread(item)) m_toolbar.Rebuild();
        return 0;
    }
    case kNotifyIconMessage:
        if (lParam == WM_LBUTTONDOWN) SetForegroundWindow(window);
        return 0;
    case kShowSignInError:
        MessageBoxW(window, Text(10801), Text(10802), MB_OK | MB_ICONSTOP);
        return 0;
    case kRebuildToolbar: m_toolbar.Rebuild(); return 0;
    // wParam is the build number the check reported.
    case kUpdateAnswer: OnUpdateAnswer(int(wParam)); return 0;
    case kStartUpdateTimer: {
        // No address, no check: nothing leaves the machine unasked.
        CUpdateCheck::Address address;
        // A nonzero m_updateTimer means a check is already pending, so a repeated request starts
        // no second timer.
        if (!m_updateTimer && CUpdateCheck::ParseAddress(m_settings.GetUpdateAddress(), address))
            m_updateTimer = SetTimer(window, kUpdateTimer, kUpdateDelay, nullptr);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CApplication::OnCreate(HWND window) {
    m_mainWindow = window;
    // Kept so OnSelectionChanged can tell the window thread from the program loop.
    m_windowThread = GetCurrentThreadId();
    m_activation = SHACTIVATEINFO{};
    m_activation.cbSize = 12;
    m_toolbar.Create(window, m_resources);
    m_toolbar.AddProtocol(m_protocol.get());
    RECT client;
    GetClientRect(window, &client);
    int top = m_toolbar.GetHeight();
    // The bottom is raised to top when the client area is shorter than the toolbar, so the
    // rectangle is never inverted.
    RECT below{0, top, client.right, std::max(top, int(client.bottom))};
    m_context.hInstance = m_resources;
    m_context.hMainWnd = window;
    HWND list = m_list.Create(WS_VISIBLE | WS_TABSTOP, below, window, m_resources, this);
    // hOwnerWnd is where WM_SETFOCUS sends the focus.
    m_context.hOwnerWnd = list;
    if (list) SetFocus(list);
    // RebuildMenuBar needs m_mainWindow, set above; without it, it returns at once.
    RebuildMenuBar();
}

void CApplication::OnDestroy() {
    // Copied before m_mainWindow is cleared below, for the icon and timer calls.
    HWND window = m_mainWindow;
    if (m_iconAdded) {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof(icon);
        icon.hWnd = window;
        icon.uID = kNotifyIconId;
        Shell_NotifyIconW(NIM_DELETE, &icon);
        m_iconAdded = false;
    }
    // The font is removed only if it was added; the flag is cleared either way.
    if (m_fontAdded) RemoveFontResourceW(m_fontPath);
    m_fontAdded = false;
    if (m_menuBar && IsWindow(m_menuBar)) DestroyWindow(m_menuBar);
    m_menuBar = nullptr;
    if (m_updateTimer) KillTimer(window, kUpdateTimer);
    m_updateTimer = 0;
    m_mainWindow = nullptr;
    // Ends the message loop after the tray icon, font, bar and timer are released.
    PostQuitMessage(0);
}

CCLItem* CApplication::SelectedContact() const {
    CItemInterface* entry = m_list.GetSelectedEntry();
    // Groups and other entries fail the cast. An item without a protocol is refused too, because
    // callers use item->GetProtocol() without checking it.
    CCLItem* item = dynamic_cast<CCLItem*>(entry);
    return item && item->GetProtocol() ? item : nullptr;
}

void CApplication::RebuildMenuBar() {
    HWND window = m_mainWindow;
    if (!window) return;
    // The bar is made anew rather than changed because its template depends on whether the
    // selected entry has a menu.
    if (m_menuBar && IsWindow(m_menuBar)) DestroyWindow(m_menuBar);
    m_menuBar = nullptr;

    // The entry is the engine's: a sign-in on its thread may replace it
    // while we read, so the engine reads its menu under its own locks.
    CMenuInfo entryMenu = m_protocol->GetEntryMenu(m_list.GetSelectedEntry());
    bool withEntry = !entryMenu.items.empty();
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = window;
    bar.nToolBarId = withEntry ? kBarWithEntryMenu : kBarMainOnly;
    bar.hInstRes = m_resources;
    if (!SHCreateMenuBar(&bar)) return;
    m_menuBar = bar.hwndMB;
    if (withEntry) {
        // The entry key carries the menu's title.
        SetKeyText(m_menuBar, kEntryMenuKey, entryMenu.title);
        if (HMENU popup = KeyMenu(m_menuBar, kEntryMenuKey)) {
            // The template's items are removed first, so only the engine's items remain.
            zavo::EmptyMenu(popup);
            zavo::AppendEntryMenu(popup, entryMenu);
        }
    }
    SetKeyText(m_menuBar, kMainMenuKey, Text(10100));
    if (HMENU popup = KeyMenu(m_menuBar, kMainMenuKey)) FillMainPopup(popup);

    if (!m_fitted) {
        // Once: the window ends where the soft-key bar begins.
        RECT work;
        // If the work area cannot be read, the window is left as it is, and m_fitted is still set,
        // so there is no retry.
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
            MoveWindow(window, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
        m_fitted = true;
    }
}

void CApplication::FillMainPopup(HMENU popup) {
    // Each caption is replaced only when a language text exists.
    SetItemText(popup, kShowGroups, Text(10101));
    SetItemText(popup, kHideOffline, Text(10102));
    SetItemText(popup, kExit, Text(10103));
    SetItemText(popup, kPreferences, Text(10105));
    SetItemText(popup, kAbout, Text(10106));
    CMenuInfo protocolMenu = m_protocol->GetMenu();
    // position counts the inserted submenus, so the chats submenu lands after the protocol one: at
    // index 1 with a protocol menu, at index 0 without one.
    int position = 0;
    if (!protocolMenu.items.empty()) {
        HMENU menu = CreatePopupMenu();
        UINT next = zavo::kMainMenuBase;
        // Command identifiers are handed out from kMainMenuBase upward and stop at the end of that
        // range, the same range OnCommand checks.
        zavo::AppendMenuInfo(menu, protocolMenu, next, zavo::kMainMenuBase + zavo::kMenuRangeSize);
        InsertMenuW(popup, UINT(position++), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"ICQ");
    }
    std::vector<CCLItem*> conversations = m_windows->GetConversations();
    if (!conversations.empty()) {
        HMENU menu = CreatePopupMenu();
        UINT command = zavo::kConversationsBase;
        for (CCLItem* item : conversations) {
            // Conversations beyond the range get no item.
            if (command >= zavo::kConversationsBase + zavo::kMenuRangeSize) break;
            AppendMenuW(menu, MF_STRING, command, item->GetName());
            MENUITEMINFOW data{};
            data.cbSize = sizeof(data);
            data.fMask = MIIM_DATA;
            // The item pointer is stored as item data and read back in OnCommand.
            data.dwItemData = reinterpret_cast<ULONG_PTR>(item);
            SetMenuItemInfoW(menu, command, FALSE, &data);
            ++command;
        }
        CString caption = Text(10104);
        InsertMenuW(popup, UINT(position), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                    caption.GetLength() ? static_cast<LPCWSTR>(caption) : u"Chats");
    }
    // The check marks follow the settings each time the popup is filled.
    CheckMenuItem(popup, kShowGroups, MF_BYCOMMAND | (m_settings.GetShowGroups() ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(popup, kHideOffline, MF_BYCOMMAND | (m_settings.GetHideOffline() ? MF_CHECKED : MF_UNCHECKED));
}

bool CApplication::OnCommand(UINT command) {
    // Handled commands return true even when nothing is selected, so they never reach
    // DefWindowProcW.
    if (command == kOpenChat) {
        if (CCLItem* item = SelectedContact()) OpenChatWith(item);
        return true;
    }
    if (command == kOpenHistory) {
        if (CCLItem* item = SelectedContact()) m_windows->OpenHistory(item);
        return true;
    }
    switch (command) {
    case kShowGroups: ToggleShowGroups(); return true;
    case kHideOffline: ToggleHideOffline(); return true;
    case kExit: ConfirmExit(); return true;
    case kPreferences: {
        CPreferencesDlg preferences(*this);
        preferences.Show(m_mainWindow);
        return true;
    }
    case kAbout: ShowAbout(); return true;
    case CStatusToolbar::kUnreadCommand: OpenFirstUnread(); return true;
    default: break;
    }
    // A half-open range: base is included, base + size is not.
    auto in = [command](UINT base, UINT size) { return command >= base && command < base + size; };
    if (in(zavo::kMainMenuBase, zavo::kMenuRangeSize)) {
        // The handler is looked up by command in the bar's main popup, which holds the protocol
        // submenu; when none is found, nothing happens.
        if (MenuHandler handler = zavo::HandlerOf(KeyMenu(m_menuBar, kMainMenuKey), command))
            handler(m_protocol.get(), nullptr);
        return true;
    }
    if (in(zavo::kConversationsBase, zavo::kMenuRangeSize)) {
        MENUITEMINFOW data{};
        data.cbSize = sizeof(data);
        data.fMask = MIIM_DATA;
        // FALSE means by command, so the item is found inside the chats submenu; a missing popup
        // or item ends here.
        if (!GetMenuItemInfoW(KeyMenu(m_menuBar, kMainMenuKey), command, FALSE, &data)) return true;
        CCLItem* item = reinterpret_cast<CCLItem*>(data.dwItemData);
        // Only a contact whose conversation is still open (a session end
        // drops them all).
        std::vector<CCLItem*> open = m_windows->GetConversations();
        // The stored pointer is only compared until it is found among the current conversations;
        // it is dereferenced only after that.
        if (item && std::find(open.begin(), open.end(), item) != open.end() && item->GetProtocol())
            m_windows->OpenChat(item, item->GetProtocol()->GetUserAlias());
        return true;
    }
    if (in(zavo::kStatusMenuBase, zavo::kMenuRangeSize)) {
        if (MenuHandler handler = zavo::HandlerOf(m_statusPopup, command)) handler(m_protocol.get(), nullptr);
        return true;
    }
    if (in(zavo::kEntryMenuBase, zavo::kEntryMenuRangeSize)) {
        MenuHandler handler = zavo::HandlerOf(m_entryPopup, command);
        // The context popup from OnEntryMenu is searched first, then the entry key's popup on the
        // bar.
        if (!handler) handler = zavo::HandlerOf(KeyMenu(m_menuBar, kEntryMenuKey), command);
        CItemInterface* entry = m_list.GetSelectedEntry();
        // Groups travel as the engine expects them: the entry's address.
        if (handler && entry) handler(m_protocol.get(), reinterpret_cast<CCLItem*>(entry));
        return true;
    }
    // Status commands run from kStatusCommand up to kUnreadCommand, and the offset is the
    // protocol's toolbar index: kStatusCommand + 2 opens index 2.
    if (command >= CStatusToolbar::kStatusCommand && command < CStatusToolbar::kUnreadCommand) {
        ShowStatusPopup(command - CStatusToolbar::kStatusCommand);
        return true;
    }
    return false;
}

void CApplication::ShowStatusPopup(size_t protocolIndex) {
    CProtocol* protocol = m_toolbar.GetProtocol(protocolIndex);
    HWND window = m_mainWindow;
    if (!protocol || !window) return;
    // The previous popup lives until here because TrackPopupMenu without TPM_RETURNCMD posts the
    // chosen command, and OnCommand then looks its handler up in m_statusPopup.
    if (m_statusPopup) DestroyMenu(m_statusPopup);
    m_statusPopup = CreatePopupMenu();
    UINT next = zavo::kStatusMenuBase;
    zavo::AppendMenuInfo(m_statusPopup, protocol->GetStatusMenu(), next,
                         zavo::kStatusMenuBase + zavo::kMenuRangeSize);
    RECT frame;
    GetWindowRect(window, &frame);
    // The popup opens at the window's left edge, kStatusPopupOffset below its top.
    TrackPopupMenu(m_statusPopup, TPM_LEFTALIGN | TPM_TOPALIGN, frame.left, frame.top + kStatusPopupOffset, 0, window,
                   nullptr);
}

// item->GetProtocol() must be non-null; every caller here checks it first.
void CApplication::OpenChatWith(CCLItem* item) {
    if (m_toolbar.RemoveUnread(item)) m_toolbar.Rebuild();
    m_windows->OpenChat(item, item->GetProtocol()->GetUserAlias());
    // The menu bar is rebuilt because the chats submenu in the main popup changes.
    RebuildMenuBar();
}

void CApplication::OpenFirstUnread() {
    std::vector<CCLItem*> unread = m_toolbar.GetUnread();
    if (unread.empty() || !unread.front()->GetProtocol()) return;
    OpenChatWith(unread.front());
}

void CApplication::ShowAbout() {
    DialogBoxParamW(m_resources, MAKEINTRESOURCEW(kAboutDialog), m_mainWindow, AboutProcedure,
                    reinterpret_cast<LPARAM>(m_resources));
}

void CApplication::ConfirmExit() {
    HWND window = m_mainWindow;
    if (MessageBoxW(window, Text(10901), Text(10902), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The toolbar is destroyed before WM_CLOSE starts the window's destruction.
    m_toolbar.Destroy();
    SendMessageW(window, WM_CLOSE, 0, 0);
}

void CApplication::ToggleShowGroups() {
    bool show = !m_settings.GetShowGroups();
    m_settings.SetShowGroups(show);
    m_list.SetShowGroups(show);
    CheckMenuItem(KeyMenu(m_menuBar, kMainMenuKey), kShowGroups, MF_BYCOMMAND | (show ? MF_CHECKED : MF_UNCHECKED));
}

void CApplication::ToggleHideOffline() {
    bool hide = !m_settings.GetHideOffline();
    m_settings.SetHideOffline(hide);
    m_list.SetHideOffline(hide);
    CheckMenuItem(KeyMenu(m_menuBar, kMainMenuKey), kHideOffline, MF_BYCOMMAND | (hide ? MF_CHECKED : MF_UNCHECKED));
}

void CApplication::OnUpdateAnswer(int build) {
    // Only a newer build is announced. The last check time is stored for any positive build, so
    // zero or below leaves it unchanged.
    if (build > kBuild) MessageBoxW(m_mainWindow, Text(11101), Text(11102), MB_OK | MB_ICONEXCLAMATION);
    if (build > 0) m_settings.SetLastUpdateCheck(CTime());
}

// The contact list's requests.

void CApplication::OnSelectionChanged(CItemInterface*) {
    // The list also changes its selection from the program loop (a rebuild
    // after a report); that thread only asks, by a posted message.
    if (GetCurrentThreadId() == m_windowThread)
        RebuildMenuBar();
    else
        PostMessageW(m_mainWindow, kRebuildMenuBar, 0, 0);
}

void CApplication::OnOpenChat(CCLItem* item) {
    // A null item, or one without a protocol, is ignored.
    if (item && item->GetProtocol()) OpenChatWith(item);
}

void CApplication::OnEntryMenu(CItemInterface* entry, POINT screenPoint) {
    HWND window = m_mainWindow;
    if (!entry || !window) return;
    CMenuInfo menu = m_protocol->GetEntryMenu(entry);
    if (menu.items.empty()) return;
    // The popup is kept until the next one, as the status popup is, so OnCommand can find the
    // chosen item's handler.
    if (m_entryPopup) DestroyMenu(m_entryPopup);
    m_entryPopup = CreatePopupMenu();
    zavo::AppendEntryMenu(m_entryPopup, menu);
    // The point is in screen coordinates, which TrackPopupMenu expects.
    TrackPopupMenu(m_entryPopup, TPM_LEFTALIGN | TPM_TOPALIGN, screenPoint.x, screenPoint.y, 0, window, nullptr);
}
