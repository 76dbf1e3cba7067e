// msctls_updown32: a pair of arrows that steps a position within a range,
// optionally attached to a buddy window. With UDS_SETBUDDYINT the buddy
// shows the number; with a list box as buddy the control spins through the
// list's entries (the device's "spinner"). UDS_ARROWKEYS lets the buddy's
// arrow keys step it too.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {

namespace {

// Auto-repeat timer: a press steps once at once, again after kFirstRepeatMilliseconds, then every
// kRepeatMilliseconds while the arrow is held.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMilliseconds = 500;
constexpr UINT kRepeatMilliseconds = 100;

struct UpDownState {
    StateLife life;
    HWND window = nullptr;
    HWND buddy = nullptr;
    int minimum = 100;  // the platform's default range runs from 100 down to 0
    int maximum = 0;
    int position = 0;
    // Only 10 or 16; UDM_SETBASE refuses other values.
    int base = 10;
    int pressed = 0;  // +1 the increasing arrow, -1 the other, 0 none
};

// Buddies whose keys an up-down control takes (UDS_ARROWKEYS): the buddy's
// own procedure, and the control.
struct Subclass {
    WNDPROC original;
    HWND upDown;
};
// Guards the Subclasses table, which BuddyProcedure reads and SetBuddy and ReleaseBuddy change.
std::mutex g_subclassLock;
std::map<HWND, Subclass>& Subclasses() {
    static auto* table = new std::map<HWND, Subclass>;  // lives until the process ends
    return *table;
}

DWORD StyleOf(const UpDownState& state) { return DWORD(GetWindowLongW(state.window, GWL_STYLE)); }

bool IsListBox(HWND window) {
    WCHAR name[16] = {};
    // A null window is never a list box. The class name is compared without regard to case.
    return window && GetClassNameW(window, name, 16) && SameTextNoCase(name, u"ListBox");
}

// The range a list-box buddy gives: its entries.
void Range(const UpDownState& state, int& low, int& high, bool& reversed) {
    if (IsListBox(state.buddy)) {
        low = 0;
        high = std::max(0, int(SendMessageW(state.buddy, LB_GETCOUNT, 0, 0)) - 1);
        reversed = false;
        return;
    }
    reversed = state.minimum > state.maximum;
    low = std::min(state.minimum, state.maximum);
    high = std::max(state.minimum, state.maximum);
}

std::u16string FormatNumber(const UpDownState& state, int value) {
    bool hex = state.base == 16;
    std::u16string digits;
    // Hex reads the bits as unsigned, so -1 shows as 0xFFFFFFFF. Decimal negates through int64_t,
    // so INT_MIN does not overflow.
    unsigned magnitude = hex ? unsigned(value) : unsigned(value < 0 ? -int64_t(value) : value);
    do {
        unsigned digit = magnitude % unsigned(state.base);
        // Digits are built from the right; hex digits above 9 are uppercase.
        digits.insert(digits.begin(), char16_t(digit < 10 ? u'0' + digit : u'A' + digit - 10));
        magnitude /= unsigned(state.base);
    } while (magnitude);
    if (!hex && !(StyleOf(state) & UDS_NOTHOUSANDS))
        for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(digits.begin() + at, u',');
    if (hex) digits = u"0x" + digits;
    else if (value < 0) digits.insert(digits.begin(), u'-');
    return digits;
}

// The number the buddy shows; false when it shows none.
bool ReadBuddy(const UpDownState& state, int& value) {
    WCHAR text[64] = {};
    GetWindowTextW(state.buddy, text, 64);
    std::u16string s;
    for (const WCHAR* c = text; *c; ++c)
        if (*c != u',' && *c != u' ') s += *c;
    size_t at = 0;
    bool negative = false;
    int base = state.base;
    if (at < s.size() && s[at] == u'-') negative = true, ++at;
    // A 0x or 0X prefix switches to hex whatever the set base, so -0x10 reads as -16.
    if (s.size() >= at + 2 && s[at] == u'0' && (s[at + 1] == u'x' || s[at + 1] == u'X')) base = 16, at += 2;
    // Text that is empty, or holds only a sign or prefix, is not a number.
    if (at >= s.size()) return false;
    int64_t result = 0;
    for (; at < s.size(); ++at) {
        char16_t c = s[at];
        // 99 marks any character that is not a hex digit, so the check below rejects it in either
        // base, as it does a-f in base 10.
        int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : 99;
        if (digit >= base) return false;
        result = result * base + digit;
        // Values past INT32_MAX are refused, so the most negative int cannot be read.
        if (result > INT32_MAX) return false;
    }
    value = int(negative ? -result : result);
    return true;
}

// A list box gives its selection (none gives 0). With UDS_SETBUDDYINT, readable buddy text is
// clamped into the range and stored; unreadable text sets error and keeps the stored position.
// Otherwise the stored position is returned.
int CurrentPosition(UpDownState& state, bool* error = nullptr) {
    if (error) *error = false;
    if (IsListBox(state.buddy)) return std::max(0, int(SendMessageW(state.buddy, LB_GETCURSEL, 0, 0)));
    if (state.buddy && (StyleOf(state) & UDS_SETBUDDYINT)) {
        int value;
        if (ReadBuddy(state, value)) {
            int low, high;
            bool reversed;
            Range(state, low, high, reversed);
            state.position = std::clamp(value, low, high);
        } else if (error) {
            *error = true;
        }
    }
    return state.position;
}

// Copies the position to the buddy: as the list selection, or as formatted text with
// UDS_SETBUDDYINT. Otherwise nothing is shown.
void ShowPosition(UpDownState& state) {
    if (IsListBox(state.buddy)) {
        SendMessageW(state.buddy, LB_SETCURSEL, WPARAM(state.position), 0);
        return;
    }
    if (state.buddy && (StyleOf(state) & UDS_SETBUDDYINT)) SetWindowTextW(state.buddy, FormatNumber(state, state.position).c_str());
}

// One step of the arrows: +1 towards the maximum as the user sees it.
void Step(UpDownState& state, int direction) {
    int low, high;
    bool reversed;
    Range(state, low, high, reversed);
    int current = CurrentPosition(state);
    // A reversed range flips the step, so with the default 100..0 the up arrow moves 5 to 4,
    // towards maximum 0.
    int delta = reversed ? -direction : direction;
    int64_t wanted = int64_t(current) + delta;
    // Out of range without UDS_WRAP does nothing. With it, the value jumps to the other end, so in
    // 0..9 a step up from 9 gives 0.
    if (wanted < low || wanted > high) {
        if (!(StyleOf(state) & UDS_WRAP) || low == high) return;  // at the end: nothing changes
        wanted = wanted < low ? high : low;
    }
    NMUPDOWN change{};
    change.iPos = current;
    change.iDelta = delta;
    // A nonzero result from Notify cancels the step. IsWindow is checked after each outgoing
    // message because a handler may have destroyed the control.
    if (Notify(state.window, UDN_DELTAPOS, &change.hdr)) return;  // the parent refused
    if (!IsWindow(state.window)) return;
    state.position = int(wanted);
    ShowPosition(state);
    // A list box with LBS_NOTIFY is told of the selection change as if the user had made it.
    if (IsListBox(state.buddy) && (GetWindowLongW(state.buddy, GWL_STYLE) & LBS_NOTIFY)) Command(state.buddy, LBN_SELCHANGE);
    HWND parent = GetParent(state.window);
    if (!parent || !IsWindow(state.window)) return;
    UINT scroll = (StyleOf(state) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // The parent gets SB_THUMBPOSITION and then SB_ENDSCROLL, with the position in the 16-bit high
    // word.
    SendMessageW(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, state.position), reinterpret_cast<LPARAM>(state.window));
    SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, state.position), reinterpret_cast<LPARAM>(state.window));
}

LRESULT CALLBACK BuddyProcedure(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
    // The entry is copied under the lock and the lock is released before any call out, so Step and
    // the original procedure run without it. On WM_NCDESTROY the entry is erased, yet the message
    // still reaches the original procedure.
    Subclass subclass{};
    {
        std::lock_guard<std::mutex> guard(g_subclassLock);
        auto found = Subclasses().find(buddy);
        if (found == Subclasses().end()) return DefWindowProcW(buddy, message, wParam, lParam);
        subclass = found->second;
        if (message == WM_NCDESTROY) Subclasses().erase(found);
    }
    if (message == WM_KEYDOWN && IsWindow(subclass.upDown)) {
        UpDownState* state = StateOf<UpDownState>(subclass.upDown);
        StateUse<UpDownState> use(state);
        bool horizontal = state && (StyleOf(*state) & UDS_HORZ);
        UINT more = horizontal ? VK_RIGHT : VK_UP, less = horizontal ? VK_LEFT : VK_DOWN;
        // Only the two arrow keys along the control's axis are taken; all other keys, and all keys
        // while the control has no state, go to the buddy.
        if (state && (wParam == more || wParam == less)) {
            Step(*state, wParam == more ? 1 : -1);
            return 0;
        }
    }
    return CallWindowProcW(subclass.original, buddy, message, wParam, lParam);
}

void ReleaseBuddy(UpDownState& state) {
    if (!state.buddy) return;
    std::lock_guard<std::mutex> guard(g_subclassLock);
    auto found = Subclasses().find(state.buddy);
    // The buddy's original procedure is restored only when the entry belongs to this control. The
    // entry is erased even if the buddy window is already gone.
    if (found != Subclasses().end() && found->second.upDown == state.window) {
        if (IsWindow(state.buddy)) SetWindowLongPtrW(state.buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.original));
        Subclasses().erase(found);
    }
}

// Returns the previous buddy after releasing its subclass. A handle that is not a window leaves no
// buddy.
HWND SetBuddy(UpDownState& state, HWND buddy) {
    HWND previous = state.buddy;
    ReleaseBuddy(state);
    state.buddy = IsWindow(buddy) ? buddy : nullptr;
    if (!state.buddy) return previous;
    DWORD style = StyleOf(state);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        // Sit inside the buddy's edge, the buddy narrowed by our width.
        RECT own{}, other{};
        GetWindowRect(state.window, &own);
        GetWindowRect(state.buddy, &other);
        HWND parent = GetParent(state.window);
        // The buddy's screen rectangle is turned into the parent's client coordinates, where
        // MoveWindow places both windows.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&other), 2);
        // For example, a buddy 100 wide at x 10 with a 16-wide control under UDS_ALIGNRIGHT
        // becomes 84 wide at 10, with the control at 94. The width is at least SM_CXVSCROLL.
        int width = std::max<int>(own.right - own.left, GetSystemMetrics(SM_CXVSCROLL));
        int buddyWidth = std::max<int>(0, int(other.right - other.left) - width);
        int x = (style & UDS_ALIGNRIGHT) ? int(other.left) + buddyWidth : int(other.left);
        int buddyX = (style & UDS_ALIGNRIGHT) ? int(other.left) : int(other.left) + width;
        MoveWindow(state.buddy, buddyX, other.top, buddyWidth, other.bottom - other.top, TRUE);
        MoveWindow(state.window, x, other.top, width, other.bottom - other.top, TRUE);
    }
    if (style & UDS_ARROWKEYS) {
        std::lock_guard<std::mutex> guard(g_subclassLock);
        WNDPROC original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(state.buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProcedure)));
        // Keys then reach BuddyProcedure, which finds this entry by the buddy's handle.
        Subclasses()[state.buddy] = Subclass{original, state.window};
    }
    // A list-box buddy sets the start position from its selection.
    if (IsListBox(state.buddy)) state.position = CurrentPosition(state);
    return previous;
}

void Paint(UpDownState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.window, &client);
    bool horizontal = (StyleOf(state) & UDS_HORZ) != 0;
    bool enabled = IsWindowEnabled(state.window);
    // halves[0] is always the increasing arrow, so it is drawn sunken when pressed is +1.
    RECT halves[2];
    if (horizontal) {
        LONG middle = client.right / 2;
        halves[0] = RECT{middle, 0, client.right, client.bottom};  // increasing: right
        halves[1] = RECT{0, 0, middle, client.bottom};
    } else {
        LONG middle = client.bottom / 2;
        halves[0] = RECT{0, 0, client.right, middle};  // increasing: up
        halves[1] = RECT{0, middle, client.right, client.bottom};
    }
    COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    for (int half = 0; half < 2; ++half) {
        const RECT& box = halves[half];
        bool down = state.pressed == (half == 0 ? 1 : -1);
        FillSolid(dc, box, down ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE));
        FrameSolid(dc, box, GetSysColor(COLOR_WINDOWFRAME));
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        for (int i = 0; i < 3; ++i) {
            // Vertically the lines are 1, 3 and 5 pixels wide from top to bottom for up, and the
            // reverse for down. Horizontally the heights 5, 3 and 1 run left to right for the
            // right arrow.
            int grow = half == 0 ? i : 2 - i;  // the arrow's point towards its direction
            RECT line = horizontal ? RECT{cx - 1 + (half == 0 ? i : -i), cy - (2 - i), cx + (half == 0 ? i : -i), cy + (3 - i)}
                                   : RECT{cx - grow, cy - 1 + i, cx + grow + 1, cy + i};
            FillSolid(dc, line, ink);
        }
    }
}

// Splits the client area at the same middle as Paint: +1 for the upper or right half, -1 for the
// other, 0 outside.
int DirectionAt(UpDownState& state, POINT at) {
    RECT client{};
    GetClientRect(state.window, &client);
    if (!Contains(client, at)) return 0;
    if (StyleOf(state) & UDS_HORZ) return at.x >= client.right / 2 ? 1 : -1;
    return at.y < client.bottom / 2 ? 1 : -1;
}

LRESULT CALLBACK UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        UpDownState* state = AttachState<UpDownState>(window);
        state->window = window;
        // UDS_AUTOBUDDY takes the next window in z-order as the buddy.
        if (GetWindowLongW(window, GWL_STYLE) & UDS_AUTOBUDDY) SetBuddy(*state, GetWindow(window, GW_HWNDNEXT));
        return 0;
    }
    UpDownState* found = StateOf<UpDownState>(window);
    if (!found) return DefWindowProcW(window, message, wParam, lParam);
    StateUse<UpDownState> use(found);
    UpDownState& state = *found;
    switch (message) {
    // The buddy's subclass is released at WM_DESTROY, while the state is still attached.
    case WM_DESTROY: ReleaseBuddy(state); return 0;
    case WM_NCDESTROY: DetachState<UpDownState>(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) Paint(state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int direction = DirectionAt(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (!direction) return 0;
        // The focus goes to the buddy, where the number is.
        if (state.buddy && GetFocus() != state.buddy) SetFocus(state.buddy);
        state.pressed = direction;
        InvalidateRect(window, nullptr, FALSE);
        SetCapture(window);
        // One step at once. The timer is started only if that step's notifications left the window
        // alive.
        Step(state, direction);
        if (IsWindow(window)) SetTimer(window, kRepeatTimer, kFirstRepeatMilliseconds, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wParam != kRepeatTimer) return 0;
        if (!state.pressed) {
            KillTimer(window, kRepeatTimer);
            return 0;
        }
        // Each tick re-arms the timer at the shorter interval; a tick after release stops it.
        SetTimer(window, kRepeatTimer, kRepeatMilliseconds, nullptr);
        Step(state, state.pressed);
        return 0;
    case WM_LBUTTONUP:
    // Release or lost capture ends the repeat and redraws the arrow raised.
    case WM_CAPTURECHANGED:
        if (!state.pressed) return 0;
        state.pressed = 0;
        KillTimer(window, kRepeatTimer);
        if (GetCapture() == window) ReleaseCapture();
        InvalidateRect(window, nullptr, FALSE);
        return 0;

    case UDM_SETRANGE:
        // The low word is the maximum and the high word the minimum, both signed 16-bit. The
        // position is not re-clamped here.
        state.maximum = short(LOWORD(lParam));
        state.minimum = short(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE: return MAKELPARAM(state.maximum, state.minimum);
    case UDM_SETRANGE32:
        state.minimum = int(INT_PTR(wParam));
        state.maximum = int(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = state.minimum;
        if (lParam) *reinterpret_cast<int*>(lParam) = state.maximum;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int previous = CurrentPosition(state);
        int low, high;
        bool reversed;
        Range(state, low, high, reversed);
        // Returns the previous position, possibly refreshed from the buddy. The new value is
        // clamped, so 150 in 0..100 becomes 100.
        int wanted = message == UDM_SETPOS ? short(LOWORD(lParam)) : int(lParam);
        state.position = std::clamp(wanted, low, high);
        ShowPosition(state);
        return previous;
    }
    case UDM_GETPOS: {
        bool error = false;
        int position = CurrentPosition(state, &error);
        // Position in the low word; the high word is nonzero when the buddy text could not be
        // read.
        return MAKELPARAM(position, error ? 1 : 0);
    }
    case UDM_GETPOS32: {
        bool error = false;
        int position = CurrentPosition(state, &error);
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
        return position;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(state, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(state.buddy);
    case UDM_SETBASE: {
        if (wParam != 10 && wParam != 16) return 0;
        int previous = state.base;
        state.base = int(wParam);
        // The buddy is rewritten in the new base at once.
        ShowPosition(state);
        return previous;
    }
    case UDM_GETBASE: return state.base;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// Registers the up-down class name with UpDownProcedure.
void RegisterUpDown() { RegisterControlClass(UPDOWN_CLASSW, UpDownProcedure); }

}  // namespace platform::ui::controls
