// The question put to the user when someone asks for permission to add
// them: who asks, and whether to add the asker to the list as well.
#pragma once

#include "core/CString.h"
#include "platform/WindowSystem.h"

class CAuthorizationRequestDlg {
public:
    // 1 when the user grants (addToList then holds the check box), 2 on
    // back, -1 when the dialog cannot open.
    int Show(HWND owner);

    CString id;
    CString reason;  // kept for the caller; the asker's text is not shown
    int addToList = 0;     // the check box: preset and result
    bool canAdd = true;    // false: the asker is on the list already

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_bar = nullptr;
};
