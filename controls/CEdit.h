// A self-drawn editor of rich text: the items themselves (characters and
// animated pictures) are edited, with a caret between them. It answers the
// edit-control messages for its text and selection.
//
// A text limit (EM_LIMITTEXT, counted in characters of the text the editor
// gives back) is never enforced silently: a character or picture that
// would pass it is refused and the parent gets EN_MAXTEXT, as a standard
// edit control does.
#pragma once

#include "controls/CItems.h"
#include "controls/CListView.h"
#include "core/CString.h"
#include "platform/Win32.h"

class CEdit {
public:
    CEdit();
    virtual ~CEdit();
    CEdit(const CEdit&) = delete;
    CEdit& operator=(const CEdit&) = delete;

    int Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id);
    void SetFont(CString face, int height);
    CString GetText();
    void ResetText();
    // Inserts a picture loaded from `path`, standing for `text`, at the
    // caret and starts its animation; the caret moves after it. A file that
    // does not load inserts the code as characters instead.
    void InsertGIF(CString path, CString text);
    void SetData(const CItems& items, int caret);
    CItems GetData();
    // The caret as an index into the items.
    int GetCurrentPos() { return m_caret; }
    void SetCurrentPos(int pos);
    // Scrolls so that the caret's row is in view.
    void ShowCaretOnView();
    void StartGIFAnimation();
    void SetLimit(int characters) { m_limit = characters; }
    void SetFocus();
    void Enable(int enable);
    HWND GetHWND() { return m_window; }

protected:
    CItems& Items() { return m_layout.m_elements[0].items; }
    int TextLength();
    bool Fits(int addedCharacters);
    void Insert(CItem* item);
    void OnChar(WCHAR unit);
    void OnKey(UINT key);
    void OnTap(int x, int y);
    void OnPaint();
    void Changed();
    void Repaint();
    int ClientWidth();
    int ClientHeight();
    // The caret's place for item index `index`: left edge, row top, row height.
    void CaretPoint(int index, int& x, int& y, int& height);
    int HitTest(int x, int y);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    CListView::CLVItem m_layout;  // one element: the edited items in the editor's font
    int m_caret = 0;
    int m_limit = 0;  // 0: none
    int m_scrollPos = 0;
    HDC m_measureDC = nullptr;
};
