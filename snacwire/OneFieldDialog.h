// A small dialog of one text field under a label, with OK and Back soft
// keys: OK refuses an empty (or all-blank) field with a box and keeps the
// dialog open. The add-group and privacy-list-add dialogs are made of it.
#pragma once

#include "core/CString.h"
#include "platform/WindowSystem.h"

class COneFieldDlg {
public:
    // Resource and language-string numbers of one such dialog.
    struct Layout {
        int dialog;        // the dialog resource
        int title;         // language string: the title
        int labelControl;  // the label's control
        int label;         // language string: the label
        int field;         // the edit control
        int emptyText;     // language strings of the box refusing an empty field
        int emptyCaption;
    };
    static constexpr int kMostCharacters = 255;

    explicit COneFieldDlg(const Layout& layout) : m_layout(layout) {}

    // 1 when accepted (`text` holds it), 2 on back, -1 when it cannot open.
    int Show(HWND owner);

    CString text;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    bool Accept(HWND dialog);

    Layout m_layout;
    HWND m_bar = nullptr;
};
