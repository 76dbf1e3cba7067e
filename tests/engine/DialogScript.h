// Drives the engine's modal dialogs as a user would: one scripted action
// per idle turn of a modal loop (typing and keys are queued input, taken
// in order). By default only the first modal window seen is acted on (its
// message boxes take their queued answers); `everyWindow` acts on each
// dialog in turn, for a menu that opens dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"

class DialogScript {
public:
    using Step = std::function<void(HWND modal)>;
    explicit DialogScript(std::vector<Step> steps, bool everyWindow = false)
        : m_steps(std::move(steps)), m_everyWindow(everyWindow) {
        s_current = this;
        DeviceSetModalIdleHook(
            [](HWND modal, void*) {
                DialogScript* script = s_current;
                if (!script || script->m_next >= script->m_steps.size()) return;
                if (!script->m_dialog) script->m_dialog = modal;
                if (!script->m_everyWindow && modal != script->m_dialog) return;
                script->m_steps[script->m_next++](modal);
            },
            nullptr);
    }
    ~DialogScript() {
        DeviceSetModalIdleHook(nullptr, nullptr);
        s_current = nullptr;
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    size_t Done() const { return m_next; }

private:
    static inline DialogScript* s_current = nullptr;
    std::vector<Step> m_steps;
    bool m_everyWindow;
    size_t m_next = 0;
    HWND m_dialog = nullptr;
};

inline void TapControl(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    DeviceTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

inline std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, id, text, 300);
    return text;
}

// Selects all of an edit's text and types over it. Typing is queued and
// goes where the focus is when it is taken: one field per turn.
inline void Retype(HWND dialog, int id, const char16_t* text) {
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessageW(dialog, id, EM_SETSEL, 0, -1);
    DeviceType(text);
}
