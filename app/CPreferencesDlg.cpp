/*
 * Builds the preferences list from localized strings, with chat font and send keys grouped under
 * one popup entry. Selecting an entry opens the page whose number is the entry's identifier. Two
 * helpers convert between font heights and point sizes at a given dpi.
 */
#include "app/CPreferencesDlg.h"

#include <list>

#include "core/CLocalizationManager.h"

CPreferencesDlg::CPreferencesDlg(CApplication& application) : m_application(application) {
    auto text = [](int id) { return CLocalizationManager::GetString(id); };
    AddItem(text(10705), kListFont);
    std::list<CListMenuItem*> chat{new CListMenuItem(text(10707), kChatFont, this),
                                   new CListMenuItem(text(10708), kSendKeys, this)};
    AddPopupItem(text(10706), chat);
    AddItem(text(10701), kSmilies);
    AddItem(text(10702), kHistory);
    AddItem(text(10703), kSound);
    AddItem(text(10704), kLanguage);
}

void CPreferencesDlg::OnSelect(CListMenuItem* item) {
    if (!item) return;
    HWND list = GetTopList();
    // The page is owned by the topmost list if there is one, so it sits over an open popup;
    // otherwise by this window.
    ShowPage(m_application, item->m_id, list ? list : GetHWND());
    SetFocus();
}

int CPreferencesDlg::PointsFromHeight(int height, int dpi) {
    if (dpi <= 0) return 0;
    int magnitude = height < 0 ? -height : height;
    // Half-up rounding of height*72/dpi in integers, e.g. height -13 at 96 dpi gives
    // (13*144+96)/192 = 1968/192 = 10 points; a dpi of zero or less gives 0.
    return (magnitude * 72 * 2 + dpi) / (2 * dpi);
}

int CPreferencesDlg::HeightFromPoints(int points, int dpi) {
    int product = points * dpi;
    // Rounds half up: a remainder of 36 or more out of 72 is at least one half. For 10 points at
    // 96 dpi, 960/72 is 13 with remainder 24, so the result is -13.
    int magnitude = product / 72 + (product % 72 > 35 ? 1 : 0);
    return -magnitude;
}
