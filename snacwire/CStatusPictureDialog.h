// The X-status menu (choose the picture, edit the texts) and its two
// dialogs: the picture chooser and the text editor.
#pragma once

#include "controls/CListMenu.h"

class CSnacwire;

class CStatusPictureDialog : public CListMenu {
public:
    static constexpr unsigned int kChoosePicture = 10001;
    static constexpr unsigned int kEditTexts = 10002;

    CStatusPictureDialog(HWND mainWindow, CSnacwire* engine);

    HWND MainWindow() const { return m_mainWindow; }

protected:
    void OnSelect(CListMenuItem* item) override;

private:
    HWND m_mainWindow;
    CSnacwire* m_engine;  // not owned
};

// The picture chooser over `parent`: on Select the picked picture (0 =
// none) is announced with its texts. 1 when picked, 2 when not.
INT_PTR ChooseStatusPicture(CSnacwire& engine, HWND parent);
// The title and description editor; refused with a message while no
// picture is chosen (0). 1 when the texts were stored, 2 when not.
INT_PTR EditStatusTexts(CSnacwire& engine, HWND parent);
