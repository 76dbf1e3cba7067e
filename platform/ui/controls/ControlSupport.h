// Inside the platform layer: what the list and common controls share —
// their state kept behind the window, notifications to the parent, text
// copies that never overrun the caller's buffer, fonts and fills.
#pragma once

#include <string>

#include "platform/runtime/Types.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Windows.h"
#include "platform/ui/CommonControls.h"

namespace platform::ui::controls {

// Each control keeps a pointer to its private state in its first window
// extra bytes. A parent may destroy a control while the control is telling
// it something; the state then lives until the control's procedure has
// returned from every call it is in, so code after a notification may
// still look at it (and see `destroyed`).
constexpr int kStateExtraBytes = sizeof(void*);

struct StateLife {
    int depth = 0;
    bool destroyed = false;
};

template <class State>
State* StateOf(HWND window) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, 0));
}

template <class State>
State* AttachState(HWND window) {
    auto* state = new State;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}

// Held by a window procedure while it works on the state.
template <class State>
class StateUse {
public:
    explicit StateUse(State* state) : m_state(state) {
        if (m_state) ++m_state->life.depth;
    }
    ~StateUse() {
        if (m_state && --m_state->life.depth == 0 && m_state->life.destroyed) delete m_state;
    }
    StateUse(const StateUse&) = delete;
    StateUse& operator=(const StateUse&) = delete;

private:
    State* m_state;
};

// On WM_NCDESTROY: the state goes once no call uses it any more.
template <class State>
void DetachState(HWND window) {
    State* state = StateOf<State>(window);
    SetWindowLongPtrW(window, 0, 0);
    if (!state) return;
    state->life.destroyed = true;
    if (state->life.depth == 0) delete state;
}

// Registers a control class once per process; the procedure gets the
// control's extra bytes for its state.
void RegisterControlClass(LPCWSTR name, WNDPROC procedure, UINT style = CS_DBLCLKS);

std::u16string TextOf(LPCWSTR text);
// Copies at most size - 1 characters and a terminator; returns how many
// characters were copied (0 with a null buffer or a size below 1).
int CopyText(const std::u16string& text, LPWSTR buffer, int size);

// WM_NOTIFY to the parent with the header filled in; returns its answer.
LRESULT Notify(HWND control, UINT code, NMHDR* header);
LRESULT NotifySimple(HWND control, UINT code);
// WM_COMMAND to the parent: the control's id and `code`, lParam the control.
void Command(HWND control, WORD code);

// The control's font (WM_SETFONT) or the system font.
HFONT FontOf(HWND control);
// The height of a line of text in `font`.
int LineHeight(HFONT font);

void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
void FrameSolid(HDC dc, const RECT& rect, COLORREF colour);
// Draws text in one line, vertically centred, clipped to the rectangle.
void DrawLine(HDC dc, const std::u16string& text, RECT rect, COLORREF colour, UINT align = DT_LEFT);
bool Contains(const RECT& rect, POINT point);

// Case-insensitive compare for the FIND*STRING messages and sorted lists:
// the simple lower case of Latin, Latin-1 and Cyrillic letters, independent
// of the C library's locale.
char16_t FoldCase(char16_t c);
bool LessNoCase(const std::u16string& a, const std::u16string& b);
bool SameTextNoCase(const std::u16string& a, const std::u16string& b);
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix);

}  // namespace platform::ui::controls
