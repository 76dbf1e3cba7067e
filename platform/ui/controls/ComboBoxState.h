// Inside the platform layer: the combo box's private state, shared by its
// window procedure (ComboBox.cpp) and its dropped list (ComboDropList.cpp).
#pragma once

#include "platform/ui/controls/ItemList.h"

namespace platform::ui::controls {

struct ComboBoxState {
    StateLife life;
    HWND window = nullptr;
    ItemList items;
    int selection = -1;
    HWND dropList = nullptr;   // the pop-up list while it is dropped
    int highlighted = -1;      // the entry marked in the dropped list
    int listTop = 0;           // first entry shown in the dropped list
    int itemHeight = 0;        // 0: from the font
    int dropHeight = 0;        // the height asked at creation: the most the list takes
    bool hasFocus = false;
};

int ComboItemHeight(ComboBoxState& state);
// Drops the list (CBN_DROPDOWN) / closes it, choosing the highlighted
// entry (CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE when it changed) or not
// (CBN_SELENDCANCEL, CBN_CLOSEUP).
void DropDown(ComboBoxState& state);
void CloseUp(ComboBoxState& state, bool choose);

// The pop-up list window (ComboDropList.cpp).
HWND CreateDropList(ComboBoxState& state, const RECT& screenRect);
int DropListRows(ComboBoxState& state);  // entries that fit the dropped list
void RegisterComboDropList();

}  // namespace platform::ui::controls
