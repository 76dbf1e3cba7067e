/*
 * Builds Win32 menus from a protocol's menu records and keeps each string item's handler pointer
 * in that item's own data, so HandlerOf can map a chosen command back to its handler without a
 * side table. EmptyMenu clears a menu before it is built again.
 */
#include "app/MenuBuilder.h"

namespace zavo {

namespace {

ULONG_PTR AsData(MenuHandler handler) { return reinterpret_cast<ULONG_PTR>(handler); }

void StoreHandler(HMENU menu, UINT command, MenuHandler handler) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_DATA;
    item.dwItemData = AsData(handler);
    // FALSE finds the item by command number, so the number must be unique in the menu for the
    // right item to get the handler.
    SetMenuItemInfoW(menu, command, FALSE, &item);
}

}  // namespace

void AppendMenuInfo(HMENU menu, const CMenuInfo& info, UINT& next, UINT end) {
    for (const CMenuItemInfo& entry : info.items) {
        if (entry.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (entry.submenu) {
            HMENU popup = CreatePopupMenu();
            // The popup is filled before it is attached, and `next` is shared by reference: with
            // next at 10000, two popup items take 10000 and 10001, and the item after the popup
            // takes 10002.
            AppendMenuInfo(popup, *entry.submenu, next, end);
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), entry.text);
            continue;
        }
        // Once the range is used up, later string items are dropped, but separators and popups are
        // still added.
        if (next >= end) continue;
        UINT command = next++;
        AppendMenuW(menu, MF_STRING | (entry.checked ? MF_CHECKED : 0), command, entry.text);
        StoreHandler(menu, command, entry.handler);
    }
}

void AppendEntryMenu(HMENU menu, const CMenuInfo& info) {
    UINT next = kEntryMenuBase;
    for (const CMenuItemInfo& entry : info.items) {
        if (entry.handler) {
            if (next >= kEntryMenuBase + kEntryMenuRangeSize) continue;
            UINT command = next++;
            AppendMenuW(menu, MF_STRING | (entry.checked ? MF_CHECKED : 0), command, entry.text);
            StoreHandler(menu, command, entry.handler);
        } else {
            AppendMenuW(menu, MF_STRING | (entry.checked ? MF_CHECKED : 0), entry.command, entry.text);
        }
    }
}

MenuHandler HandlerOf(HMENU menu, UINT command) {
    if (!menu) return nullptr;
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_DATA;
    if (!GetMenuItemInfoW(menu, command, FALSE, &item)) return nullptr;
    return reinterpret_cast<MenuHandler>(item.dwItemData);
}

void EmptyMenu(HMENU menu) {
    while (GetMenuItemCount(menu) > 0)
        if (!DeleteMenu(menu, 0, MF_BYPOSITION)) break;
}

}  // namespace zavo
