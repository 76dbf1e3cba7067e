// One page of a person's details (summary, general, home, work, personal,
// interests, background, notes, technical), run as a full-screen modal
// dialog over a copy of the details. Read-only pages show coded fields as
// the texts of the code lists; editing pages offer drop-down lists filled
// from them and a date picker for the birthday, and hand back the edited
// copy when the user presses OK.
#pragma once

#include <functional>
#include <vector>

#include "platform/Win32.h"
#include "snacwire/CDataList.h"
#include "snacwire/CFullUserInfo.h"
#include "snacwire/ICQContactList.h"

class CDetailsPage {
public:
    // `dialog` is one of the page dialogs; `item` a copy of the person's
    // item (the technical page reads its presence), `info` the details.
    CDetailsPage(int dialog, const CICQCLItem& item, const CFullUserInfo& info, bool editing);

    // Runs the page modally over `parent`; true when the user saved (only
    // possible while editing).
    bool Run(HWND parent);
    const CFullUserInfo& Edited() const { return m_info; }

    // The dialog of a details entry's command (10001..10009), 0 for none.
    static int DialogOfCommand(int command);

private:
    enum class Kind { Text, ReadOnlyText, Number, Code, Check, Birthday, Emails };
    struct Field {
        Field(int control, Kind kind, DataListKind list = DataListKind::Countries)
            : control(control), kind(kind), list(list) {}
        int control;
        Kind kind;
        DataListKind list;
        std::function<CString(const CFullUserInfo&)> text;
        std::function<void(CFullUserInfo&, const CString&)> setText;
        std::function<long(const CFullUserInfo&)> value;
        std::function<void(CFullUserInfo&, long)> setValue;
    };
    struct Child {
        HWND window;
        int tab;
    };

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Init(HWND dialog);
    void InitSummary();
    void InitTechnical();
    void InitFields();
    void InitTabs();
    void ShowTab(int tab);
    void Collect();
    // The page's fields and tab names.
    void DescribeFields();
    void TextField(int control, CString CFullUserInfo::*member);
    void CodeField(int control, DataListKind list, std::function<long(const CFullUserInfo&)> value,
                   std::function<void(CFullUserInfo&, long)> setValue);
    HWND ReplaceWith(HWND original, const char16_t* windowClass, DWORD style, const CString& text);

    int m_dialog;
    CICQCLItem m_item;
    CFullUserInfo m_info;
    bool m_editing;
    HWND m_window = nullptr;
    std::vector<Field> m_fields;
    std::vector<int> m_tabNames;
    std::vector<Child> m_children;
};
