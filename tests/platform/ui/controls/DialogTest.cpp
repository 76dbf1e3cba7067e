// The controls made from dialog templates: the list menu's owner-drawn
// list answered by its dialog procedure, and a dialog holding one of each.
#include <string>
#include <vector>

#include "ControlHost.h"

namespace {

HMODULE Resources() {
    static HMODULE module = [] {
        std::string path = std::string(ZAVO_TEST_PROGRAM_DIR) + "/ListsTestResources.dll";
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }();
    return module;
}

struct MenuRun {
    int measured = 0;
    int drawn = 0;
    int activated = -1;
};

// What the list menu does: rows measured at least 18 pixels, drawn by the
// dialog, the dialog ended with the activated row.
INT_PTR CALLBACK MenuProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    auto* run = reinterpret_cast<MenuRun*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        HWND list = GetDlgItem(dialog, 1001);
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_ONECLICKACTIVATE, LVS_EX_ONECLICKACTIVATE);
        SendMessageW(list, LVM_SETBKCOLOR, 0, 0xE0FFE0);
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 200, const_cast<LPWSTR>(u"Col1"), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < 5; ++i) {
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            item.lParam = 100 + i;
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        LVITEMW state{};
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        SetFocus(list);
        return FALSE;
    }
    case WM_MEASUREITEM:
        ++run->measured;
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
            run->activated = int(item.lParam);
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
            static HWND tapped = nullptr;
            if (tapped == dialog) return;
            tapped = dialog;
            HWND list = GetDlgItem(dialog, 1001);
            POINT at{20, 2 * 18 + 9};
            ClientToScreen(list, &at);
            DeviceTap(at.x, at.y);
        },
        nullptr);
    MenuRun run;
    INT_PTR result = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(5), m_host, MenuProcedure, reinterpret_cast<LPARAM>(&run));
    DeviceSetModalIdleHook(nullptr, nullptr);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(run.activated, 102);
    EXPECT_EQ(run.measured, 1);  // asked once, of the dialog's own procedure
    EXPECT_GE(run.drawn, 5);
}

TEST_F(ListDialogTest, EveryListControlOpensFromATemplate) {
    ASSERT_NE(Resources(), nullptr);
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
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bar), 2);
    GetClientRect(dialog, &client);
    EXPECT_EQ(bar.bottom, client.bottom);
    DestroyWindow(dialog);
}

}  // namespace
