// One privacy list on a page of its own: each entry's identifier and, when
// it is a contact, its name; soft keys to add and delete entries. The page
// shows a copy of the list, refilled whenever the engine says it changed.
#pragma once

#include <vector>

#include "core/CString.h"
#include "platform/WindowSystem.h"

class CSnacwire;

class CPrivacyListPage {
public:
    enum class List { Visible = 1, Invisible = 2, Ignore = 3 };

    CPrivacyListPage(CSnacwire* engine, List list) : m_engine(engine), m_list(list) {}
    // Runs the page modally over `owner` until the done button or the back
    // key closes it; -1 when it cannot open.
    int Show(HWND owner);

    struct Row {
        CString id;
        CString name;  // empty when the entry is no contact
    };
    // The rows as the page shows them now (the list's records in order).
    std::vector<Row> Rows() const;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Init(HWND dialog);
    void Fill(HWND dialog);
    void Layout(HWND dialog);
    void Add(HWND dialog);
    void Delete(HWND dialog);

    CSnacwire* m_engine;
    List m_list;
    HWND m_bar = nullptr;
};
