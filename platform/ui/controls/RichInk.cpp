// The rich-ink stand-in: a multi-line edit control under the rich-ink
// class name that also answers the rich-ink messages the chat editor
// sends. It keeps plain text only and always wraps to the window, so the
// view (1308) and typing mode (1353) are recorded and answered but change
// nothing shown; 1357 inserts text at the caret.
#include <mutex>
#include <string>

#include "platform/ui/controls/StandardControlSupport.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/StandardControls.h"

namespace platform::ui {
namespace {

// The rich-ink settings live beside the edit's state: window slot 0 is
// the edit's.
constexpr int kViewSlot = int(sizeof(LONG_PTR));
constexpr int kModeSlot = 2 * int(sizeof(LONG_PTR));

LRESULT CALLBACK RichInkProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Always multi-line, whatever the style asked.
        SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | LONG(ES_MULTILINE));
        return EditProcedure(control, message, wParam, lParam);
    case EM_SETVIEWMODE: {
        LONG_PTR previous = SetWindowLongPtrW(control, kViewSlot, LONG_PTR(wParam));
        return previous;
    }
    case EM_SETTYPINGMODE: {
        LONG_PTR previous = SetWindowLongPtrW(control, kModeSlot, LONG_PTR(wParam));
        return previous;
    }
    case EM_INSERTTEXTAT: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        long count = long(LONG(wParam));
        if (!text || count <= 0) return 0;
        // Never past the text's terminator, whatever count says.
        std::u16string inserted;
        for (long i = 0; i < count && text[i]; ++i) inserted += text[i];
        DWORD start = 0, end = 0;
        SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(inserted.c_str()));
        DWORD caret = 0;
        SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
        return LRESULT(caret - start);  // what the limit let in
    }
    default: return EditProcedure(control, message, wParam, lParam);
    }
}

}  // namespace

void RegisterRichInk() {
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = RichInkProcedure;
    windowClass.cbWndExtra = 3 * int(sizeof(LONG_PTR));
    windowClass.lpszClassName = WC_RICHINKW;
    RegisterClassW(&windowClass);
}

}  // namespace platform::ui

void InitRichInkDLL() {
    // The class is one of the system's; looking it up starts the window
    // system, which registers it.
    WNDCLASSW info{};
    GetClassInfoW(nullptr, WC_RICHINKW, &info);
}
