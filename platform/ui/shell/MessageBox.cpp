// Message boxes: a top-level box over the work area with a caption, an
// icon, the text and a row of buttons, run modally on the calling thread.
#include <algorithm>
#include <vector>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/System.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Windows.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellState.h"
#include "platform/ui/wm/MessageQueue.h"

using namespace platform::ui;

namespace {

// Shows a modal message box. MessageBoxW fills a MessageBoxState on its own stack, lays it out,
// and creates a popup window of this class with the state's address as the creation parameter. It
// then runs a modal loop until a key, a tap on a button or a headless answer sets ended. The
// window procedure finds the state through GWL_USERDATA, which WM_CREATE stores. LayOut computes
// the text and button rectangles in client coordinates, and Paint and the stylus hit test reuse
// them. The owner is disabled while the box is up and re-enabled before the box is destroyed.
const char16_t* const kClassName = u"ZavoMessageBox";
// How long a headless box waits for an answer before it takes its default.
constexpr DWORD kHeadlessPatience = 60000;

// One button: the ID value it returns, its label, and its client rectangle, which LayOut fills.
struct Button {
    int result;
    const char16_t* caption;
    RECT rect;
};

// Shared by MessageBoxW, the window procedure and the modal loop's callbacks. defaultButton is an
// index into buttons and is also the button the arrow keys move. result is meaningful once ended
// is set.
struct MessageBoxState {
    std::u16string text, caption;
    UINT type = 0;
    std::vector<Button> buttons;
    int defaultButton = 0;
    int result = 0;
    bool ended = false;
    RECT textRect{};
};

// The low four bits of type select the button set, and any unlisted value gets a single OK. The
// vector is therefore never empty, which the modulo in WM_KEYDOWN and every indexing by
// defaultButton rely on.
std::vector<Button> ButtonsFor(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, u"OK", {}}, {IDCANCEL, u"Cancel", {}}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort", {}}, {IDRETRY, u"Retry", {}}, {IDIGNORE, u"Ignore", {}}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}, {IDCANCEL, u"Cancel", {}}};
    case MB_YESNO: return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry", {}}, {IDCANCEL, u"Cancel", {}}};
    default: return {{IDOK, u"OK", {}}};
    }
}

// What Escape (the back key) answers: Cancel or No when the box has one.
int EscapeResult(const MessageBoxState& state) {
    for (int wanted : {IDCANCEL, IDNO})
        for (const Button& button : state.buttons)
            if (button.result == wanted) return wanted;
    // With no Cancel or No, only a single-button box has an escape answer. Abort/Retry/Ignore
    // yields 0, which WM_KEYDOWN treats as Escape doing nothing.
    return state.buttons.size() == 1 ? state.buttons[0].result : 0;
}

HFONT BoxFont(bool bold) {
    return CreateFontW(-Screen().Scaled(bold ? 12 : 11), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                       u"Tahoma");
}

// The icon of the box's kind, drawn as a coloured disc with its sign.
void DrawKindIcon(HDC dc, UINT type, int x, int y, int size) {
    // Bits 4 to 7 of type pick the icon, and zero draws nothing; LayOut then leaves only a margin
    // instead of icon room. Hand is red, exclamation amber and every other kind blue, and any
    // unlisted kind shows an i.
    UINT kind = type & 0xF0;
    if (!kind) return;
    COLORREF colour = kind == MB_ICONHAND ? RGB(200, 0, 0) : kind == MB_ICONEXCLAMATION ? RGB(230, 170, 0) : RGB(0, 72, 200);
    const char16_t* sign = kind == MB_ICONHAND ? u"x" : kind == MB_ICONQUESTION ? u"?" : kind == MB_ICONEXCLAMATION ? u"!" : u"i";
    HBRUSH brush = CreateSolidBrush(colour);
    // The old pen and brush are selected back before the brush is deleted, so no GDI object is
    // deleted while still selected.
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, x, y, x + size, y + size);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    HFONT font = CreateFontW(-size * 3 / 4, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT r{x, y, x + size, y + size};
    DrawTextW(dc, sign, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Draws the caption bar, icon, wrapped text and buttons from the rectangles LayOut stored. The
// default button gets a second, inset rectangle to mark it. Both fonts are created per paint and
// deleted only after the original font is selected back.
void Paint(HWND window, MessageBoxState& state) {
    const ScreenConfig& screen = Screen();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // The caption bar is Scaled(20) high, matching the top offset LayOut gives the text area.
    RECT captionBar{0, 0, client.right, screen.Scaled(20)};
    FillRect(dc, &captionBar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    HFONT bold = BoxFont(true), normal = BoxFont(false);
    HGDIOBJ old = SelectObject(dc, bold);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT captionText{screen.Scaled(4), 0, client.right - screen.Scaled(4), captionBar.bottom};
    DrawTextW(dc, state.caption.c_str(), -1, &captionText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    DrawKindIcon(dc, state.type, screen.Scaled(6), captionBar.bottom + screen.Scaled(8), screen.Scaled(24));
    SelectObject(dc, normal);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, state.text.c_str(), -1, &state.textRect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        const Button& button = state.buttons[i];
        RECT r = button.rect;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        if (int(i) == state.defaultButton) Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DrawTextW(dc, button.caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    DeleteObject(bold);
    DeleteObject(normal);
    EndPaint(window, &paint);
}

// Only records the answer. The modal loop's predicate sees ended and stops, and MessageBoxW
// destroys the window afterwards.
void End(MessageBoxState& state, int result) {
    state.result = result;
    state.ended = true;
}

LRESULT CALLBACK MessageBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_CREATE stores the pointer, so each handler below checks it first.
    auto* state = reinterpret_cast<MessageBoxState*>(GetWindowLongPtrW(window, GWL_USERDATA));
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrW(window, GWL_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        return 0;
    case WM_PAINT:
        if (state) Paint(window, *state);
        return 0;
    case WM_KEYDOWN:
        if (!state) return 0;
        // Enter answers with whichever button currently carries the default mark.
        if (wParam == VK_RETURN) End(*state, state->buttons[size_t(state->defaultButton)].result);
        if (wParam == VK_ESCAPE && EscapeResult(*state)) End(*state, EscapeResult(*state));
        if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            int count = int(state->buttons.size());
            // The arrow keys wrap around. Adding count - 1 modulo count steps left, so with three
            // buttons index 0 goes to 2.
            state->defaultButton = (state->defaultButton + (wParam == VK_RIGHT ? 1 : count - 1)) % count;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!state) return 0;
        // Button rectangles are half-open in client coordinates. Only a release inside one
        // answers; a press alone does nothing.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (const Button& button : state->buttons)
            if (at.x >= button.rect.left && at.x < button.rect.right && at.y >= button.rect.top && at.y < button.rect.bottom)
                End(*state, button.result);
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registered once per process, by whichever thread first shows a box.
void RegisterBoxClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = MessageBoxProcedure;
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass);
    });
}

// Lays the box out: text wrapped to the box width, buttons in a row below.
RECT LayOut(MessageBoxState& state) {
    const ScreenConfig& screen = Screen();
    // The box spans the screen width less Scaled(16); left below centres it, so each side keeps
    // Scaled(8).
    int width = screen.width - screen.Scaled(16);
    // Text starts at Scaled(36) when an icon is drawn, clearing the 24-wide icon placed at
    // Scaled(6), and otherwise at the margin.
    int margin = screen.Scaled(8), iconRoom = (state.type & 0xF0) ? screen.Scaled(36) : margin;
    int top = screen.Scaled(20) + margin;
    RECT text{iconRoom, top, width - margin - 2, top};
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = BoxFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    RECT measured = text;
    measured.right = text.right;
    // DT_CALCRECT measures without drawing: it keeps the width and moves the bottom to the wrapped
    // text's end. The memory DC only carries the font.
    DrawTextW(dc, state.text.c_str(), -1, &measured, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // The text area is at least as tall as the icon, so the button row always starts below the
    // icon.
    text.bottom = std::max(measured.bottom, LONG(top + screen.Scaled(24)));
    state.textRect = text;
    int buttonWidth = screen.Scaled(60), buttonHeight = screen.Scaled(22), gap = screen.Scaled(6);
    int count = int(state.buttons.size());
    // Centres the button row. With Scaled(n) equal to n, a width of 224 and two buttons: x = (222
    // - (120 + 6)) / 2 = 48.
    int x = (width - 2 - (count * buttonWidth + (count - 1) * gap)) / 2;
    int y = text.bottom + margin;
    for (Button& button : state.buttons) {
        button.rect = RECT{x, y, x + buttonWidth, y + buttonHeight};
        x += buttonWidth + gap;
    }
    int height = y + buttonHeight + margin + 2;
    RECT work = screen.WorkArea();
    int left = (screen.width - width) / 2;
    // Centred vertically in the work area. A box taller than the area starts at its top and is cut
    // to its height.
    int boxTop = work.top + std::max(0, int(work.bottom - work.top - height) / 2);
    return RECT{left, boxTop, left + width, boxTop + std::min<int>(height, work.bottom - work.top)};
}

}  // namespace

// Returns the ID of the answer. It returns 0 when the window cannot be created, or when the box
// ends without an answer and Escape has none.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    RegisterBoxClass();
    MessageBoxState state;
    state.text = text ? text : u"";
    state.caption = caption ? caption : u"Error";
    state.type = type;
    state.buttons = ButtonsFor(type);
    // Bits 8 to 11 give the default index, clamped to the last button. For MB_YESNO |
    // MB_DEFBUTTON3 (0x200) this is min(2, 1) = 1, which is No.
    state.defaultButton = std::min<int>(int((type >> 8) & 0xF), int(state.buttons.size()) - 1);
    RECT at = LayOut(state);
    // Only an owner that was enabled is disabled here and re-enabled later, so an already disabled
    // owner stays disabled.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    HWND box = CreateWindowExW((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0, kClassName, state.caption.c_str(),
                               WS_POPUP | WS_BORDER | WS_VISIBLE, at.left, at.top, at.right - at.left,
                               at.bottom - at.top, owner, nullptr, nullptr, &state);
    if (!box) {
        if (ownerWasEnabled) EnableWindow(owner, TRUE);
        return 0;
    }
    SetFocus(box);
    DWORD started = GetTickCount();
    // The second callback runs while the loop is idle, and only for the headless backend. It takes
    // a queued answer from TakeMessageBoxAnswer or, after kHeadlessPatience ms, the default
    // button. DWORD subtraction keeps the elapsed time correct across GetTickCount wrap-around.
    RunModalLoop(box, [&] { return state.ended; }, [&] {
        if (GetDeviceBackend() != DeviceBackend::Headless || state.ended) return;
        if (auto answer = TakeMessageBoxAnswer())
            End(state, *answer);
        else if (GetTickCount() - started > kHeadlessPatience)
            End(state, state.buttons[size_t(state.defaultButton)].result);
    });
    // If the loop returns without an answer, the box answers as Escape would, which may be 0.
    if (!state.ended) state.result = EscapeResult(state);
    RecordMessageBox(DeviceMessageBox{owner, state.caption, state.text, type, state.result});
    // The owner is re-enabled before the box is destroyed, then reactivated if it still exists.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    DestroyWindow(box);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return state.result;
}
