// A request to paint one row of the program's list: where, how large, in
// which state and with which font.
#pragma once

#include "core/CString.h"
#include "platform/WindowSystem.h"

class CDrawInfo {
public:
    // The program sets every member before use.
    CDrawInfo() = default;
    CDrawInfo(const CDrawInfo&) = default;
    CDrawInfo& operator=(const CDrawInfo&) = default;
    virtual ~CDrawInfo() = default;

    HDC hDC;            // a memory context for cached rows, the window's for the selected one
    RECT rcItem;        // the row in hDC's coordinates
    int bSelected;      // paint as selected
    int bDrawIcon;      // paint the status icon (off while the program blinks its own)
    CString fontName;   // the list font's face
    int fontHeight;     // and its height in logical units
};
