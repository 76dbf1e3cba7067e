/*
 * Checks that resources compiled into a test DLL load through the Win32 calls a program uses:
 * strings, menus and soft-key menu-bar records, icons and bitmaps drawn into a memory DC,
 * accelerator tables, and dialog templates run modally. Every test reaches the DLL through one
 * lazily loaded module handle. The dialog test passes a DialogRun record as the init parameter, so
 * the dialog procedure can report what it saw after the modal loop has returned.
 */
#include "UiFixture.h"
#include "platform/ui/Device.h"

#include <string>

namespace {

// Loads the DLL on first use and returns the same handle afterwards. A failed load is cached as
// null too, which is why the tests assert the handle before using it.
HMODULE Resources() {
    static HMODULE module = [] {
        std::string path = std::string(ZAVO_TEST_PROGRAM_DIR) + "/UiTestResources.dll";
        // The wide API takes a char16_t string, built here by copying each char of the narrow
        // path.
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }();
    return module;
}

}  // namespace

TEST_F(UiTest, StringsMenusAndMenuBarsLoadByNumber) {
    HMODULE module = Resources();
    ASSERT_NE(module, nullptr);
    WCHAR text[32];
    // LoadStringW returns the number of characters copied without the terminator, and "Menu items"
    // has 10.
    EXPECT_EQ(LoadStringW(module, 10100, text, 32), 10);
    EXPECT_EQ(std::u16string(text), u"Menu items");

    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(101));
    ASSERT_NE(menu, nullptr);
    // Menu 101's top level holds a checked command at position 0, a separator at 1, a popup at 2
    // and another command at 3.
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 32784u);
    EXPECT_EQ(GetMenuState(menu, 32784, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    HMENU popup = GetSubMenu(menu, 2);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), 2);
    // A by-command lookup also searches submenus, so 10001, which lives in the popup, is found
    // through the top-level handle.
    EXPECT_EQ(GetMenuState(menu, 10001, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);  // found inside the popup
    EXPECT_EQ(GetMenuItemID(menu, 3), 32786u);
    // CheckMenuItem returns the previous check state, so MF_CHECKED here shows that the item was
    // checked before this call cleared it.
    EXPECT_EQ(CheckMenuItem(menu, 32784, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 32784, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_TRUE(DestroyMenu(menu));
    // Destroying the parent menu also destroys its popup, so the popup handle now reports -1.
    EXPECT_EQ(GetMenuItemCount(popup), -1);  // destroyed with its menu

    // The menu-bar record with the same number 101 describes two soft keys: a plain command key
    // (popupIndex -1) sending 40002, and a key labelled "Menu" that opens popup 0.
    const ZavoMenuBarResource* bar = FindMenuBarResource(module, 101);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->keyCount, 2u);
    EXPECT_EQ(bar->keys[0].command, 40002u);
    EXPECT_EQ(bar->keys[0].popupIndex, -1);
    EXPECT_EQ(std::u16string(bar->keys[1].text), u"Menu");
    EXPECT_EQ(bar->keys[1].popupIndex, 0);
    EXPECT_EQ(LoadMenuW(module, MAKEINTRESOURCEW(999)), nullptr);
}

TEST_F(UiTest, IconsAndBitmapsLoadFromTheirPictures) {
    HMODULE module = Resources();
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(130));
    ASSERT_NE(icon, nullptr);
    // Resource 129 is a bitmap, and LoadIconW only looks among icon resources.
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(129)), nullptr);  // a bitmap is not an icon
    HDC dc = CreateCompatibleDC(nullptr);
    // A 20 by 16 canvas is large enough for both the 16 by 16 icon and the 20 by 10 bitmap drawn
    // later. It is filled white so that transparent pixels show as white.
    HBITMAP canvas = CreateCompatibleBitmap(dc, 20, 16);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 20, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 8, 8), RGB(220, 30, 30));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));  // transparent corner

    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(129));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    // Pure green is the transparent key: bitmap pixels of that colour leave the white beneath, so
    // (2,2) reads blue while (15,2) stays white.
    EXPECT_TRUE(TransparentImage(dc, 0, 0, 20, 10, bitmap, 0, 0, 20, 10, RGB(0, 255, 0)));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 15, 2), RGB(255, 255, 255));  // keyed out
    // The DC's original bitmap is selected back before the canvas is deleted, because GDI does not
    // delete a bitmap that is still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyIcon(icon);
}

TEST_F(UiTest, AcceleratorsTurnKeysIntoCommands) {
    HWND window = Make(WS_VISIBLE, 0, 26, 240, 268);
    HACCEL table = LoadAcceleratorsW(Resources(), MAKEINTRESOURCEW(2));
    ASSERT_NE(table, nullptr);
    // 0x74 is VK_F5, as the variable's name says.
    MSG f5{window, WM_KEYDOWN, 0x74, 1, 0, {}}, a{window, WM_CHAR, 'a', 1, 0, {}}, b{window, WM_CHAR, 'b', 1, 0, {}};
    // A nonzero result means a table entry matched and WM_COMMAND was sent; 'b' has no entry, so
    // that call returns 0 and sends nothing.
    EXPECT_EQ(TranslateAcceleratorW(window, table, &f5), 1);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &a), 1);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &b), 0);
    std::vector<WPARAM> commands;
    for (const Recorded& r : Messages(window))
        if (r.message == WM_COMMAND) commands.push_back(r.wParam);
    // Accelerator commands carry 1 in the high word of wParam, which tells them apart from menu
    // commands: 300 comes from F5 and 301 from 'a', in the order pressed.
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(300, 1), MAKEWPARAM(301, 1)}));
    DestroyAcceleratorTable(table);
}

namespace {

// Filled in by DialogProcedure: the handle and init parameter at WM_INITDIALOG, then the focus and
// the rectangle of control 1001 when Cancel arrives. This lets the test inspect them after the
// dialog is gone.
struct DialogRun {
    HWND dialog = nullptr;
    HWND focusAtStart = nullptr;
    RECT firstControl{};
    LPARAM parameter = 0;
};

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Static because a dialog procedure has nowhere else to keep the pointer between messages;
    // each WM_INITDIALOG sets it again for the current dialog.
    static DialogRun* run;
    if (message == WM_INITDIALOG) {
        run = reinterpret_cast<DialogRun*>(lParam);
        run->dialog = dialog;
        run->parameter = lParam;
        // Returning TRUE lets the dialog manager put the focus on the first tab stop, which the
        // test checks later.
        return TRUE;
    }
    // The idle hook presses Escape, and the dialog manager turns that into WM_COMMAND with
    // IDCANCEL.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        run->focusAtStart = GetFocus();
        GetWindowRect(GetDlgItem(dialog, 1001), &run->firstControl);
        // The 42 passed to EndDialog becomes DialogBoxParamW's return value.
        EndDialog(dialog, 42);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

TEST_F(UiTest, DialogTemplatesMakeTheirControlsAndRunModally) {
    WNDCLASSW control{};
    control.lpfnWndProc = Record;
    control.lpszClassName = u"ZavoTestControl";
    // The class is registered before any dialog is built, so a template that names it can create
    // its control.
    RegisterClassW(&control);
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    // The hook runs each time the modal loop has nothing left to do. Pressing Escape there ends
    // the dialog, so DialogBoxParamW returns instead of blocking the test.
    DeviceSetModalIdleHook([](HWND, void*) { DeviceKey(VK_ESCAPE); }, nullptr);
    DialogRun run;
    INT_PTR result = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(5), owner, DialogProcedure,
                                     reinterpret_cast<LPARAM>(&run));
    // The hook is cleared right away, so no later modal loop is ended by a stray Escape.
    DeviceSetModalIdleHook(nullptr, nullptr);
    EXPECT_EQ(result, 42);
    EXPECT_NE(run.dialog, nullptr);
    EXPECT_FALSE(IsWindow(run.dialog));
    // The owner is disabled while the modal dialog runs and must be enabled again once it ends.
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Focus went to the first tab stop; the control sits 4 dialog units in,
    // which is a few pixels at the dialog font.
    EXPECT_NE(run.focusAtStart, nullptr);
    EXPECT_GT(run.firstControl.left, 0);
    EXPECT_LT(run.firstControl.left, 12);
    EXPECT_GT(run.firstControl.right - run.firstControl.left, 50);
    // A control whose class does not exist fails the whole dialog.
    EXPECT_EQ(DialogBoxParamW(Resources(), MAKEINTRESOURCEW(6), owner, DialogProcedure, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(owner));
}
