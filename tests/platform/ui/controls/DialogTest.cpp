// The controls made from dialog templates: the list menu's owner-drawn
// list answered by its dialog procedure, and a dialog holding one of each.
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"

namespace {

// Loads the test resource library once, on first use, and keeps its handle for the whole run; each
// test asserts that the handle is not null before using it.
HMODULE Resources() {
    static HMODULE module = [] {
        std::string path = std::string(ZAVO_TEST_PROGRAM_DIR) + "/ListsTestResources.dll";
        // The narrow path is widened one char at a time into UTF-16 for LoadLibraryW.
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }();
    return module;
}

// Filled in by MenuProcedure through the pointer it stores at WM_INITDIALOG; activated stays -1 if
// no row is activated.
struct MenuRun {
    int measured = 0;
    int drawn = 0;
    int activated = -1;
};

// What the list menu does: rows measured at least 18 pixels, drawn by the
// dialog, the dialog ended with the activated row.
INT_PTR CALLBACK MenuProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    // The MenuRun pointer is read on every message, but it is stored only when WM_INITDIALOG
    // arrives.
    auto* run = reinterpret_cast<MenuRun*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // lParam is the MenuRun passed to DialogBoxParamW; keeping it in DWL_USER lets later
        // messages reach it.
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        HWND list = GetDlgItem(dialog, 1001);
        // One-click activation makes a single tap send LVN_ITEMACTIVATE.
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_ONECLICKACTIVATE, LVS_EX_ONECLICKACTIVATE);
        SendMessageW(list, LVM_SETBKCOLOR, 0, 0xE0FFE0);
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 200, const_cast<LPWSTR>(u"Col1"), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < 5; ++i) {
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            // Each row's data is 100 plus its index, e.g. row 2 holds 102, so the data tells which
            // row was activated.
            item.lParam = 100 + i;
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        LVITEMW state{};
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        // The first row starts selected and focused.
        SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        SetFocus(list);
        // Returns FALSE because focus was set on the list here; TRUE would let the dialog manager
        // choose focus.
        return FALSE;
    }
    case WM_MEASUREITEM:
        ++run->measured;
        // Every row is 18 pixels high, which the idle hook relies on to find the third row.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
        return TRUE;
    case WM_DRAWITEM: {
        ++run->drawn;
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HBRUSH brush = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? 0xC4FFC4 : 0xE0FFE0);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_ITEMACTIVATE) {
            auto* activate = reinterpret_cast<NMITEMACTIVATE*>(lParam);
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = activate->iItem;
            SendMessageW(header->hwndFrom, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            // The row's data is fetched from the list, since the notification carries only its
            // index.
            run->activated = int(item.lParam);
            // The row index becomes the result of DialogBoxParamW.
            EndDialog(dialog, activate->iItem);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

class ListDialogTest : public ControlTest {};

TEST_F(ListDialogTest, ListMenuTemplateMeasuresDrawsAndActivatesThroughItsDialog) {
    ASSERT_NE(Resources(), nullptr);
    // At the first idle moment, tap the third row (rows are 18 pixels high).
    DeviceSetModalIdleHook(
        [](HWND dialog, void*) {
            // Static, so the hook taps only once per dialog although it runs at every idle moment.
            static HWND tapped = nullptr;
            if (tapped == dialog) return;
            tapped = dialog;
            HWND list = GetDlgItem(dialog, 1001);
            // Row 2 spans y 36 to 54, so 45 is its middle.
            POINT at{20, 2 * 18 + 9};
            ClientToScreen(list, &at);
            DeviceTap(at.x, at.y);
        },
        nullptr);
    MenuRun run;
    INT_PTR result = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(5), m_host, MenuProcedure, reinterpret_cast<LPARAM>(&run));
    // The hook is cleared right after the modal loop returns.
    DeviceSetModalIdleHook(nullptr, nullptr);
    // Result 2 and data 102 both identify the third row.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(run.activated, 102);
    EXPECT_EQ(run.measured, 1);  // asked once, of the dialog's own procedure
    EXPECT_GE(run.drawn, 5);
}

TEST_F(ListDialogTest, EveryListControlOpensFromATemplate) {
    ASSERT_NE(Resources(), nullptr);
    // Modeless and with no dialog procedure, so the template alone decides what is created.
    HWND dialog = CreateDialogParamW(Resources(), MAKEINTRESOURCEW(107), m_host, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    struct Expected {
        int id;
        const char16_t* className;
    };
    const Expected controls[] = {{1001, u"ListBox"},         {1002, u"msctls_updown32"},   {1095, u"ComboBox"},
                                 {1100, u"SysTabControl32"}, {1200, u"SysDateTimePick32"}, {1300, u"SysListView32"},
                                 {1400, u"ToolbarWindow32"}};
    for (const Expected& control : controls) {
        HWND window = GetDlgItem(dialog, control.id);
        ASSERT_NE(window, nullptr) << control.id;
        WCHAR name[32] = {};
        GetClassNameW(window, name, 32);
        EXPECT_EQ(std::u16string(name), control.className);
    }
    // The up-down found the list box as its buddy and sits at its right edge.
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1002, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(GetDlgItem(dialog, 1001)));
    // The combo box keeps the template's height for its list and shows a field.
    RECT combo{};
    GetWindowRect(GetDlgItem(dialog, 1095), &combo);
    EXPECT_LT(combo.bottom - combo.top, 30);
    // The toolbar took the dialog's bottom edge.
    RECT bar{}, client{};
    GetWindowRect(GetDlgItem(dialog, 1400), &bar);
    // Maps both corners from screen to dialog client coordinates so the bottom can be compared
    // with GetClientRect.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bar), 2);
    GetClientRect(dialog, &client);
    EXPECT_EQ(bar.bottom, client.bottom);
    DestroyWindow(dialog);
}

}  // namespace

namespace {

// A parent that destroys the control the moment it hears `s_fatal` from it.
UINT s_fatalNotify = 0;
// Set per case: a case uses either a notify code or a command code, and the other stays 0.
WORD s_fatalCommand = 0;
// Counts destructions so each case can check that exactly one happened.
int s_destroyed = 0;

LRESULT CALLBACK DestroyingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == s_fatalNotify) {
        // The sender is destroyed while it is still inside its own notification call; returning 0
        // then hands control back to the destroyed control.
        DestroyWindow(reinterpret_cast<NMHDR*>(lParam)->hwndFrom);
        ++s_destroyed;
        return 0;
    }
    // The lParam check limits this to commands sent by a control.
    if (message == WM_COMMAND && lParam && HIWORD(wParam) == s_fatalCommand) {
        DestroyWindow(reinterpret_cast<HWND>(lParam));
        ++s_destroyed;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class DestroyedInNotificationTest : public ControlTest {};

// Each control tells its parent something while the user acts; the parent
// destroys the control there; the control must not touch freed state.
TEST_F(DestroyedInNotificationTest, ControlsSurviveTheirParentDestroyingThem) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DestroyingParent;
    windowClass.lpszClassName = u"DestroyingParent";
    RegisterClassW(&windowClass);
    struct Case {
        const char* what;
        UINT notify;
        WORD command;
        std::function<HWND(HWND)> make;
        std::function<void(HWND)> act;
    };
    // Same steps as ControlTest::Tap, kept as a local lambda so the case lambdas can call it.
    auto tapAt = [](HWND control, int x, int y) {
        POINT at{x, y};
        ClientToScreen(control, &at);
        DeviceTap(at.x, at.y);
        DeviceRunUntilIdle();
    };
    const Case cases[] = {
        {"list view, activation", LVN_ITEMACTIVATE, 0,
         [](HWND parent) {
             HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 100, 100, parent,
                                         reinterpret_cast<HMENU>(1), nullptr, nullptr);
             // A mask of 0 makes lParam set the extended styles outright, here one-click
             // activation.
             SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_ONECLICKACTIVATE);
             LVITEMW item{};
             SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             return list;
         },
         [&](HWND list) {
             // LVM_GETITEMRECT reads the kind of rect from left, so LVIR_BOUNDS goes there; the
             // tap then lands at the row's vertical middle.
             RECT row{LVIR_BOUNDS, 0, 0, 0};
             SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
             tapAt(list, 10, (row.top + row.bottom) / 2);
         }},
        {"list view, change", LVN_ITEMCHANGING, 0,
         [](HWND parent) {
             HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 100, 100, parent,
                                         reinterpret_cast<HMENU>(1), nullptr, nullptr);
             LVITEMW item{};
             SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             return list;
         },
         [](HWND) { DeviceKey(VK_DOWN); DeviceRunUntilIdle(); }},
        {"combo box, choice", 0, CBN_SELENDOK,
         [](HWND parent) {
             HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 80,
                                          parent, reinterpret_cast<HMENU>(2), nullptr, nullptr);
             SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
             return combo;
         },
         [](HWND) { DeviceKey(0x73); DeviceKey(VK_RETURN); DeviceRunUntilIdle(); }},
        {"tab control, change", TCN_SELCHANGE, 0,
         [](HWND parent) {
             HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, parent,
                                         reinterpret_cast<HMENU>(3), nullptr, nullptr);
             TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"A"), 0, -1, 0};
             SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             // Inserting the item twice gives two tabs, so the right key has a tab to move to.
             SendMessageW(tabs, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
             return tabs;
         },
         [](HWND) { DeviceKey(VK_RIGHT); DeviceRunUntilIdle(); }},
        {"date picker, pick", DTN_DATETIMECHANGE, 0,
         [](HWND parent) {
             return CreateWindowExW(0, DATETIMEPICK_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent,
                                    reinterpret_cast<HMENU>(4), nullptr, nullptr);
         },
         [](HWND) { DeviceKey(0x73); DeviceKey(VK_RIGHT); DeviceKey(VK_RETURN); DeviceRunUntilIdle(); }},
    };
    // Each case gets a fresh parent and fresh statics, so one case's count cannot leak into the
    // next.
    for (const Case& c : cases) {
        // A top-level window of the destroying class, not the host, so the destruction happens
        // inside DestroyingParent.
        HWND parent = CreateWindowExW(0, u"DestroyingParent", u"", WS_VISIBLE, 0, 26, 240, 200, nullptr, nullptr,
                                      nullptr, nullptr);
        s_fatalNotify = c.notify;
        s_fatalCommand = c.command;
        s_destroyed = 0;
        HWND control = c.make(parent);
        DeviceRunUntilIdle();
        // Keys go to the focused control, so focus is set before acting.
        SetFocus(control);
        c.act(control);
        // One destruction means the chosen notification reached the parent exactly once.
        EXPECT_EQ(s_destroyed, 1) << c.what;
        EXPECT_FALSE(IsWindow(control)) << c.what;
        // The parent is top-level and not a child of the host, so TearDown would not destroy it.
        DestroyWindow(parent);
        DeviceRunUntilIdle();
    }
}

}  // namespace
