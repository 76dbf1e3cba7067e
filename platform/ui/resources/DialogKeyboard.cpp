// The dialog manager's keyboard: Tab and Shift+Tab move among the tab
// stops, the arrows within a group (checking auto radio buttons as they
// go), Enter presses the focused or default push button and Escape
// cancels — unless the control with the focus asks for those keys through
// WM_GETDLGCODE.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/Resources.h"
#include "platform/ui/StandardControls.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

struct Child {
    HWND handle;
    DWORD style;
};

// The dialog's controls in creation (tab) order.
std::vector<Child> ChildrenOf(HWND dialog) {
    // Styles are copied while the window-manager lock is held, so callers can send messages
    // afterwards without holding it.
    std::vector<Child> out;
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(dialog);
    if (!window) return out;
    for (HWND child : window->children)
        if (Window* control = Locked(child)) out.push_back(Child{child, control->style});
    return out;
}

bool Reachable(const Child& child) { return (child.style & WS_VISIBLE) && !(child.style & WS_DISABLED); }

// The direct child of `dialog` that holds `control` (or is it).
HWND DirectChild(HWND dialog, HWND control) {
    // Climbs parents until reaching a direct child of the dialog. It returns null when the climb
    // meets a window without WS_CHILD, meaning the control is not inside the dialog. A null
    // control stays null.
    while (control && GetParent(control) != dialog) {
        if (!(GetWindowLongW(control, GWL_STYLE) & WS_CHILD)) return nullptr;
        control = GetParent(control);
    }
    return control;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<Child> children = ChildrenOf(dialog);
    int count = int(children.size());
    if (!count) return nullptr;
    control = DirectChild(dialog, control);
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (children[size_t(i)].handle == control) at = i;
    int step = previous ? -1 : 1;
    // With no known control the search starts just outside the list. Forward, it then tries index
    // 0 first; backward, it tries the last child first.
    if (at < 0) at = previous ? 0 : count - 1;
    for (int n = 1; n <= count; ++n) {
        // The double modulo wraps negative positions: at 0, stepping back once among 3 children
        // gives (-1 % 3 + 3) % 3 = 2.
        const Child& candidate = children[size_t(((at + step * n) % count + count) % count)];
        if ((candidate.style & WS_TABSTOP) && Reachable(candidate)) return candidate.handle;
    }
    // With no other visible, enabled tab stop, the same control (possibly null) comes back.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<Child> children = ChildrenOf(dialog);
    control = DirectChild(dialog, control);
    auto found = std::find_if(children.begin(), children.end(), [&](const Child& c) { return c.handle == control; });
    if (found == children.end()) return nullptr;
    auto first = found;
    while (first != children.begin() && !(first->style & WS_GROUP)) --first;
    auto last = found + 1;
    while (last != children.end() && !(last->style & WS_GROUP)) ++last;
    int count = int(last - first), at = int(found - first), step = previous ? -1 : 1;
    // Starting at n = 1 skips the control itself. Group moves need no WS_TABSTOP, only a visible,
    // enabled child.
    for (int n = 1; n < count; ++n) {
        const Child& candidate = *(first + ((at + step * n) % count + count) % count);
        if (Reachable(candidate)) return candidate.handle;
    }
    return control;
}

namespace {

void MoveFocus(HWND next) {
    if (!next || next == GetFocus()) return;
    SetFocus(next);
    // Moving into an edit control by keyboard selects its text.
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
}

// Enter: the focused push button, else the default one, else IDOK.
void PressDefault(HWND dialog, HWND focus, LRESULT focusCode) {
    HWND button = nullptr;
    int id = IDOK;
    // A focused push button, whether default or not, is pressed itself.
    if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        button = focus;
        id = GetDlgCtrlID(focus);
    } else {
        LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(defaultId) == DC_HASDEFID) id = LOWORD(defaultId);
        button = GetDlgItem(dialog, id);
    }
    // A disabled button swallows Enter. A missing button still sends the command, with a null
    // control handle.
    if (button && !IsWindowEnabled(button)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

// Returns FALSE only for messages that do not belong to this dialog or its descendants. Every
// other message is either handled here or translated and dispatched, and TRUE is returned.
BOOL IsDialogMessageW(HWND dialog, LPMSG message) {
    if (!message || !dialog || !IsTemplateDialog(dialog)) return FALSE;
    if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
    if (message->message == WM_KEYDOWN) {
        HWND focus = message->hwnd == dialog ? nullptr : message->hwnd;
        // Only a focused child is asked about its keys; a message aimed at the dialog itself gets
        // code 0.
        LRESULT code = focus ? SendMessageW(focus, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message)) : 0;
        bool all = code & DLGC_WANTALLKEYS;
        switch (message->wParam) {
        case VK_TAB:
            // A break from the switch hands the key on to the control through the normal dispatch
            // at the end.
            if (all || (code & DLGC_WANTTAB)) break;
            // GetKeyState is negative while Shift is down, which turns Tab into a backward move.
            MoveFocus(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (all || (code & DLGC_WANTARROWS) || !focus) break;
            bool previous = message->wParam == VK_LEFT || message->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, previous);
            if (next && next != focus) {
                MoveFocus(next);
                // Arriving on a radio button clicks it, which is what checks auto radio buttons
                // during arrow moves.
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN:
            if (all) break;
            PressDefault(dialog, focus, code);
            return TRUE;
        case VK_ESCAPE: {
            if (all) break;
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            // A disabled Cancel button swallows Escape without sending a command.
            if (cancel && !IsWindowEnabled(cancel)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default: break;
        }
    }
    TranslateMessage(message);
    DispatchMessageW(message);
    return TRUE;
}
