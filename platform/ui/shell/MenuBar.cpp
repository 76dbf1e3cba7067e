// The soft-key menu bar. Each bar is a window (so the program can send it
// SHCMBM_* and TB_* messages and destroy it) that the window manager never
// shows itself: the shell draws the bar of the active top-level window in
// the bottom bar and routes F1/F2, the back key and taps there to it.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <mutex>
#include <vector>

#include "platform/ui/Device.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/SoftKeys.h"
#include "platform/ui/Windows.h"
#include "platform/ui/resources/MenuView.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"

using namespace platform::ui;

namespace {

// Creates soft-key bars as sizeless popup windows kept in a process-wide registry, each recording
// its parent, its top-level window, its keys and its overrides. The shell asks ActiveBar for the
// newest visible bar of the active window to draw it and to route soft keys, the back key and bar
// taps; presses are posted to the bar window as kPressKey and run there, sending WM_COMMAND or
// tracking the key's popup. One mutex guards all bar state, and code copies what it needs under it
// and releases it before sending messages, drawing or tracking menus. A bar leaves the registry
// when its window is destroyed.
constexpr LPCWSTR kMenuBarClass = u"ZavoMenuBar";
// Private to the bar's window: press key wParam (0 left, 1 right).
constexpr UINT kPressKey = WM_USER + 499;

struct SoftKey {
    UINT command = 0;
    std::u16string text;
    HMENU popup = nullptr;
    bool enabled = true;
};

struct Bar {
    HWND window = nullptr;
    HWND parent = nullptr;    // gets WM_COMMAND and WM_HOTKEY
    HWND topLevel = nullptr;  // whose activation shows the bar
    // SHCMBF_* flags given at creation; Geometry reads SHCMBF_HIDESIPBUTTON from them.
    DWORD flags = 0;
    HMENU menu = nullptr;  // loaded from the resource; the bar owns it
    // At most two keys: index 0 is the left key and 1 the right.
    std::vector<SoftKey> keys;
    std::map<UINT, DWORD> overrides;  // key -> SHMBOF_* flags
    int pressed = -1;                 // the key whose popup is open
    COLORREF background = CLR_DEFAULT;  // SHCMBM_SETBKCOLOR; the menu colour by default
};

struct Bars {
    std::mutex lock;
    std::vector<std::shared_ptr<Bar>> list;  // oldest first
};

Bars& Registry() {
    static Bars* bars = new Bars;  // lives until the process ends
    return *bars;
}

// The shared pointer keeps the bar alive for the caller even if WM_DESTROY removes it from the
// registry meanwhile.
std::shared_ptr<Bar> BarOfWindow(HWND window) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    for (auto& bar : Registry().list)
        if (bar->window == window) return bar;
    return nullptr;
}

HWND TopLevelFor(HWND window) {
    while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
    return window;
}

// The bar shown now: the newest visible bar of the active window.
std::shared_ptr<Bar> ActiveBar() {
    HWND active = GetActiveWindow();
    if (!active) return nullptr;
    // Candidates are gathered under the lock and their visibility checked after it is released,
    // walking from newest to oldest.
    std::vector<std::shared_ptr<Bar>> candidates;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        for (auto& bar : Registry().list)
            if (bar->topLevel == active) candidates.push_back(bar);
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (IsWindowVisible((*it)->window)) return *it;
    return nullptr;
}

struct BarGeometry {
    RECT keys[2];
    RECT inputButton;
    bool hasInputButton;
};

// The input button, 32 scaled units wide, sits at the centre with the two keys filling each side:
// on a 240-wide screen at scale 1 the left key covers 0 to 104, the button 104 to 136 and the
// right key 136 to 240; without the button the keys meet at 120.
BarGeometry Geometry(const Bar& bar) {
    const ScreenConfig& screen = Screen();
    int top = screen.height - screen.menuBarHeight(), bottom = screen.height, middle = screen.width / 2;
    BarGeometry geometry{};
    geometry.hasInputButton = !(bar.flags & SHCMBF_HIDESIPBUTTON);
    int half = geometry.hasInputButton ? screen.Scaled(16) : 0;
    geometry.inputButton = RECT{middle - half, top, middle + half, bottom};
    geometry.keys[0] = RECT{0, top, middle - half, bottom};
    geometry.keys[1] = RECT{middle + half, top, screen.width, bottom};
    return geometry;
}

bool Inside(const RECT& r, POINT at) { return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom; }

// Callers hold the registry lock. By command the first key with that command is taken; by index
// the value is bounds-checked.
int KeyIndex(const Bar& bar, WPARAM commandOrIndex, bool byIndex) {
    if (byIndex) return commandOrIndex < bar.keys.size() ? int(commandOrIndex) : -1;
    for (size_t i = 0; i < bar.keys.size(); ++i)
        if (bar.keys[i].command == UINT(commandOrIndex)) return int(i);
    return -1;
}

void PressKey(HWND window, int index) {
    auto bar = BarOfWindow(window);
    if (!bar) return;
    // The key is copied and the lock released before any message is sent: std::mutex is not
    // recursive, and the parent's WM_COMMAND handler may send messages back to the bar, whose
    // handlers take the same lock.
    SoftKey key;
    HWND parent;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        // Out-of-range and disabled keys do nothing.
        if (index < 0 || size_t(index) >= bar->keys.size() || !bar->keys[size_t(index)].enabled) return;
        key = bar->keys[size_t(index)];
        parent = bar->parent;
    }
    if (!key.popup) {
        // A key without a popup sends its command with 0 in the high word of wParam, as a menu
        // would.
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(key.command, 0), 0);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        // pressed highlights the key while its popup is tracked and goes back to -1 after tracking
        // returns, each change followed by a redraw.
        bar->pressed = index;
    }
    ScreenChanged();
    const ScreenConfig& screen = Screen();
    int top = screen.height - screen.menuBarHeight();
    // The left key's menu opens from the left edge, the right key's from
    // the right edge, both resting on the bar.
    bool right = index == 1;
    // The parent is the popup's owner and so receives its commands.
    TrackPopupMenuEx(key.popup, TPM_BOTTOMALIGN | (right ? TPM_RIGHTALIGN : TPM_LEFTALIGN), right ? screen.width : 0,
                     top, parent, nullptr);
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        bar->pressed = -1;
    }
    ScreenChanged();
}

// A set returns TRUE or FALSE, a get returns the key's index, and either gives its failure value
// when the key is not found. The lock is held throughout because the key is read or edited in
// place.
LRESULT ButtonInfo(Bar& bar, WPARAM wParam, TBBUTTONINFOW* info, bool set) {
    if (!info) return set ? FALSE : -1;
    std::lock_guard<std::mutex> guard(Registry().lock);
    int index = KeyIndex(bar, wParam, (info->dwMask & TBIF_BYINDEX) != 0);
    if (index < 0) return set ? FALSE : -1;
    SoftKey& key = bar.keys[size_t(index)];
    if (set) {
        if ((info->dwMask & TBIF_TEXT) && info->pszText) key.text = info->pszText;
        if (info->dwMask & TBIF_STATE) key.enabled = (info->fsState & TBSTATE_ENABLED) != 0;
        if (info->dwMask & TBIF_COMMAND) key.command = UINT(info->idCommand);
        return TRUE;
    }
    if (info->dwMask & TBIF_COMMAND) info->idCommand = int(key.command);
    if (info->dwMask & TBIF_STATE) info->fsState = key.enabled ? TBSTATE_ENABLED : 0;
    if (info->dwMask & TBIF_TEXT) {
        if (info->pszText && info->cchText > 0) {
            // Text is cut to fit with its terminator, as in GetMenuStringW.
            size_t length = std::min<size_t>(key.text.size(), size_t(info->cchText - 1));
            key.text.copy(info->pszText, length);
            info->pszText[length] = 0;
        }
    }
    return index;
}

LRESULT CALLBACK MenuBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kPressKey: PressKey(window, int(wParam)); return 0;
    // The window itself is never drawn, so showing or hiding it only asks the shell to redraw the
    // bar.
    case WM_SHOWWINDOW: ScreenChanged(); return 0;
    case WM_DESTROY: {
        std::shared_ptr<Bar> bar;
        {
            std::lock_guard<std::mutex> guard(Registry().lock);
            auto& list = Registry().list;
            auto found = std::find_if(list.begin(), list.end(), [&](auto& b) { return b->window == window; });
            if (found != list.end()) {
                bar = *found;
                list.erase(found);
            }
        }
        // The menu loaded for the bar is destroyed with it, which takes its popups along.
        if (bar && bar->menu) DestroyMenu(bar->menu);
        ScreenChanged();
        return 0;
    }
    default: break;
    }
    // The bar joins the registry only after CreateWindowExW returns, so messages during creation
    // find no bar and go to DefWindowProcW.
    auto bar = BarOfWindow(window);
    if (!bar) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case SHCMBM_GETMENU: return reinterpret_cast<LRESULT>(bar->menu);
    // lParam names the key's command.
    case SHCMBM_GETSUBMENU: {
        std::lock_guard<std::mutex> guard(Registry().lock);
        int index = KeyIndex(*bar, WPARAM(lParam), false);
        return index < 0 ? 0 : reinterpret_cast<LRESULT>(bar->keys[size_t(index)].popup);
    }
    case SHCMBM_SETSUBMENU: {
        std::lock_guard<std::mutex> guard(Registry().lock);
        int index = KeyIndex(*bar, wParam, false);
        if (index < 0) return 0;
        // The new popup is stored as given, and the previous one is returned.
        return reinterpret_cast<LRESULT>(std::exchange(bar->keys[size_t(index)].popup, reinterpret_cast<HMENU>(lParam)));
    }
    case SHCMBM_OVERRIDEKEY: {
        // wParam is the key, the low word of lParam the flags to change and the high word their
        // new values; bits outside the mask keep their value.
        DWORD mask = LOWORD(lParam), value = HIWORD(lParam);
        std::lock_guard<std::mutex> guard(Registry().lock);
        DWORD& flags = bar->overrides[UINT(wParam)];
        flags = (flags & ~mask) | (value & mask);
        return TRUE;
    }
    case SHCMBM_SETBKCOLOR: {
        // lParam is the colour; CLR_DEFAULT (or CLR_NONE) gives the menu colour back.
        COLORREF colour = COLORREF(lParam);
        {
            std::lock_guard<std::mutex> guard(Registry().lock);
            // The top byte of any other colour is dropped.
            bar->background = colour == CLR_NONE || colour == CLR_DEFAULT ? CLR_DEFAULT : colour & 0xFFFFFFu;
        }
        ScreenChanged();
        return TRUE;
    }
    case TB_GETBUTTONINFOW: return ButtonInfo(*bar, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam), false);
    case TB_SETBUTTONINFOW: {
        LRESULT result = ButtonInfo(*bar, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam), true);
        ScreenChanged();
        return result;
    }
    case TB_ENABLEBUTTON:
    // Both messages find the key by command only.
    case TB_ISBUTTONENABLED: {
        std::lock_guard<std::mutex> guard(Registry().lock);
        int index = KeyIndex(*bar, wParam, false);
        if (index < 0) return FALSE;
        if (message == TB_ISBUTTONENABLED) return bar->keys[size_t(index)].enabled;
        bar->keys[size_t(index)].enabled = LOWORD(lParam) != 0;
        ScreenChanged();
        return TRUE;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterMenuBarClass() {
    static std::once_flag once;
    // call_once registers the class a single time even if bars are created from several threads.
    std::call_once(once, [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = MenuBarProcedure;
        windowClass.lpszClassName = kMenuBarClass;
        RegisterClassW(&windowClass);
    });
}

// The keys of a bar from its resources; false when they are missing.
bool LoadKeys(const SHMENUBARINFO& info, Bar& bar) {
    // An empty bar succeeds with no keys.
    if (info.dwFlags & SHCMBF_EMPTYBAR) return true;
    if (info.dwFlags & SHCMBF_HMENU) {
        bar.menu = LoadMenuW(info.hInstRes, MAKEINTRESOURCEW(info.nToolBarId));
        std::vector<MenuItemView> items;
        if (!bar.menu || !ReadMenu(bar.menu, items)) return false;
        // The first two top-level items become the keys, and a grayed item starts disabled.
        for (size_t i = 0; i < items.size() && bar.keys.size() < 2; ++i)
            bar.keys.push_back(SoftKey{items[i].id, items[i].text, items[i].popup, !(items[i].flags & MF_GRAYED)});
        return true;
    }
    const ZavoMenuBarResource* resource = FindMenuBarResource(info.hInstRes, info.nToolBarId);
    if (!resource) return false;
    std::vector<HMENU> popups;
    bool needsMenu = false;
    // The menu is loaded only when some key refers to a popup.
    for (UINT i = 0; i < resource->keyCount; ++i) needsMenu |= resource->keys[i].popupIndex >= 0;
    if (needsMenu) {
        // A key's popup is the Nth popup of the menu with the bar's number.
        bar.menu = LoadMenuW(info.hInstRes, MAKEINTRESOURCEW(info.nToolBarId));
        std::vector<MenuItemView> items;
        if (!bar.menu || !ReadMenu(bar.menu, items)) return false;
        for (const MenuItemView& item : items)
            if (item.popup) popups.push_back(item.popup);
    }
    for (UINT i = 0; i < resource->keyCount && i < 2; ++i) {
        const ZavoMenuBarKey& key = resource->keys[i];
        SoftKey made{key.command, key.text ? key.text : u"", nullptr, true};
        if (key.popupIndex >= 0) {
            // A popup index past the menu's popups fails the whole load; SHCreateMenuBar then
            // destroys any menu already loaded.
            if (size_t(key.popupIndex) >= popups.size()) return false;
            made.popup = popups[size_t(key.popupIndex)];
        }
        bar.keys.push_back(made);
    }
    return true;
}

}  // namespace

namespace {
std::atomic<bool> g_failNextBar{false};  // a test asked for the next bar to fail
}  // namespace

// SHCreateMenuBar consumes the request with exchange, so only one creation fails.
void DeviceFailNextMenuBar(bool fail) { g_failNextBar = fail; }

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (g_failNextBar.exchange(false)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    RegisterMenuBarClass();
    auto bar = std::make_shared<Bar>();
    bar->parent = info->hwndParent;
    bar->topLevel = TopLevelFor(info->hwndParent);
    bar->flags = info->dwFlags;
    if (!LoadKeys(*info, *bar)) {
        if (bar->menu) DestroyMenu(bar->menu);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    // The window itself has no size: the shell draws the bar.
    DWORD style = WS_POPUP | ((info->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE);
    // kExNoActivate leaves the bar out of AnnounceInputPanel's notices, and the top-level window
    // is passed as its parent.
    bar->window = CreateWindowExW(kExNoActivate, kMenuBarClass, nullptr, style, 0, 0, 0, 0, bar->topLevel, nullptr,
                                  nullptr, nullptr);
    if (!bar->window) {
        // The loaded menu is freed, and no last error is set here.
        if (bar->menu) DestroyMenu(bar->menu);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        // Appended at the end, newest last, which ActiveBar and SHFindMenuBar rely on.
        Registry().list.push_back(bar);
    }
    info->hwndMB = bar->window;
    ScreenChanged();
    return TRUE;
}

// Unlike ActiveBar, this also finds a hidden bar: the newest one of the window's top level.
HWND SHFindMenuBar(HWND window) {
    HWND topLevel = TopLevelFor(window);
    std::lock_guard<std::mutex> guard(Registry().lock);
    for (auto it = Registry().list.rbegin(); it != Registry().list.rend(); ++it)
        if ((*it)->topLevel == topLevel) return (*it)->window;
    return nullptr;
}

namespace platform::ui {

bool MenuBarTakesKey(bool down, UINT key) {
    // While a popup menu is open the keys are left to it.
    if (AnyPopupMenuOpen()) return false;
    if (key != VK_TSOFT1 && key != VK_TSOFT2 && key != VK_TBACK) return false;
    auto bar = ActiveBar();
    if (!bar) return false;
    if (key == VK_TBACK) {
        DWORD flags;
        HWND parent;
        {
            std::lock_guard<std::mutex> guard(Registry().lock);
            auto found = bar->overrides.find(VK_TBACK);
            flags = found == bar->overrides.end() ? 0 : found->second;
            parent = bar->parent;
        }
        // With SHMBOF_NOTIFY the parent gets WM_HOTKEY with VK_TBACK in the high word and
        // MOD_KEYUP in the low word on release, the form SHSendBackToFocusWindow expects; the key
        // is kept from its default only with SHMBOF_NODEFAULT.
        if (flags & SHMBOF_NOTIFY)
            PostMessageW(parent, WM_HOTKEY, 0, MAKELPARAM(down ? 0 : MOD_KEYUP, VK_TBACK));
        return (flags & SHMBOF_NODEFAULT) != 0;
    }
    // Soft keys are taken on both down and up, but only the down press is posted.
    if (down) PostMessageW(bar->window, kPressKey, key == VK_TSOFT1 ? 0 : 1, 0);
    return true;
}

bool MenuBarTakesStylus(bool down, bool, POINT at) {
    const ScreenConfig& screen = Screen();
    int top = screen.height - screen.menuBarHeight();
    // The input panel is tried first; it lies above the bar, so the two never both claim a point.
    if (InputPanelTakesStylus(down, at)) return true;
    if (at.y < top) return false;
    auto bar = ActiveBar();
    if (!bar) return false;
    if (!down) return true;  // moves and lifts end with the bar
    BarGeometry geometry = Geometry(*bar);
    // The input button toggles the panel.
    if (geometry.hasInputButton && Inside(geometry.inputButton, at)) {
        SipShowIM(InputPanelUp() ? SIPF_OFF : SIPF_ON);
        return true;
    }
    size_t count;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        count = bar->keys.size();
    }
    // A bar with one key gives it the whole left side.
    int index = Inside(geometry.keys[0], at) ? 0 : 1;
    // Any tap outside the left rectangle means the right key, so with a single key such a tap is
    // swallowed without a press.
    if (size_t(index) < count) PostMessageW(bar->window, kPressKey, WPARAM(index), 0);
    return true;
}

void DrawSoftKeyBar(HDC dc) {
    auto bar = ActiveBar();
    if (!bar) return;
    std::vector<SoftKey> keys;
    int pressed;
    COLORREF background;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        // A snapshot is taken under the lock so that drawing runs without it.
        keys = bar->keys;
        pressed = bar->pressed;
        background = bar->background;
    }
    const ScreenConfig& screen = Screen();
    BarGeometry geometry = Geometry(*bar);
    RECT area{0, screen.height - screen.menuBarHeight(), screen.width, screen.height};
    if (background == CLR_DEFAULT) {
        FillRect(dc, &area, GetSysColorBrush(COLOR_MENU));
    } else {
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    }
    // A one-pixel shadow line marks the top edge, and key rectangles start below it.
    RECT line{0, area.top, screen.width, area.top + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    HFONT font = CreateFontW(-screen.Scaled(12), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < keys.size() && i < 2; ++i) {
        RECT r = geometry.keys[i];
        r.top += 1;
        if (int(i) == pressed) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Disabled gray wins over the pressed colour.
        SetTextColor(dc, !keys[i].enabled     ? GetSysColor(COLOR_GRAYTEXT)
                         : int(i) == pressed ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : GetSysColor(COLOR_MENUTEXT));
        DrawTextW(dc, keys[i].text.c_str(), int(keys[i].text.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (geometry.hasInputButton) {
        // A small keyboard: a frame with two rows of keys.
        RECT b = geometry.inputButton;
        // An 18 by 11 frame centred on the button, holding two rows of four 2-unit squares spaced
        // 4 units across and 3 down.
        int w = screen.Scaled(18), h = screen.Scaled(11);
        int x = (b.left + b.right - w) / 2, y = (b.top + b.bottom - h) / 2;
        HBRUSH ink = GetSysColorBrush(COLOR_MENUTEXT);
        RECT edges[4] = {{x, y, x + w, y + 1}, {x, y + h - 1, x + w, y + h}, {x, y, x + 1, y + h}, {x + w - 1, y, x + w, y + h}};
        for (const RECT& edge : edges) FillRect(dc, &edge, ink);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column) {
                RECT cell{x + screen.Scaled(3) + column * screen.Scaled(4), y + screen.Scaled(3) + row * screen.Scaled(3), 0, 0};
                cell.right = cell.left + screen.Scaled(2);
                cell.bottom = cell.top + screen.Scaled(2);
                FillRect(dc, &cell, ink);
            }
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

}  // namespace platform::ui
