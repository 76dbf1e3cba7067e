/*
 * Keeps a process-wide stack of bar windows in which Push and Pop leave only the top bar shown;
 * Init just stores the instance and main window in static members.
 */
#include "controls/CMenuStack.h"

HINSTANCE CMenuStack::m_hInstance = nullptr;
HWND CMenuStack::m_hwndMain = nullptr;
std::vector<HWND> CMenuStack::m_aMenus;

void CMenuStack::Init(HINSTANCE instance, HWND mainWindow) {
    m_hInstance = instance;
    m_hwndMain = mainWindow;
}

void CMenuStack::Push(HWND bar) {
    if (!m_aMenus.empty()) ShowWindow(m_aMenus.back(), SW_HIDE);
    m_aMenus.push_back(bar);
    ShowWindow(bar, SW_SHOW);
}

HWND CMenuStack::Pop() {
    if (m_aMenus.empty()) return nullptr;
    HWND popped = m_aMenus.back();
    m_aMenus.pop_back();
    if (!m_aMenus.empty()) ShowWindow(m_aMenus.back(), SW_SHOW);
    ShowWindow(popped, SW_HIDE);
    return popped;
}

// The popped bar stays visible until the caller hides the one returned.
HWND CMenuStack::PopPush(HWND bar) {
    HWND popped = nullptr;
    if (!m_aMenus.empty()) {
        popped = m_aMenus.back();
        m_aMenus.pop_back();
    }
    m_aMenus.push_back(bar);
    ShowWindow(bar, SW_SHOW);
    return popped;
}
