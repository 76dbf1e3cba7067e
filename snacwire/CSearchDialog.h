// The directory search menu: by number, by email, and the white-pages
// form. Each kind opens its page; a search started there shows the result
// page, and going back from it returns to the page for another search.
#pragma once

#include "controls/CListMenu.h"
#include "platform/Win32.h"
#include "snacwire/Family15Search.h"

class CSnacwire;

class CSearchDialog : public CListMenu {
public:
    explicit CSearchDialog(CSnacwire* engine);

    // Opens the page of the entry `command` (10001 number, 10002 email,
    // 10003 white pages) over `parent`; returns when the user backs out.
    void OpenEntry(int command, HWND parent);

    // Age ranges of the white-pages form: the list's texts and their
    // minimum and maximum (the open range ends at kOpenAgeLimit).
    struct AgeRange {
        const char16_t* text;
        BYTE minimum;
        BYTE maximum;
    };
    static const AgeRange kAgeRanges[7];

protected:
    void OnSelect(CListMenuItem* item) override;

private:
    static INT_PTR CALLBACK TypedSearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK WhitePagesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void RunTypedSearch(int dialog, HWND parent);
    // Starts the typed search; true when it runs.
    bool StartTypedSearch(HWND dialog);
    void InitWhitePages(HWND dialog);
    CICQFindInfo ReadWhitePages(HWND dialog) const;
    void ShowResults(HWND parent);

    CSnacwire* m_engine;
    int m_typedDialog = 0;
};
