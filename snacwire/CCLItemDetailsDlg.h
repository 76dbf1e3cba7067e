// The details menu of a person: summary, general, home, work, personal,
// interests, background, notes and technical pages. Opened read-only for a
// contact, or for editing the user's own details (saved only online).
#pragma once

#include "controls/CListMenu.h"
#include "platform/Win32.h"
#include "snacwire/Family15UserInfo.h"

class CSnacwire;
class CICQCLItem;

class CCLItemDetailsDlg : public CListMenu {
public:
    // `item` must stay alive while the menu shows (a contact the program
    // holds, the own item, or a search's detail-only item).
    CCLItemDetailsDlg(CSnacwire* engine, CICQCLItem* item, bool editing);
    ~CCLItemDetailsDlg() override;

    // Opens the page of the entry `command` (10001..10009) over `parent`;
    // an editing page's OK saves that part of the own details.
    void OpenEntry(int command, HWND parent);

protected:
    void OnSelect(CListMenuItem* item) override;

private:
    CSnacwire* m_engine;
    CICQCLItem* m_item;
    bool m_editing;
};

// Copies the members a save of `part` sends from `from` into `to`.
void CopyDetailsPart(DetailsPart part, const CFullUserInfo& from, CFullUserInfo& to);
