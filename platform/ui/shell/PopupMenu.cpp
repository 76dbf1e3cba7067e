// Popup menus on the screen: each open level (the menu and the submenus
// opened from it) is a top-most window that never becomes active; the
// tracking loop takes the stylus (through the capture) and the keys itself
// and dispatches everything else, so the windows below keep painting.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/runtime/Threads.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PopupMenus.h"
#include "platform/ui/Windows.h"
#include "platform/ui/resources/MenuView.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/shell/ShellState.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

// Runs a popup menu and its submenus as a stack of non-activating top-most windows.
// TrackPopupMenuEx builds a Tracker on its stack and publishes it through t_tracker, which
// PaintLevel reaches via LevelOf. It opens the first level, then loops: key-downs go to HandleKey,
// stylus messages go to HandleStylus using the message's screen point, and everything else is
// dispatched. Selection, submenu opening and choosing all act on the deepest level, which holds
// the capture. The loop ends when done is set, the owner or menu disappears, or WM_QUIT arrives;
// the chosen id is then returned or posted as WM_COMMAND.
constexpr LPCWSTR kPopupClass = u"ZavoPopupMenu";

// Items are read once when the level opens, so items and rows stay index-aligned; selected is -1
// when nothing is highlighted.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    std::vector<MenuItemView> items;
    std::vector<RECT> rows;  // client coordinates, one per item
    int selected = -1;
    RECT rect{};  // screen coordinates
};

// Per-call state. levels is a stack whose back is the deepest open submenu, and chosen is the item
// id to report once done is set, or 0.
struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
};

// One tracker per thread, set only while TrackPopupMenuEx runs, which also lets it refuse a nested
// call on the same thread. g_openMenus counts menus open on all threads for AnyPopupMenuOpen.
thread_local Tracker* t_tracker = nullptr;
std::atomic<int> g_openMenus{0};

int ItemHeight() { return Screen().Scaled(20); }
int SeparatorHeight() { return Screen().Scaled(7); }
int MarkColumn() { return Screen().Scaled(18); }
int ArrowColumn() { return Screen().Scaled(16); }

HFONT MenuFont() { return CreateFontW(-Screen().Scaled(12), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma"); }

// Disabled and grayed items can still be highlighted; only Enabled decides whether they can be
// chosen or open a submenu.
bool Selectable(const MenuItemView& item) { return !(item.flags & MF_SEPARATOR); }
bool Enabled(const MenuItemView& item) { return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }

// Returns null outside tracking, or for a window no longer on the stack; PaintLevel then draws
// only the empty frame.
Level* LevelOf(HWND window) {
    if (!t_tracker) return nullptr;
    for (Level& level : t_tracker->levels)
        if (level.window == window) return &level;
    return nullptr;
}

void DrawCheck(HDC dc, const RECT& row, bool radio, COLORREF colour) {
    const ScreenConfig& screen = Screen();
    int cx = row.left + MarkColumn() / 2, cy = (row.top + row.bottom) / 2;
    // The pen is at least one pixel wide, even if Scaled(2) comes out as 0.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, screen.Scaled(2)), colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    if (radio) {
        int r = screen.Scaled(3);
        Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    } else {
        int s = screen.Scaled(4);
        // A tick drawn as two strokes: down-right from the left point, then up to the top right.
        POINT tick[3] = {{cx - s, cy}, {cx - s / 3, cy + s * 2 / 3}, {cx + s, cy - s}};
        Polyline(dc, tick, 3);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawArrow(HDC dc, const RECT& row, COLORREF colour) {
    int s = Screen().Scaled(3);
    int cx = row.right - ArrowColumn() / 2, cy = (row.top + row.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // Fills a right-pointing triangle column by column, each column two pixels shorter than the
    // last. With s = 3 the columns are 7, 5, 3 and 1 pixels tall.
    for (int i = 0; i <= s; ++i) {
        MoveToEx(dc, cx - s / 2 + i, cy - (s - i), nullptr);
        LineTo(dc, cx - s / 2 + i, cy + (s - i) + 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintLevel(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    // A one-pixel frame on all four sides. Layout keeps rows inside it by starting them at 1 and
    // ending them at width - 1.
    RECT edges[4] = {{0, 0, client.right, 1},
                     {0, client.bottom - 1, client.right, client.bottom},
                     {0, 0, 1, client.bottom},
                     {client.right - 1, 0, client.right, client.bottom}};
    for (const RECT& edge : edges) FillRect(dc, &edge, frame);
    if (Level* level = LevelOf(window)) {
        HFONT font = MenuFont();
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < level->items.size(); ++i) {
            const MenuItemView& item = level->items[i];
            RECT row = level->rows[i];
            if (item.flags & MF_SEPARATOR) {
                int y = (row.top + row.bottom) / 2;
                RECT line{row.left + Screen().Scaled(2), y, row.right - Screen().Scaled(2), y + 1};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                continue;
            }
            bool selected = int(i) == level->selected;
            if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            COLORREF colour = !Enabled(item) ? GetSysColor(COLOR_GRAYTEXT)
                              : selected     ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : GetSysColor(COLOR_MENUTEXT);
            SetTextColor(dc, colour);
            // Text sits between the check column and the arrow column and is ellipsized when the
            // level was narrowed to the screen.
            RECT text{row.left + MarkColumn(), row.top, row.right - ArrowColumn(), row.bottom};
            DrawTextW(dc, item.text.c_str(), int(item.text.size()), &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            if (item.flags & MF_CHECKED) DrawCheck(dc, row, (item.flags & MFT_RADIOCHECK) != 0, colour);
            if (item.flags & MF_POPUP) DrawArrow(dc, row, colour);
        }
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintLevel(window);
        return 0;
    }
    // A nonzero return marks the background as erased, since PaintLevel fills the whole client
    // itself.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterPopupClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = PopupProcedure;
        windowClass.lpszClassName = kPopupClass;
        RegisterClassW(&windowClass);
    });
}

// Measures the rows; returns the level's size.
SIZE Layout(Level& level) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MenuFont();
    HGDIOBJ old = SelectObject(dc, font);
    // Width starts at a Scaled(60) minimum and y at 1 for the top frame edge. With Scaled(n) equal
    // to n, an item, a separator and an item give rows 1–21, 21–28 and 28–48, and a height of 49.
    int width = Screen().Scaled(60), y = 1;
    level.rows.clear();
    for (const MenuItemView& item : level.items) {
        int height = (item.flags & MF_SEPARATOR) ? SeparatorHeight() : ItemHeight();
        SIZE text{};
        if (!item.text.empty()) GetTextExtentPoint32W(dc, item.text.c_str(), int(item.text.size()), &text);
        width = std::max<int>(width, text.cx + MarkColumn() + ArrowColumn() + 2);
        level.rows.push_back(RECT{1, y, 0, y + height});
        y += height;
    }
    // Width and height are cut to the screen, so long text gets an ellipsis and rows past the
    // screen height fall outside the window.
    width = std::min(width, Screen().width);
    for (RECT& row : level.rows) row.right = width - 1;
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return SIZE{width, std::min(y + 1, Screen().height)};
}

// Opens `menu` as a new level with its corner placed by the flags; false
// when the menu is gone.
bool OpenLevel(Tracker& tracker, HMENU menu, int index, int x, int y, UINT flags, const RECT* beside) {
    // WM_INITMENUPOPUP goes out before the menu is read, so the owner can update items first.
    // TPM_NONOTIFY suppresses it.
    if (!(tracker.flags & TPM_NONOTIFY) && IsWindow(tracker.owner))
        SendMessageW(tracker.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    Level level;
    level.menu = menu;
    // A menu that can no longer be read fails the open before any window is created.
    if (!ReadMenu(menu, level.items)) return false;
    SIZE size = Layout(level);
    const ScreenConfig& screen = Screen();
    if (beside) {
        // A submenu opens to the right of its item, or to the left when
        // there is no room.
        x = beside->right - 1;
        // x starts one pixel left of the parent's right edge, so the two frames overlap. On a
        // 240-wide screen, a 100-wide submenu beside a row ending at 150 would reach 249, so it
        // opens at left - 100 + 1 instead.
        if (x + size.cx > screen.width) x = std::max(0, int(beside->left) - int(size.cx) + 1);
        // One pixel above the row, so the submenu's first row, which starts at y = 1, lines up
        // with its item.
        y = beside->top - 1;
    } else {
        if (flags & TPM_RIGHTALIGN)
            x -= size.cx;
        else if (flags & TPM_CENTERALIGN)
            x -= size.cx / 2;
        if (flags & TPM_BOTTOMALIGN)
            y -= size.cy;
        else if (flags & TPM_VCENTERALIGN)
            y -= size.cy / 2;
    }
    // Clamps the level onto the screen; a level wider or taller than the screen is pinned at 0.
    x = std::clamp<int>(x, 0, std::max<int>(0, screen.width - size.cx));
    y = std::clamp<int>(y, 0, std::max<int>(0, screen.height - size.cy));
    level.rect = RECT{x, y, x + size.cx, y + size.cy};
    // kExNoActivate and SW_SHOWNA keep the owner active. The capture taken next makes this newest
    // level receive the stylus.
    level.window = CreateWindowExW(WS_EX_TOPMOST | kExNoActivate, kPopupClass, nullptr, WS_POPUP, x, y, size.cx,
                                   size.cy, IsWindow(tracker.owner) ? tracker.owner : nullptr, nullptr, nullptr, nullptr);
    if (!level.window) return false;
    tracker.levels.push_back(std::move(level));
    ShowWindow(tracker.levels.back().window, SW_SHOWNA);
    SetCapture(tracker.levels.back().window);
    return true;
}

// Pops levels down to keep, destroying each window after it has left the stack, so keep = 0 closes
// everything. The capture then moves to the new deepest level.
void CloseLevelsAbove(Tracker& tracker, size_t keep) {
    while (tracker.levels.size() > keep) {
        HWND window = tracker.levels.back().window;
        tracker.levels.pop_back();
        if (IsWindow(window)) DestroyWindow(window);
    }
    if (!tracker.levels.empty()) SetCapture(tracker.levels.back().window);
}

void Select(Level& level, int index) {
    if (level.selected == index) return;
    level.selected = index;
    InvalidateRect(level.window, nullptr, FALSE);
}

// Opens the submenu of the deepest level's selected item.
void OpenSelectedSubmenu(Tracker& tracker, bool selectFirst) {
    Level& level = tracker.levels.back();
    // Does nothing without a selection, or when the selected item is not an enabled submenu.
    if (level.selected < 0) return;
    const MenuItemView item = level.items[size_t(level.selected)];
    if (!(item.flags & MF_POPUP) || !Enabled(item)) return;
    RECT row = level.rows[size_t(level.selected)];
    // The item's row in screen coordinates, spanning the level's full width, which OpenLevel uses
    // to place the submenu beside it.
    RECT beside{level.rect.left, level.rect.top + row.top, level.rect.right, level.rect.top + row.bottom};
    if (!OpenLevel(tracker, item.popup, level.selected, 0, 0, 0, &beside)) return;
    // Keyboard opens select the first non-separator item; stylus opens leave the submenu with no
    // selection.
    if (selectFirst) {
        Level& opened = tracker.levels.back();
        for (size_t i = 0; i < opened.items.size(); ++i)
            if (Selectable(opened.items[i])) {
                Select(opened, int(i));
                break;
            }
    }
}

void Choose(Tracker& tracker, const MenuItemView& item) {
    // Disabled items and submenu items never end tracking.
    if (!Enabled(item) || (item.flags & MF_POPUP)) return;
    tracker.chosen = item.id;
    tracker.done = true;
}

void MoveSelection(Level& level, int step) {
    int count = int(level.items.size());
    if (count == 0) return;
    int at = level.selected;
    for (int tries = 0; tries < count; ++tries) {
        // From no selection, down starts at 0 and up at the last item; otherwise the index wraps,
        // so 4 items at index 3 with step 1 gives 0. Separators are skipped, and the tries bound
        // stops the search when every item is a separator.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (Selectable(level.items[size_t(at)])) {
            Select(level, at);
            return;
        }
    }
}

void HandleKey(Tracker& tracker, UINT key) {
    Level& level = tracker.levels.back();
    switch (key) {
    case VK_UP: MoveSelection(level, -1); break;
    case VK_DOWN: MoveSelection(level, 1); break;
    case VK_RIGHT: OpenSelectedSubmenu(tracker, true); break;
    case VK_LEFT:
        // Left closes only a submenu; on the first level it does nothing.
        if (tracker.levels.size() > 1) CloseLevelsAbove(tracker, tracker.levels.size() - 1);
        break;
    case VK_RETURN:
        if (level.selected >= 0) {
            const MenuItemView item = level.items[size_t(level.selected)];
            if (item.flags & MF_POPUP)
                OpenSelectedSubmenu(tracker, true);
            else
                Choose(tracker, item);
        }
        break;
    case VK_ESCAPE:
        // Escape backs out one level, and ends tracking with nothing chosen only from the first
        // level.
        if (tracker.levels.size() > 1)
            CloseLevelsAbove(tracker, tracker.levels.size() - 1);
        else
            tracker.done = true;
        break;
    case VK_F1:
    case VK_F2: tracker.done = true; break;  // a soft key closes the menu
    default: break;
    }
}

// The level and row under a screen point, deepest level first.
bool HitItem(Tracker& tracker, POINT at, size_t& levelIndex, int& row) {
    // Searched deepest first because a submenu can overlap its parent. row stays -1 for a point on
    // the frame, outside every row.
    for (size_t i = tracker.levels.size(); i-- > 0;) {
        const Level& level = tracker.levels[i];
        if (at.x < level.rect.left || at.x >= level.rect.right || at.y < level.rect.top || at.y >= level.rect.bottom)
            continue;
        levelIndex = i;
        row = -1;
        POINT local{at.x - level.rect.left, at.y - level.rect.top};
        for (size_t r = 0; r < level.rows.size(); ++r)
            if (local.y >= level.rows[r].top && local.y < level.rows[r].bottom) row = int(r);
        return true;
    }
    return false;
}

void HandleStylus(Tracker& tracker, const MSG& message) {
    size_t levelIndex = 0;
    int row = -1;
    bool inside = HitItem(tracker, message.pt, levelIndex, row);
    // A press outside any level dismisses the menu. A press inside closes levels deeper than the
    // one hit, then either selects the row and opens its submenu, or clears the selection on a
    // separator or the frame.
    if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK) {
        if (!inside) {
            tracker.done = true;  // a tap outside dismisses every level
            return;
        }
        CloseLevelsAbove(tracker, levelIndex + 1);
        Level& level = tracker.levels.back();
        if (row >= 0 && Selectable(level.items[size_t(row)])) {
            Select(level, row);
            OpenSelectedSubmenu(tracker, false);
        } else {
            Select(level, -1);
        }
        return;
    }
    if (!inside || row < 0) return;
    Level& level = tracker.levels[levelIndex];
    const MenuItemView item = level.items[size_t(row)];
    // Moves and releases act only on the deepest level. Hovering selects, and a release chooses
    // only the row already selected there. So after a press opens a submenu, releasing over the
    // parent item does nothing, because the submenu is now the deepest level.
    if (message.message == WM_MOUSEMOVE && levelIndex + 1 == tracker.levels.size() && Selectable(item))
        Select(level, row);
    if (message.message == WM_LBUTTONUP && levelIndex + 1 == tracker.levels.size() && level.selected == row)
        Choose(tracker, item);
}

// Message ranges: WM_KEYDOWN through WM_CHAR, and WM_MOUSEMOVE through WM_LBUTTONDBLCLK. Key
// messages other than key-downs are swallowed by the loop, so they never reach the owner.
bool IsKey(UINT message) { return message >= WM_KEYDOWN && message <= WM_CHAR; }
bool IsStylus(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_LBUTTONDBLCLK; }

}  // namespace

namespace platform::ui {

bool PopupMenuTracking() { return t_tracker != nullptr; }
bool AnyPopupMenuOpen() { return g_openMenus.load() > 0; }

}  // namespace platform::ui

// With TPM_RETURNCMD, returns the chosen id. Otherwise it posts WM_COMMAND and returns TRUE. 0 or
// FALSE means nothing was chosen or the call failed.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
    std::vector<MenuItemView> probe;
    // Fails with a last error when the menu cannot be read, the owner is gone, or this thread is
    // already tracking a menu.
    if (!ReadMenu(menu, probe) || !IsWindow(owner) || t_tracker) {
        SetLastError(!IsWindow(owner) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RegisterPopupClass();
    Tracker tracker;
    tracker.owner = owner;
    tracker.flags = flags;
    t_tracker = &tracker;
    ++g_openMenus;
    HWND previousCapture = GetCapture();
    // If the first level cannot open, done is already set, so the loop is skipped and nothing is
    // chosen.
    if (!OpenLevel(tracker, menu, 0, x, y, flags, nullptr)) tracker.done = true;
    ScreenChanged();

    // Headless runs with nobody to answer give up after a minute, as a
    // message box does, instead of hanging the test.
    auto idleSince = std::chrono::steady_clock::now();
    bool cancelled = false;
    while (!tracker.done) {
        std::vector<MenuItemView> check;
        // Checked on every pass, so a destroyed owner or menu cancels tracking instead of leaving
        // levels over stale items.
        if (!IsWindow(owner) || !ReadMenu(menu, check)) {
            cancelled = true;
            break;
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            idleSince = std::chrono::steady_clock::now();
            if (message.message == WM_QUIT) {
                // WM_QUIT is posted again so the caller's own loop still sees it after the menu
                // closes.
                PostQuitMessage(int(message.wParam));
                cancelled = true;
                break;
            }
            if (message.message == WM_KEYDOWN) {
                HandleKey(tracker, UINT(message.wParam));
                continue;
            }
            if (IsKey(message.message)) continue;
            if (IsStylus(message.message)) {
                HandleStylus(tracker, message);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        // The idle hook gets the deepest level's window, or the owner when no level is open.
        RunModalIdleHook(tracker.levels.empty() ? owner : tracker.levels.back().window);
        if (tracker.done) break;
        if (RealTime()) {
            WaitMessage();
        } else {
            // When not real-time, the loop waits in 50 ms steps and cancels after 60 seconds
            // without any message.
            WaitForQueue(50);
            if (std::chrono::steady_clock::now() - idleSince > std::chrono::seconds(60)) cancelled = true, tracker.done = true;
        }
    }
    UINT chosen = cancelled ? 0 : tracker.chosen;
    // Closes every level, then restores the capture held before tracking if that window still
    // exists, and clears the tracker before returning.
    CloseLevelsAbove(tracker, 0);
    SetCapture(previousCapture && IsWindow(previousCapture) ? previousCapture : nullptr);
    t_tracker = nullptr;
    --g_openMenus;
    ScreenChanged();
    if (flags & TPM_RETURNCMD) return BOOL(chosen);
    if (chosen && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen ? TRUE : FALSE;
}

// Forwards to TrackPopupMenuEx; the int and rectangle parameters are ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
