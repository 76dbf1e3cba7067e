// The window handles the program lends to a protocol: its module (for
// resources), its main window (parent of the protocol's dialogs and list
// menus) and the owner of the protocol's message boxes.
#pragma once

#include "platform/Win32.h"

typedef struct HWND__* HWND;

class CAppContext {
public:
    CAppContext() = default;
    CAppContext(const CAppContext&) = default;
    CAppContext& operator=(const CAppContext&) = default;
    virtual ~CAppContext() = default;

    HINSTANCE hInstance = nullptr;
    HWND hMainWnd = nullptr;
    HWND hOwnerWnd = nullptr;
};
