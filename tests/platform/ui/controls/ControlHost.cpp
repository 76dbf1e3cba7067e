/*
 * Implements the shared fixture: a top-level ControlHost window whose procedure turns each
 * WM_NOTIFY, WM_COMMAND, scroll, measure and draw message from its children into one text line in
 * s_log, such as "CBN_DROPDOWN 200" or "LVN_ITEMCHANGED 2 0>3". SetUp resets the device and every
 * static before creating the host, so nothing carries over between tests. Tap and Key run the
 * device until idle, so the notifications they cause are logged before the caller calls Take.
 */
#include "ControlHost.h"

// These are static because the window procedure has no fixture pointer; SetUp resets each of them
// before every test.
std::vector<std::string> ControlTest::s_log;
UINT ControlTest::s_measuredHeight = 0;
LRESULT ControlTest::s_refuseChanging = FALSE;
std::vector<UINT> ControlTest::s_drawn;

namespace {

// Known codes become their names; any other code becomes NOTIFY_ plus its signed value, so
// unexpected notifications still appear in the log.
std::string NotifyName(UINT code) {
    switch (code) {
    case NM_CLICK: return "NM_CLICK";
    case NM_DBLCLK: return "NM_DBLCLK";
    case NM_RETURN: return "NM_RETURN";
    case NM_SETFOCUS: return "NM_SETFOCUS";
    case NM_KILLFOCUS: return "NM_KILLFOCUS";
    case LVN_ITEMCHANGING: return "LVN_ITEMCHANGING";
    case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    case LVN_INSERTITEM: return "LVN_INSERTITEM";
    case LVN_DELETEITEM: return "LVN_DELETEITEM";
    case LVN_DELETEALLITEMS: return "LVN_DELETEALLITEMS";
    case LVN_ITEMACTIVATE: return "LVN_ITEMACTIVATE";
    case LVN_KEYDOWN: return "LVN_KEYDOWN";
    case TCN_SELCHANGE: return "TCN_SELCHANGE";
    case TCN_SELCHANGING: return "TCN_SELCHANGING";
    case TCN_KEYDOWN: return "TCN_KEYDOWN";
    case UDN_DELTAPOS: return "UDN_DELTAPOS";
    case DTN_DATETIMECHANGE: return "DTN_DATETIMECHANGE";
    case DTN_DROPDOWN: return "DTN_DROPDOWN";
    case DTN_CLOSEUP: return "DTN_CLOSEUP";
    default: return "NOTIFY_" + std::to_string(int(code));
    }
}

}  // namespace

LRESULT CALLBACK ControlTest::HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        std::string line = NotifyName(header->code);
        switch (header->code) {
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED: {
            auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Writes the item, then the old and new state joined by >, e.g. item 2 going from 0 to
            // selected and focused (3) logs " 2 0>3".
            line += " " + std::to_string(change->iItem) + " " + std::to_string(change->uOldState) + ">" +
                    std::to_string(change->uNewState);
            break;
        }
        case NM_CLICK:
        case NM_DBLCLK:
        case LVN_ITEMACTIVATE: {
            // The list view's NMITEMACTIVATE; other controls send a bare NMHDR.
            if (GetDlgCtrlID(header->hwndFrom) >= 100 && GetDlgCtrlID(header->hwndFrom) < 200)
                line += " " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem);
            break;
        }
        case LVN_INSERTITEM:
        case LVN_DELETEITEM: line += " " + std::to_string(reinterpret_cast<NMLISTVIEW*>(lParam)->iItem); break;
        case LVN_KEYDOWN: line += " " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey); break;
        case UDN_DELTAPOS: {
            auto* delta = reinterpret_cast<NMUPDOWN*>(lParam);
            // A plus sign is added only for non-negative deltas, because to_string already writes
            // the minus; e.g. position 5 logs " 5+1" for a delta of 1 and " 5-1" for a delta of
            // -1.
            line += " " + std::to_string(delta->iPos) + (delta->iDelta >= 0 ? "+" : "") + std::to_string(delta->iDelta);
            break;
        }
        case DTN_DATETIMECHANGE: {
            auto* change = reinterpret_cast<NMDATETIMECHANGE*>(lParam);
            // GDT_NONE means the control holds no date, so the date fields are not read.
            if (change->dwFlags == GDT_NONE)
                line += " none";
            else
                line += " " + std::to_string(change->st.wYear) + "-" + std::to_string(change->st.wMonth) + "-" +
                        std::to_string(change->st.wDay);
            break;
        }
        default: break;
        }
        s_log.push_back(line);
        // Only these changing notifications get s_refuseChanging back, so a test can make the
        // control refuse a change; all others return 0.
        if (header->code == LVN_ITEMCHANGING || header->code == TCN_SELCHANGING || header->code == UDN_DELTAPOS)
            return s_refuseChanging;
        return 0;
    }
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        WCHAR name[32] = {};
        // A null lParam means no control sent the command, so the class name stays empty.
        if (from) GetClassNameW(from, name, 32);
        std::u16string cls = name;
        std::string code = std::to_string(HIWORD(wParam));
        if (cls == u"ComboBox") {
            static const char* names[] = {"", "CBN_SELCHANGE", "CBN_DBLCLK", "CBN_SETFOCUS", "CBN_KILLFOCUS", "CBN_EDITCHANGE",
                                          "CBN_EDITUPDATE", "CBN_DROPDOWN", "CBN_CLOSEUP", "CBN_SELENDOK", "CBN_SELENDCANCEL"};
            // A code past the table's end keeps the decimal form set above.
            if (HIWORD(wParam) <= 10) code = names[HIWORD(wParam)];
        } else if (cls == u"ListBox") {
            static const char* names[] = {"", "LBN_SELCHANGE", "LBN_DBLCLK", "LBN_SELCANCEL", "LBN_SETFOCUS", "LBN_KILLFOCUS"};
            if (HIWORD(wParam) <= 5) code = names[HIWORD(wParam)];
        } else if (!from) {
            code = "WM_COMMAND";
        }
        // Each line ends with the sender's id, taken from the low word.
        s_log.push_back(code + " " + std::to_string(LOWORD(wParam)));
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // Only scroll messages from a scroll bar control (non-null lParam) are logged; the high
        // word is cast to short so the position prints with its sign.
        if (lParam) s_log.push_back(std::string(message == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ") +
                                    std::to_string(LOWORD(wParam)) + " " + std::to_string(short(HIWORD(wParam))));
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        s_log.push_back("WM_MEASUREITEM " + std::to_string(measure->CtlType));
        // A zero s_measuredHeight leaves the height the control proposed.
        if (s_measuredHeight) measure->itemHeight = s_measuredHeight;
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The itemID is recorded so tests can check which rows were drawn and in what order.
        s_drawn.push_back(draw->itemID);
        // Selected rows blue, others light grey, each with a dark mark
        // whose length tells the row apart.
        COLORREF fill = (draw->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(230, 230, 230);
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        // The mark is 2 pixels high and 2 + itemID % 50 pixels wide, e.g. item 7 gives a 9-pixel
        // mark, so rows within 50 of each other draw differently.
        RECT mark{draw->rcItem.left + 2, draw->rcItem.top + 2, draw->rcItem.left + 4 + LONG(draw->itemID % 50),
                  draw->rcItem.top + 4};
        HBRUSH dark = CreateSolidBrush(RGB(40, 40, 40));
        FillRect(draw->hDC, &mark, dark);
        DeleteObject(dark);
        return TRUE;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ControlTest::SetUp() {
    // Checking the headless backend first stops the test before any window is made on another
    // device.
    ASSERT_EQ(GetDeviceBackend(), DeviceBackend::Headless);
    DeviceReset();
    s_log.clear();
    s_drawn.clear();
    s_measuredHeight = 0;
    s_refuseChanging = FALSE;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProcedure;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"ControlHost";
    RegisterClassW(&windowClass);
    m_host = CreateWindowExW(0, u"ControlHost", u"Host", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_host, nullptr);
    DeviceRunUntilIdle();
}

void ControlTest::TearDown() {
    // IsWindow skips the call if a test already destroyed the host; destroying the host also
    // destroys its child controls.
    if (IsWindow(m_host)) DestroyWindow(m_host);
    DeviceRunUntilIdle();
}

HWND ControlTest::MakeControl(LPCWSTR className, DWORD style, int x, int y, int width, int height, UINT id,
                              LPCWSTR text) {
    // WS_CHILD and WS_VISIBLE are always added, and the id travels in the menu-handle slot, as
    // Win32 child windows require.
    HWND control = CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height, m_host,
                                   reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, nullptr);
    return control;
}

void ControlTest::Tap(HWND control, int x, int y) {
    POINT at{x, y};
    // DeviceTap takes screen coordinates, so the client point is converted first.
    ClientToScreen(control, &at);
    DeviceTap(at.x, at.y);
    DeviceRunUntilIdle();
}

void ControlTest::Key(UINT key) {
    DeviceKey(key);
    DeviceRunUntilIdle();
}

std::vector<std::string> ControlTest::Take() {
    std::vector<std::string> taken;
    // Swapping leaves s_log empty, so each call returns only what arrived since the previous one.
    taken.swap(s_log);
    return taken;
}
