// The summary page's read-only control ("Contact Details Ctrl Wnd Class"):
// a person's details as labelled lines, one below the other from the top
// left, the label in bold and the value after it in regular type.
#pragma once

#include <vector>

#include "platform/Win32.h"
#include "snacwire/DetailsText.h"

class CContactDetailsCtrl {
public:
    static constexpr const char16_t* kClassName = u"Contact Details Ctrl Wnd Class";

    // Registers the window class once for the process; any thread.
    static bool Register(HINSTANCE module);
    // Gives the control `window` the lines to show (copied) and repaints it.
    static void SetLines(HWND window, const std::vector<SummaryLine>& lines);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HWND window);

    std::vector<SummaryLine> m_lines;
};
