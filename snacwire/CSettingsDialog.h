// The settings list menu: the privacy options, the account and the
// connection. Each entry runs its dialog on a copy of the engine's
// settings; the menu stays open afterwards.
#pragma once

#include "controls/CListMenu.h"

class CSnacwire;

class CSettingsDialog : public CListMenu {
public:
    static constexpr unsigned int kOptions = 10001;
    static constexpr unsigned int kMore = 10002;  // no action yet
    static constexpr unsigned int kAccount = 10003;
    static constexpr unsigned int kConnection = 10004;

    CSettingsDialog(HWND mainWindow, CSnacwire* engine);

    HWND MainWindow() const { return m_mainWindow; }

protected:
    void OnSelect(CListMenuItem* item) override;

private:
    HWND m_mainWindow;
    CSnacwire* m_engine;  // not owned
};
