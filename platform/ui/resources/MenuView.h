// Inside the platform layer: a copy of a menu's items, for the code that
// draws and tracks popups without reaching into the menu objects.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/PopupMenus.h"

namespace platform::ui {

struct MenuItemView {
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MFT_RADIOCHECK
    UINT id = 0;
    std::u16string text;
    HMENU popup = nullptr;
};

// False when `menu` is not a live menu.
bool ReadMenu(HMENU menu, std::vector<MenuItemView>& items);

}  // namespace platform::ui
