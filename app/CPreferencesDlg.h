// The preferences menu: a full-screen list whose entries open small pages,
// each editing one group of options. Every page stores its options when
// left with OK (each store writes the settings file) and leaves them as
// they were on Cancel or the back key; the font pages apply the new font
// at once to the contact list or the chat window. A new language is used
// from the next start (the page says so).
#pragma once

#include "controls/CListMenu.h"
#include "platform/Win32.h"

class CApplication;

class CPreferencesDlg : public CListMenu {
public:
    // Entry identifiers, which are also the pages' numbers.
    static constexpr unsigned kSmilies = 10001;
    static constexpr unsigned kHistory = 10002;
    static constexpr unsigned kSound = 10003;
    static constexpr unsigned kLanguage = 10004;
    static constexpr unsigned kListFont = 10005;
    static constexpr unsigned kChatFont = 10006;
    static constexpr unsigned kSendKeys = 10007;

    explicit CPreferencesDlg(CApplication& application);

    // Opens one page modally over `parent`; IDOK when it stored its options.
    static INT_PTR ShowPage(CApplication& application, unsigned page, HWND parent);

    // A font height as CreateFontW takes it and the size in points on a
    // display of `dpi` pixels per inch, each rounded half up.
    static int PointsFromHeight(int height, int dpi);
    static int HeightFromPoints(int points, int dpi);

protected:
    void OnSelect(CListMenuItem* item) override;

private:
    CApplication& m_application;
};
