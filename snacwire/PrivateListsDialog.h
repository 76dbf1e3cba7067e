// The privacy lists menu: the visible, invisible and ignore lists as a
// full-screen list; choosing one opens its page. Made on first use and kept
// as long as the engine.
#pragma once

#include "controls/CListMenu.h"

class CSnacwire;

class CPrivateListsDialog : public CListMenu {
public:
    // Entry commands: the list they open.
    static constexpr unsigned int kVisible = 10001;
    static constexpr unsigned int kInvisible = 10002;
    static constexpr unsigned int kIgnore = 10003;

    CPrivateListsDialog(CSnacwire* engine, HWND parent);
    // The list chosen last: 1 visible, 2 invisible, 3 ignore (0: none yet).
    int ListShown() const { return m_list; }

protected:
    void OnSelect(CListMenuItem* item) override;

private:
    HWND m_parent;
    CSnacwire* m_engine;
    int m_list = 0;
};
