// Dialogs from templates: placed in dialog units of their font, run
// modally or modelessly, with Enter, Escape and Tab handled for them.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/runtime/CodePage.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StandardControls.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

const char16_t* const kDialogClass = u"ZavoDialog";
// DWLP_MSGRESULT and the user slot of every dialog.
constexpr int kDialogExtraBytes = 3 * int(sizeof(LONG_PTR));

// Per-dialog state, kept in Dialogs() under its own lock and looked up by window handle.
struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
    SIZE baseUnits{4, 8};
    HFONT font = nullptr;
    int defaultId = 0;  // set by DM_SETDEFID; 0: the BS_DEFPUSHBUTTON's
};

struct DialogTable {
    std::mutex lock;
    std::map<HWND, DialogState> states;
};

DialogTable& Dialogs() {
    static DialogTable* table = new DialogTable;  // lives until the process ends
    return *table;
}

// Runs `change` on the dialog's state under the table lock and returns false when the window has
// none. Because std::mutex is not recursive, `change` must not call WithState again.
template <class Change>
bool WithState(HWND dialog, Change change) {
    std::lock_guard<std::mutex> guard(Dialogs().lock);
    auto found = Dialogs().states.find(dialog);
    if (found == Dialogs().states.end()) return false;
    change(found->second);
    return true;
}

void RegisterDialogClass() {
    static std::once_flag once;
    // Registration happens once per process, whichever thread first creates a dialog.
    std::call_once(once, [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DialogWindowProcedure;
        windowClass.cbWndExtra = kDialogExtraBytes;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        windowClass.lpszClassName = kDialogClass;
        RegisterClassW(&windowClass);
    });
}

// Dialog base units of a font: the average width of the letters and the
// character height, as the device computes them.
SIZE BaseUnits(HFONT font) {
    // A memory context made from null is used only to measure the font, then the old font is put
    // back and the context is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    const char16_t* letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, letters, 52, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Halving with +1 rounds the average letter width: an extent of 312 gives 312 / 26 = 12, and
    // (12 + 1) / 2 = 6.
    return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

RECT ToPixels(SIZE base, int x, int y, int width, int height) {
    // Four horizontal units make one base width and eight vertical units one base height. With
    // base {6, 13}, x = 10 becomes 15 pixels and y = 8 becomes 13.
    return RECT{x * base.cx / 4, y * base.cy / 8, (x + width) * base.cx / 4, (y + height) * base.cy / 8};
}

HWND FirstTabStop(HWND dialog) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(dialog);
    if (!window) return nullptr;
    // The first enabled WS_TABSTOP child in creation order; unlike GetNextDlgTabItem, visibility
    // is not checked.
    for (HWND child : window->children)
        if (Window* control = Locked(child); control && (control->style & WS_TABSTOP) && !(control->style & WS_DISABLED))
            return child;
    return nullptr;
}

HWND CreateFromTemplate(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM parameter) {
    RegisterDialogClass();
    // Only integer resource ids are accepted. A string name returns null without setting a last
    // error.
    if (!IS_INTRESOURCE(name)) return nullptr;
    const ZavoDialogResource* resource = FindDialogResource(module, UINT(reinterpret_cast<ULONG_PTR>(name)));
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const ScreenConfig& screen = Screen();
    int points = resource->fontPoints ? resource->fontPoints : 8;
    // The negative height asks for a character height in pixels, rounded from points: 8 points at
    // 96 dpi gives -(8*96 + 36) / 72 = -11.
    HFONT font = CreateFontW(-(points * screen.dpi + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                             resource->fontFace ? resource->fontFace : u"MS Shell Dlg");
    SIZE base = BaseUnits(font);
    RECT work = screen.WorkArea();
    // The frame is placed relative to the top-left corner of the work area.
    RECT frame = ToPixels(base, resource->x, resource->y, resource->width, resource->height);
    // WS_VISIBLE is removed so the controls exist before the dialog can be shown. WS_CHILD is
    // replaced with WS_POPUP.
    DWORD style = (resource->style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog = CreateWindowExW(resource->exStyle, kDialogClass, resource->title, style, work.left + frame.left,
                                  work.top + frame.top, frame.right - frame.left, frame.bottom - frame.top, parent,
                                  nullptr, module, nullptr);
    if (!dialog) {
        DeleteObject(font);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(Dialogs().lock);
        // State is recorded before any control exists, so IsTemplateDialog and the DM_ messages
        // work while the controls are being created.
        Dialogs().states[dialog] = DialogState{false, 0, base, font, 0};
    }
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    for (UINT i = 0; i < resource->controlCount; ++i) {
        const ZavoDialogControl& control = resource->controls[i];
        RECT at = ToPixels(base, control.x, control.y, control.width, control.height);
        HWND child = CreateWindowExW(control.exStyle, control.className, control.text, control.style | WS_CHILD,
                                     at.left, at.top, at.right - at.left, at.bottom - at.top, dialog,
                                     reinterpret_cast<HMENU>(UINT_PTR(control.id)), module, nullptr);
        if (!child) {
            // A control that cannot be made fails the dialog, as on the device.
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        // The procedure is attached only now, so the WM_SETFONT messages above never reach it.
        if (Window* window = Locked(dialog)) window->dialogProcedure = procedure;
    }
    HWND first = FirstTabStop(dialog);
    // WM_INITDIALOG receives the first tab stop in wParam. A nonzero answer, or having no
    // procedure at all, puts the focus there or on the dialog; a zero answer leaves the focus to
    // the procedure.
    if (!procedure || procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), parameter))
        SetFocus(first ? first : dialog);
    if (resource->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

}  // namespace

namespace platform::ui {

// True only for windows made from a template that have not yet been destroyed.
bool IsTemplateDialog(HWND window) {
    return WithState(window, [](DialogState&) {});
}

LRESULT DialogWindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC procedure = nullptr;
    {
        // The procedure is read under the lock but called after the lock is released, so it may
        // call back into the window manager.
        std::lock_guard<std::mutex> guard(Wm().lock);
        if (Window* window = Locked(dialog)) procedure = window->dialogProcedure;
    }
    if (procedure) {
        INT_PTR answer = procedure(dialog, message, wParam, lParam);
        // A colour question is answered with the brush itself.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && answer) return answer;
        // A nonzero answer means the procedure handled the message, and its result is the value
        // stored in DWLP_MSGRESULT. A zero answer falls through to the default handling.
        if (answer) return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    }
    return DefDlgProcW(dialog, message, wParam, lParam);
}

}  // namespace platform::ui

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // Text and background colours are set before WM_CTLCOLORDLG, so a procedure that handles
        // that message can override them.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush) return DefWindowProcW(dialog, message, wParam, lParam);
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush);
        return 1;
    }
    case DM_GETDEFID: {
        // An id set with DM_SETDEFID wins. Otherwise the loop keeps the last child that reports
        // DLGC_DEFPUSHBUTTON.
        int id = 0;
        WithState(dialog, [&](DialogState& state) { id = state.defaultId; });
        if (!id)
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) id = GetDlgCtrlID(child);
        // The id in the low word with DC_HASDEFID in the high word; 0 when there is no default
        // button.
        return id ? LRESULT(MAKELPARAM(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: {
        // The old default button becomes an ordinary one, the new one the
        // default.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            LRESULT code = SendMessageW(child, WM_GETDLGCODE, 0, 0);
            if ((code & DLGC_DEFPUSHBUTTON) && GetDlgCtrlID(child) != int(wParam))
                SendMessageW(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            else if ((code & DLGC_UNDEFPUSHBUTTON) && GetDlgCtrlID(child) == int(wParam))
                SendMessageW(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        WithState(dialog, [&](DialogState& state) { state.defaultId = int(wParam); });
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lParam means wParam is the control itself. Otherwise a nonzero
        // wParam means move backward.
        HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (next) SetFocus(next);
        return 0;
    }
    // Close is posted as an IDCANCEL command, so the dialog procedure decides whether the dialog
    // actually ends.
    case WM_CLOSE: PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); return 0;
    case WM_NCDESTROY: {
        HFONT font = nullptr;
        {
            std::lock_guard<std::mutex> guard(Dialogs().lock);
            auto found = Dialogs().states.find(dialog);
            if (found != Dialogs().states.end()) {
                font = found->second.font;
                Dialogs().states.erase(found);
            }
        }
        // The font is deleted after the table lock has been released.
        if (font) DeleteObject(font);
        return 0;
    }
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM parameter) {
    // Only a parent that was enabled is disabled here and enabled again later, so a parent that
    // was already disabled stays disabled.
    bool parentWasEnabled = parent && IsWindowEnabled(parent);
    if (parentWasEnabled) EnableWindow(parent, FALSE);
    HWND dialog = CreateFromTemplate(module, name, parent, procedure, parameter);
    if (!dialog) {
        if (parentWasEnabled) EnableWindow(parent, TRUE);
        return -1;
    }
    ShowWindow(dialog, SW_SHOW);
    // Missing state counts as ended, so a dialog destroyed during the loop also stops it.
    auto ended = [dialog] {
        bool done = true;
        WithState(dialog, [&](DialogState& state) { done = state.ended; });
        return done;
    };
    RunModalLoop(dialog, ended, [] {});
    INT_PTR result = 0;
    // The result is read before DestroyWindow, because WM_NCDESTROY erases the state. A dialog
    // destroyed earlier yields 0.
    WithState(dialog, [&](DialogState& state) { result = state.result; });
    if (parentWasEnabled) EnableWindow(parent, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (parent && IsWindow(parent)) SetActiveWindow(parent);
    return result;
}

HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM parameter) {
    return CreateFromTemplate(module, name, parent, procedure, parameter);
}

// Only records the result and hides the window. The modal loop in DialogBoxParamW does the
// destroying, while a modeless dialog stays alive, hidden, until DestroyWindow.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    bool found = WithState(dialog, [&](DialogState& state) {
        state.ended = true;
        state.result = result;
    });
    if (found) ShowWindow(dialog, SW_HIDE);
    return found ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(dialog);
    if (!window) return nullptr;
    // Only direct children are searched, and the first one with the id wins.
    for (HWND child : window->children)
        if (Window* control = Locked(child); control && int(control->id) == id) return child;
    return nullptr;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    // An unknown id gives FALSE; the item helpers below give 0 in the same case.
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    HWND item = GetDlgItem(dialog, id);
    return item ? UINT(GetWindowTextW(item, text, size)) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    SIZE base{0, 0};
    // Uses the dialog's stored base units: {0,0,50,14} with base {6, 13} becomes {0,0,75,22}.
    if (!rect || !WithState(dialog, [&](DialogState& state) { base = state.baseUnits; })) return FALSE;
    *rect = ToPixels(base, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}
