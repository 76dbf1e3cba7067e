// The search's result page: one row per person found so far, redrawn as
// results arrive; its menu opens a person's details or adds the person to
// the contact list.
#pragma once

#include <vector>

#include "platform/Win32.h"
#include "snacwire/Family15Search.h"

class CSnacwire;

class CSearchResultPage {
public:
    explicit CSearchResultPage(CSnacwire* engine) : m_engine(engine) {}

    // Runs the page modally over `parent` until the user goes back.
    void Run(HWND parent);

    // The texts of one row, column by column.
    static std::vector<CString> RowTexts(const CUserInfo& person);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Init(HWND dialog);
    void Reload();
    // The person of the selected row; false when none is selected.
    bool Selected(CUserInfo& person) const;
    void ShowDetails();
    void AddSelected();
    void Close();

    CSnacwire* m_engine;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
    std::vector<CUserInfo> m_rows;  // the copy the rows show
};
