// The add-contact dialog: the group (spun through the list's groups), the
// ICQ number and the nick. In rename mode only the nick can change.
#pragma once

#include <vector>

#include "core/CString.h"
#include "platform/WindowSystem.h"

class CAddContactDlg {
public:
    // The longest number and nick taken.
    static constexpr int kMostCharacters = 255;

    // Runs the dialog modally over `owner`: 1 when the user accepted (the
    // members then hold what was chosen), 2 on back, -1 when it cannot open.
    int Show(HWND owner);

    // In: the groups in list order and the presets; out: the choice.
    std::vector<CString> groups;
    CString group;  // preset (else the first group) / chosen
    CString id;
    CString nick;
    bool renaming = false;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Init(HWND dialog);
    // Takes the entries; false (the dialog stays) when the number is missing.
    bool Accept(HWND dialog);

    HWND m_bar = nullptr;
};
