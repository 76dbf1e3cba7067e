// The add-group dialog, also used to rename a group: one name, nothing
// preset.
#pragma once

#include "core/CString.h"
#include "platform/WindowSystem.h"

class CAddGroupDlg {
public:
    static constexpr int kMostCharacters = 255;

    // 1 when accepted (`name` holds it), 2 on back, -1 when it cannot open.
    int Show(HWND owner);

    CString name;
};
