// The message input field: the platform's rich-ink control in its plain
// typing mode, exchanging plain text and inline items with the program.
// Smilies chosen by the user go in as their text codes.
//
// The field holds at most GetLimit() characters (1023 unless changed), so
// the text the program reads back is always the text the user sees: a key
// or paste past the limit is refused and the parent gets EN_MAXTEXT, a
// smiley code that does not fit whole is not inserted (EN_MAXTEXT again),
// and a text set by the program is never cut.
#pragma once

#include "controls/CItems.h"
#include "core/CString.h"
#include "platform/Win32.h"

class CEditStd {
public:
    static constexpr int kDefaultLimit = 1023;

    CEditStd();
    virtual ~CEditStd();
    CEditStd(const CEditStd&) = delete;
    CEditStd& operator=(const CEditStd&) = delete;

    // Makes the field (class "RichInk") with `style` at `rect`; 1 on
    // success, 0 when the window could not be made.
    int Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id);
    // A font of `face` and `height`, normal weight; the one set before is
    // deleted.
    void SetFont(CString face, int height);
    // The whole text, less one trailing line break (CR LF) when it holds
    // more than one character.
    CString GetText();
    void ResetText();
    // Inserts `text` (a smiley's code) at the caret, replacing a selection,
    // and puts the caret after it. All or nothing: a code that does not fit
    // under the limit is refused and the parent told (EN_MAXTEXT). `path` is
    // not used: the field shows codes, not pictures. False when refused.
    bool InsertGIF(CString path, CString text);
    // The items' texts joined (line feeds become CR LF, pictures their
    // codes), caret at `caret`. A text longer than the limit is kept whole;
    // typing then stays refused until it is shorter.
    void SetData(const CItems& items, int caret);
    CItems GetData();
    // The caret (the selection's start), in UTF-16 units.
    int GetCurrentPos();
    void SetCurrentPos(int pos);
    void SetFocus();
    void Enable(int enable);
    // The most characters the user may type or paste (at least 1).
    void SetLimit(int characters);
    int GetLimit() const { return m_limit; }
    HWND GetHWND() const { return m_window; }

private:
    int TextLength();
    void NotifyLimit();

    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    int m_limit = kDefaultLimit;
};
