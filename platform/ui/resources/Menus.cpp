// Menus: trees of items with commands, popups, checks and states.
#include <algorithm>

#include "platform/runtime/CodePage.h"
#include "platform/ui/Resources.h"
#include "platform/ui/gdi/GdiObjects.h"
#include "platform/ui/resources/MenuView.h"

using namespace platform::ui;

namespace platform::ui {

// Keeps menus as handles in the GDI object table, each holding a flat vector of items whose popup
// items point to further menu handles, and implements the Win32 menu calls over them. Item is the
// shared lookup: by position it indexes one level, and by command it searches depth-first through
// popups and reports through holder which menu directly owns the match, so callers can erase from
// the right vector. DestroyMenu, DeleteMenu and ModifyMenuW destroy the popups they drop, while
// RemoveMenu and SetMenuItemInfoW only detach them. ReadMenu hands the shell a copy of one level
// without the item data.
struct MenuItem {
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MFT_RADIOCHECK
    UINT id = 0;
    std::u16string text;
    HMENU popup = nullptr;
    // Application value set through SetMenuItemInfoW and read back by GetMenuItemInfoW;
    // ModifyMenuW keeps it across a rewrite, and ReadMenu does not copy it.
    ULONG_PTR data = 0;
};

// Menus share the GDI handle table so that a stale HMENU is refused.
struct MenuObject : GdiObject {
    // Items in display order; a popup item's handle refers to a separate registered menu, not a
    // nested vector.
    std::vector<MenuItem> items;
};

}  // namespace platform::ui

namespace {

// Every call resolves its handle here, so a handle that is not a registered menu makes the call
// fail.
std::shared_ptr<MenuObject> Find(HMENU menu) { return LookupGdi<MenuObject>(menu); }

// The item named by position or by command (searched through popups).
MenuItem* Item(HMENU menu, UINT item, UINT flags, std::shared_ptr<MenuObject>* holder = nullptr) {
    auto object = Find(menu);
    if (!object) return nullptr;
    // By position only this level is looked at: index 3 in a menu of three items fails.
    if (flags & MF_BYPOSITION) {
        if (item >= object->items.size()) return nullptr;
        if (holder) *holder = object;
        return &object->items[item];
    }
    // By command, popup items are never matched themselves; the search descends into each popup in
    // turn, so the first match in depth-first order wins and holder ends up naming the menu that
    // directly contains it.
    for (MenuItem& entry : object->items) {
        if (!(entry.flags & MF_POPUP) && entry.id == item) {
            if (holder) *holder = object;
            return &entry;
        }
        if (entry.flags & MF_POPUP)
            if (MenuItem* inner = Item(entry.popup, item, flags, holder)) return inner;
    }
    return nullptr;
}

HMENU NewMenu() { return static_cast<HMENU>(RegisterGdiObject(std::make_shared<MenuObject>())); }

// Keeps only the flags this file tracks, so selectors such as MF_BYPOSITION are dropped. The item
// argument is a menu handle for a popup and a command otherwise, and a separator keeps no text
// even when given one.
MenuItem MakeItem(UINT flags, UINT_PTR item, LPCWSTR text) {
    MenuItem entry;
    entry.flags = flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED | MFT_RADIOCHECK);
    if (flags & MF_POPUP)
        entry.popup = reinterpret_cast<HMENU>(item);
    else
        entry.id = UINT(item);
    if (text && !(flags & MF_SEPARATOR)) entry.text = text;
    return entry;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

// Popups are destroyed depth-first before this menu's own handle is released, so a whole tree goes
// with its root.
BOOL DestroyMenu(HMENU menu) {
    auto object = Find(menu);
    if (!object) return FALSE;
    for (MenuItem& entry : object->items)
        if (entry.flags & MF_POPUP) DestroyMenu(entry.popup);
    return UnregisterGdiObject(menu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
    auto object = Find(menu);
    // A popup item must name a live menu, otherwise nothing is appended.
    if (!object || ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(item)))) return FALSE;
    object->items.push_back(MakeItem(flags, item, text));
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    auto object = Find(menu);
    if (!object || ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(item)))) return FALSE;
    // The end is the default, used when no item has the given command.
    size_t at = object->items.size();
    if (flags & MF_BYPOSITION) {
        at = std::min<size_t>(position, object->items.size());
    } else {
        // Only this level is searched, the last item with that command wins, and the new item goes
        // before it. By position the index is clamped: position 10 in a three-item menu inserts at
        // index 3, the end.
        for (size_t i = 0; i < object->items.size(); ++i)
            if (!(object->items[i].flags & MF_POPUP) && object->items[i].id == position) at = i;
    }
    object->items.insert(object->items.begin() + ptrdiff_t(at), MakeItem(flags & ~MF_BYPOSITION, item, text));
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    std::shared_ptr<MenuObject> holder;
    // The item is taken out of whichever menu holds it, even a nested popup found by command; a
    // popup it pointed to stays alive and is the caller's to destroy.
    MenuItem* entry = Item(menu, position, flags, &holder);
    if (!entry) return FALSE;
    // The index comes from the pointer's offset in holder's vector, which is why Item must report
    // the owning menu.
    holder->items.erase(holder->items.begin() + (entry - holder->items.data()));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    std::shared_ptr<MenuObject> holder;
    MenuItem* entry = Item(menu, position, flags, &holder);
    if (!entry) return FALSE;
    // Unlike RemoveMenu, the popup tree under the item is destroyed first.
    if (entry->flags & MF_POPUP) DestroyMenu(entry->popup);
    holder->items.erase(holder->items.begin() + (entry - holder->items.data()));
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    auto object = Find(menu);
    // A handle that is not a live menu gives -1.
    return object ? int(object->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuItem* entry = Item(menu, UINT(position), MF_BYPOSITION);
    // A popup item has no command, so it gives the same 0xFFFFFFFF as a missing item.
    return entry && !(entry->flags & MF_POPUP) ? entry->id : 0xFFFFFFFFu;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuItem* entry = Item(menu, UINT(position), MF_BYPOSITION);
    return entry && (entry->flags & MF_POPUP) ? entry->popup : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    // The check argument carries both the lookup selector (MF_BYPOSITION or not) and the new
    // MF_CHECKED bit. The result is the old MF_CHECKED bit, 0 when it was clear, or 0xFFFFFFFF
    // when no item matched.
    MenuItem* entry = Item(menu, item, check);
    if (!entry) return 0xFFFFFFFFu;
    DWORD previous = entry->flags & MF_CHECKED;
    entry->flags = (entry->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    // As in CheckMenuItem, enable carries the selector and the new gray and disabled bits; the old
    // bits come back, or -1 when no item matched.
    MenuItem* entry = Item(menu, item, enable);
    if (!entry) return -1;
    BOOL previous = BOOL(entry->flags & (MF_GRAYED | MF_DISABLED));
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* entry = Item(menu, item, flags);
    if (!entry) return 0xFFFFFFFFu;
    UINT state = entry->flags & ~MF_POPUP;
    // For a popup the item count goes above the low byte: a popup of three items yields MF_POPUP |
    // 0x300 together with its state bits.
    if (entry->flags & MF_POPUP) state |= MF_POPUP | (UINT(GetMenuItemCount(entry->popup)) << 8);
    return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags) {
    MenuItem* entry = Item(menu, item, flags);
    if (!entry) return 0;
    // With no buffer or no room only the length is reported, so a caller can size a buffer first.
    if (!text || size <= 0) return int(entry->text.size());
    // Otherwise the text is cut to leave room for the terminator: "Open" into a size of 3 copies
    // "Op" and returns 2.
    int length = std::min<int>(int(entry->text.size()), size - 1);
    entry->text.copy(text, size_t(length));
    text[length] = 0;
    return length;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
    MenuItem* entry = Item(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!entry || !info) return FALSE;
    // Only the fields named in fMask are written.
    if (info->fMask & MIIM_STATE) info->fState = entry->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (info->fMask & MIIM_ID) info->wID = entry->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = (entry->flags & MF_POPUP) ? entry->popup : nullptr;
    if (info->fMask & MIIM_DATA) info->dwItemData = entry->data;
    // The type reads back as a separator or a plain string, plus the radio-check mark.
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = ((entry->flags & MF_SEPARATOR) ? MF_SEPARATOR : MFT_STRING) | (entry->flags & MFT_RADIOCHECK);
    if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
        if (info->dwTypeData && info->cch > 0) {
            size_t length = std::min<size_t>(entry->text.size(), info->cch - 1);
            entry->text.copy(info->dwTypeData, length);
            info->dwTypeData[length] = 0;
        }
        // cch is always set to the full text length, not to what was copied, so a short buffer can
        // be detected.
        info->cch = UINT(entry->text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    MenuItem* entry = Item(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!entry || !info) return FALSE;
    // Fields are applied in order, so if the new submenu below is refused, the state, id, data,
    // type and text changes already made stay in place.
    if (info->fMask & MIIM_STATE)
        entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                       (info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
    if (info->fMask & MIIM_ID) entry->id = info->wID;
    if (info->fMask & MIIM_DATA) entry->data = info->dwItemData;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        entry->flags = (entry->flags & ~(MF_SEPARATOR | MFT_RADIOCHECK)) | (info->fType & (MF_SEPARATOR | MFT_RADIOCHECK));
    if ((info->fMask & (MIIM_TYPE | MIIM_STRING)) && info->dwTypeData) entry->text = info->dwTypeData;
    // A submenu turns the item into a popup and null turns it back; the previous popup is not
    // destroyed here, unlike in ModifyMenuW.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != entry->popup) {
        if (info->hSubMenu && !Find(info->hSubMenu)) return FALSE;
        entry->popup = info->hSubMenu;
        entry->flags = info->hSubMenu ? (entry->flags | MF_POPUP) : (entry->flags & ~MF_POPUP);
    }
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    MenuItem* entry = Item(menu, position, flags);
    if (!entry || ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(item)))) return FALSE;
    HMENU oldPopup = (entry->flags & MF_POPUP) ? entry->popup : nullptr;
    ULONG_PTR data = entry->data;
    *entry = MakeItem(flags & ~MF_BYPOSITION, item, text);
    entry->data = data;
    // The popup an item held goes with it, as when the item is deleted.
    if (oldPopup && oldPopup != entry->popup) DestroyMenu(oldPopup);
    return TRUE;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    auto object = Find(menu);
    if (!object) return FALSE;
    // Membership and the chosen item are judged by position or by command depending on flags, and
    // only on this level.
    auto keyOf = [&](size_t i) { return (flags & MF_BYPOSITION) ? UINT(i) : object->items[i].id; };
    auto inGroup = [&](size_t i) {
        UINT key = keyOf(i);
        // Popups and separators never join a group, and both bounds are inclusive.
        return !(object->items[i].flags & (MF_POPUP | MF_SEPARATOR)) && key >= first && key <= last;
    };
    // A choice outside the group changes nothing.
    bool found = false;
    for (size_t i = 0; i < object->items.size(); ++i) found |= inGroup(i) && keyOf(i) == check;
    if (!found) return FALSE;
    // By command with ids 10, 11 and 12, first 10, last 12 and check 11: item 11 gains MF_CHECKED
    // and the radio mark, while 10 and 12 lose MF_CHECKED. Every item sharing the chosen id is
    // checked.
    for (size_t i = 0; i < object->items.size(); ++i) {
        if (!inGroup(i)) continue;
        MenuItem& entry = object->items[i];
        if (keyOf(i) == check)
            entry.flags |= MF_CHECKED | MFT_RADIOCHECK;
        else
            entry.flags &= ~MF_CHECKED;
    }
    return TRUE;
}

namespace platform::ui {

bool ReadMenu(HMENU menu, std::vector<MenuItemView>& items) {
    auto object = Find(menu);
    if (!object) return false;
    // items is cleared only after the menu is found, so on failure it is left as it was.
    items.clear();
    for (const MenuItem& entry : object->items)
        items.push_back(MenuItemView{entry.flags, entry.id, entry.text, (entry.flags & MF_POPUP) ? entry.popup : nullptr});
    return true;
}

}  // namespace platform::ui
