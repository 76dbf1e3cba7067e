// The process-wide stack of soft-key menu bars: a window that opens with
// its own bar pushes it (the bar below is hidden), and closing pops it (the
// bar below shows again). Used on the window thread only.
#pragma once

#include <vector>

#include "platform/Win32.h"

class CMenuStack {
public:
    static void Init(HINSTANCE instance, HWND mainWindow);
    // Hides the bar on top (if any), pushes `bar` and shows it.
    static void Push(HWND bar);
    // Null on an empty stack (nothing changes). Otherwise pops the top bar,
    // shows the new top, hides the popped bar and returns it.
    static HWND Pop();
    // Pops the top bar without hiding it, pushes and shows `bar`; returns
    // the popped bar (null when the stack was empty).
    static HWND PopPush(HWND bar);

    static HINSTANCE m_hInstance;
    static HWND m_hwndMain;
    static std::vector<HWND> m_aMenus;
};
