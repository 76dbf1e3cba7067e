// The small dialog of a privacy list page that takes one identifier.
#pragma once

#include "core/CString.h"
#include "platform/WindowSystem.h"

class CPrivacyAddDlg {
public:
    // Numbers have at most 10 digits; screen names may be longer, so the
    // field takes what the add-contact dialog takes.
    static constexpr int kMostCharacters = 255;

    // 1 when accepted (`id` holds the text), 2 on back, -1 when it cannot open.
    int Show(HWND owner);

    CString id;
};
