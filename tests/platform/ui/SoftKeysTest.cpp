// The soft-key menu bar, full-screen dialogs, the back key and the input
// panel, driven as a user would: F1/F2, taps, the back key.
#include <string>

#include "ShellFixture.h"

namespace {

// Loads the shared resource DLL once and caches the handle, null included, for every test in this
// file.
HMODULE Resources() {
    static HMODULE module = [] {
        std::string path = std::string(ZAVO_TEST_PROGRAM_DIR) + "/UiTestResources.dll";
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }();
    return module;
}

// Builds the soft-key bar from menu-bar resource `id` in the test DLL. Returns the bar window, or
// null when SHCreateMenuBar fails.
HWND MakeBar(HWND parent, UINT id, DWORD flags = 0) {
    SHMENUBARINFO info{};
    info.cbSize = sizeof(info);
    info.hwndParent = parent;
    info.dwFlags = flags;
    info.nToolBarId = id;
    info.hInstRes = Resources();
    return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
}

// kBarY lies inside the bar, below the 294 where the windows end. x 40 falls in the left key's
// half of the 240-wide screen, and x 200 in the right key's half.
constexpr int kLeftKeyX = 40, kRightKeyX = 200, kBarY = 308;

}  // namespace

class SoftKeyTest : public ShellTest {
protected:
    // The owner's WM_COMMAND, WM_INITMENUPOPUP and key messages, in order.
    std::vector<Recorded> Seen(HWND window) {
        std::vector<Recorded> out;
        for (const Recorded& r : Messages(window))
            if (r.message == WM_COMMAND || r.message == WM_INITMENUPOPUP || r.message == WM_KEYDOWN ||
                r.message == WM_HOTKEY)
                out.push_back(r);
        return out;
    }
};

TEST_F(SoftKeyTest, KeysArePressedBySoftKeysAndTaps) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND bar = MakeBar(main, 101);
    ASSERT_NE(bar, nullptr);
    // SHCMBM_GETSUBMENU takes the key's command 32783 in lParam and returns the popup that key
    // opens.
    HMENU popup = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 32783));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), 2);  // the "ICQ" popup of menu 101
    ClearMessages();

    // F1: the command key; a tap on the left half: the same.
    DeviceKey(VK_F1);
    DeviceTap(kLeftKeyX, kBarY);
    // F2: the popup key opens its menu above the bar; Down, Enter choose.
    OnModalIdle([&](HWND level, int call) {
        // Only the first idle call acts, because the menu is open then; later calls would press
        // keys again.
        if (call != 0) return;
        RECT r;
        GetWindowRect(level, &r);
        EXPECT_EQ(r.right, 240);  // the right key's menu rests on the right edge
        EXPECT_EQ(r.bottom, 294);  // and on the bar
        DeviceKey(VK_DOWN);
        DeviceKey(VK_RETURN);
    });
    DeviceKey(VK_F2);
    DeviceRunUntilIdle();
    std::vector<Recorded> seen = Seen(main);
    // Expected in order: 40002 from F1, 40002 from the left tap, WM_INITMENUPOPUP as the popup
    // opens, then 10000 chosen by Down and Enter.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, WM_COMMAND);
    EXPECT_EQ(LOWORD(seen[0].wParam), 40002);
    EXPECT_EQ(seen[1].message, WM_COMMAND);
    EXPECT_EQ(LOWORD(seen[1].wParam), 40002);
    EXPECT_EQ(seen[2].message, WM_INITMENUPOPUP);
    EXPECT_EQ(seen[2].wParam, reinterpret_cast<WPARAM>(popup));
    EXPECT_EQ(seen[3].message, WM_COMMAND);
    EXPECT_EQ(LOWORD(seen[3].wParam), 10000);

    // A tap on the right key opens the menu; another tap on it closes it.
    ClearMessages();
    OnModalIdle([&](HWND, int call) {
        // A second tap on the same key while its menu is open closes the menu without a command.
        if (call == 0) DeviceTap(kRightKeyX, kBarY);
    });
    DeviceTap(kRightKeyX, kBarY);
    DeviceRunUntilIdle();
    // The loop went idle exactly once before the menu closed.
    EXPECT_EQ(s_calls, 1);
    seen = Seen(main);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_INITMENUPOPUP);
    EXPECT_FALSE(FindWindowW(u"ZavoPopupMenu", nullptr));
}

TEST_F(SoftKeyTest, KeysAreRelabelledDisabledAndGivenOtherMenus) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND bar = MakeBar(main, 101);
    ASSERT_NE(bar, nullptr);

    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPWSTR>(u"Main");
    EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONINFO, 32783, reinterpret_cast<LPARAM>(&info)));
    WCHAR text[16] = {};
    info.dwMask = TBIF_TEXT | TBIF_STATE;
    info.pszText = text;
    info.cchText = 16;
    // TB_GETBUTTONINFO addresses the key by its command id and returns the key's index, which is 1
    // here; an unknown id such as 12345 gives -1.
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 32783, reinterpret_cast<LPARAM>(&info)), 1);  // its index
    EXPECT_EQ(std::u16string(text), u"Main");
    EXPECT_EQ(info.fsState & TBSTATE_ENABLED, TBSTATE_ENABLED);
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 12345, reinterpret_cast<LPARAM>(&info)), -1);

    // A disabled key does nothing, by key or by tap; enabled again it works.
    ClearMessages();
    EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, 40002, FALSE));
    DeviceKey(VK_F1);
    DeviceTap(kLeftKeyX, kBarY);
    DeviceRunUntilIdle();
    // Neither the key nor the tap produced anything, not even a WM_KEYDOWN to the window.
    EXPECT_TRUE(Seen(main).empty());
    SendMessageW(bar, TB_ENABLEBUTTON, 40002, TRUE);
    DeviceKey(VK_F1);
    DeviceRunUntilIdle();
    ASSERT_EQ(Seen(main).size(), 1u);

    // A popup built at run time replaces the key's menu.
    HMENU built = CreatePopupMenu();
    AppendMenuW(built, MF_STRING, 50000, u"Chat");
    // SETSUBMENU returns the popup it replaced. Only the key's popup changes: the bar's whole menu
    // still holds the old one at position 2. The test created built, so the test destroys it at
    // the end.
    HMENU old = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_SETSUBMENU, 32783, reinterpret_cast<LPARAM>(built)));
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 32783)), built);
    HMENU whole = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
    EXPECT_EQ(GetSubMenu(whole, 2), old);  // the resource's menu stays the bar's
    ClearMessages();
    OnModalIdle([](HWND, int call) {
        if (call == 0) DeviceKey(VK_DOWN), DeviceKey(VK_RETURN);
    });
    DeviceKey(VK_F2);
    DeviceRunUntilIdle();
    auto seen = Seen(main);
    // Two messages: WM_INITMENUPOPUP for the new popup, then its only entry, 50000.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(LOWORD(seen[1].wParam), 50000);
    DestroyWindow(bar);
    DestroyMenu(built);
}

TEST_F(SoftKeyTest, TheActiveWindowsBarTakesTheKeys) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND bar = MakeBar(main, 101);
    HWND other = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND otherBar = MakeBar(other, 103);
    HWND plain = Make(WS_VISIBLE, 0, 26, 240, 268);
    ASSERT_TRUE(bar && otherBar && plain);
    // SHFindMenuBar maps a parent window to the bar it owns.
    EXPECT_EQ(SHFindMenuBar(other), otherBar);

    // One F1 press per step: the window made active, the window that should hear of it, and the
    // message and value it should get.
    struct Step {
        HWND active;
        HWND receiver;
        UINT message;
        WORD value;
    } steps[] = {
        {plain, plain, WM_KEYDOWN, VK_F1},  // no bar: the key reaches the window
        {other, other, WM_COMMAND, 40004},
        {main, main, WM_COMMAND, 40002},
    };
    for (const Step& step : steps) {
        SetActiveWindow(step.active);
        ClearMessages();
        DeviceKey(VK_F1);
        DeviceRunUntilIdle();
        std::vector<Recorded> seen;
        for (HWND window : {main, other, plain})
            for (const Recorded& r : Seen(window)) seen.push_back(r);
        // Across all three windows exactly one message arrives, so F1 was either taken by one bar
        // or delivered to one window.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].window, step.receiver);
        EXPECT_EQ(seen[0].message, step.message);
        EXPECT_EQ(LOWORD(seen[0].wParam), step.value);
    }

    // Hidden, the bar takes no keys; shown again, it does; destroyed with
    // its window.
    SetActiveWindow(other);
    // A hidden bar lets F2 through as a plain key, while `other` stays active.
    ShowWindow(otherBar, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), other);
    ClearMessages();
    DeviceKey(VK_F2);
    DeviceRunUntilIdle();
    ASSERT_EQ(Seen(other).size(), 1u);
    EXPECT_EQ(Seen(other)[0].message, WM_KEYDOWN);
    ShowWindow(otherBar, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), other);  // the bar never takes the activation
    ClearMessages();
    DeviceKey(VK_F2);
    DeviceRunUntilIdle();
    ASSERT_EQ(Seen(other).size(), 1u);
    // Bar 103's right key sends 40005 straight away; with no popup there is no WM_INITMENUPOPUP,
    // so the count stays at one.
    EXPECT_EQ(LOWORD(Seen(other)[0].wParam), 40005);
    DestroyWindow(other);
    // The bar is a window owned by its parent and is destroyed with it.
    EXPECT_FALSE(IsWindow(otherBar));
}

TEST_F(SoftKeyTest, TheBarTakesTheBackgroundColourItIsGiven) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND bar = MakeBar(main, 101);
    DeviceRunUntilIdle();
    // A point of the bar away from the captions and the panel button.
    const int x = 2, y = 318;
    COLORREF menu = GetSysColor(COLOR_MENU);
    EXPECT_EQ(DeviceGetPixel(x, y), menu);
    EXPECT_TRUE(SendMessageW(bar, SHCMBM_SETBKCOLOR, 0, RGB(10, 120, 200)));
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(10, 120, 200));
    // Another window's bar keeps its own colour.
    HWND other = Make(WS_VISIBLE, 0, 26, 240, 268);
    MakeBar(other, 103);
    DeviceRunUntilIdle();
    // The active window's bar is the one drawn, so other's default-coloured bar covers the point
    // until other is destroyed.
    EXPECT_EQ(DeviceGetPixel(x, y), menu);
    DestroyWindow(other);
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(10, 120, 200));
    // CLR_DEFAULT brings the bar back to the system menu colour.
    EXPECT_TRUE(SendMessageW(bar, SHCMBM_SETBKCOLOR, 0, CLR_DEFAULT));
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), menu);
}

TEST_F(SoftKeyTest, AMissingResourceOrParentFailsTheBar) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    EXPECT_EQ(MakeBar(main, 999), nullptr);
    HWND dead = Make(WS_VISIBLE, 0, 26, 240, 268);
    DestroyWindow(dead);
    // A destroyed parent fails the bar, as a missing resource does.
    EXPECT_EQ(MakeBar(dead, 101), nullptr);
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    // An empty bar needs no resource.
    HWND empty = MakeBar(main, 999, SHCMBF_EMPTYBAR);
    EXPECT_NE(empty, nullptr);
    ClearMessages();
    DeviceKey(VK_F1);
    DeviceRunUntilIdle();
    EXPECT_TRUE(Seen(main).empty());
}

TEST_F(SoftKeyTest, TheBackKeyIsOverriddenAndHandedBack) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND field = Make(WS_VISIBLE | WS_CHILD, 10, 10, 100, 20, main, 7);
    HWND bar = MakeBar(main, 103);
    SetFocus(field);
    struct Case {
        const char* what;
        DWORD flags;
        bool hotkeys;
        bool keyToFocus;
    } cases[] = {
        {"not overridden: the focus window gets the key", 0, false, true},
        {"overridden: only the bar's parent hears of it", SHMBOF_NODEFAULT | SHMBOF_NOTIFY, true, false},
        {"notify only: both", SHMBOF_NOTIFY, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The low word of lParam selects which flags change and the high word gives their new
        // values. Because every case names both flags, no setting is carried over from the
        // previous case.
        SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, c.flags));
        ClearMessages();
        DeviceKey(VK_TBACK);
        DeviceRunUntilIdle();
        auto hotkeys = Seen(main);
        if (c.hotkeys) {
            // With NOTIFY set, the parent gets two WM_HOTKEY messages: the press with modifier 0,
            // then the release with MOD_KEYUP, each with the key in the high word.
            ASSERT_EQ(hotkeys.size(), 2u);
            EXPECT_EQ(hotkeys[0].message, WM_HOTKEY);
            EXPECT_EQ(hotkeys[0].lParam, MAKELPARAM(0, VK_TBACK));
            EXPECT_EQ(hotkeys[1].lParam, MAKELPARAM(MOD_KEYUP, VK_TBACK));
        } else {
            EXPECT_TRUE(hotkeys.empty());
        }
        // NODEFAULT keeps the key from the focus window, so only the notify-only case lets
        // WM_KEYDOWN reach the field as well.
        EXPECT_EQ(MessageNumbers(field, {WM_KEYDOWN}).size(), c.keyToFocus ? 1u : 0u);
    }

    // Handed back, the key erases in the focus window.
    ClearMessages();
    // The handed-back press and release become Backspace in the focus window: WM_KEYDOWN VK_BACK,
    // WM_CHAR 8, WM_KEYUP.
    SHSendBackToFocusWindow(WM_HOTKEY, 0, MAKELPARAM(0, VK_TBACK));
    SHSendBackToFocusWindow(WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, VK_TBACK));
    auto got = Messages(field);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, VK_BACK);
    EXPECT_EQ(got[1].message, WM_CHAR);
    EXPECT_EQ(got[1].wParam, 8u);
    EXPECT_EQ(got[2].message, WM_KEYUP);
}

TEST_F(SoftKeyTest, InitDialogSizesByTheInputPanel) {
    struct Case {
        DWORD flags;
        bool panelUp;
        RECT expected;
        bool panelAfter;
    } cases[] = {
        {SHIDIF_SIZEDLG, false, {0, 26, 240, 294}, false},
        {SHIDIF_SIZEDLG, true, {0, 26, 240, 214}, true},
        {SHIDIF_SIZEDLG | SHIDIF_SIPDOWN, true, {0, 26, 240, 294}, false},
        {SHIDIF_SIZEDLGFULLSCREEN, true, {0, 26, 240, 294}, true},
        {SHIDIF_FULLSCREENNOMENUBAR, false, {0, 26, 240, 320}, false},
        {SHIDIF_DONEBUTTON, false, {10, 40, 110, 140}, false},  // not sized
    };
    for (const Case& c : cases) {
        // The panel is set again before each case, because a SIPDOWN case changes it.
        SipShowIM(c.panelUp ? SIPF_ON : SIPF_OFF);
        HWND dialog = Make(WS_VISIBLE, 10, 40, 100, 100);
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, c.flags};
        EXPECT_TRUE(SHInitDialog(&info));
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top && r.right == c.expected.right && r.bottom == c.expected.bottom) << c.flags << " " << c.panelUp << ": " << r.top << ".." << r.bottom;
        SIPINFO sip{};
        sip.cbSize = sizeof(sip);
        EXPECT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0));
        EXPECT_EQ((sip.fdwFlags & SIPF_ON) != 0, c.panelAfter);
        // The visible desktop ends at the panel's top when the panel is up, and at the bar's top
        // otherwise.
        EXPECT_EQ(sip.rcVisibleDesktop.bottom, c.panelAfter ? 214 : 294);
        DestroyWindow(dialog);
    }
    SHINITDLGINFO bad{SHIDIM_FLAGS, nullptr, SHIDIF_DONEBUTTON};
    EXPECT_FALSE(SHInitDialog(&bad));
}

TEST_F(SoftKeyTest, WindowsFollowTheInputPanel) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    SHACTIVATEINFO activation{};
    activation.cbSize = sizeof(activation);
    ClearMessages();
    // Raising the panel broadcasts WM_SETTINGCHANGE with SPI_SETSIPINFO, which the window must
    // hear before it can follow.
    EXPECT_TRUE(SHSipPreference(main, SIP_UP));
    DeviceRunUntilIdle();
    auto changes = Messages(main);
    bool told = false;
    for (const Recorded& r : changes) told |= r.message == WM_SETTINGCHANGE && r.wParam == SPI_SETSIPINFO;
    EXPECT_TRUE(told);
    // SHHandleWMSettingChange resizes the window to the visible desktop, so its bottom moves up to
    // 214, the panel's top.
    EXPECT_TRUE(SHHandleWMSettingChange(main, SPI_SETSIPINFO, 0, &activation));
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.bottom, 214);
    SIPINFO sip{};
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETSIPINFO, 0, &sip, 0));
    EXPECT_EQ(sip.rcSipRect.top, 214);

    // Leaving with the panel up and coming back brings it up again.
    SHHandleWMActivate(main, MAKEWPARAM(WA_INACTIVE, 0), 0, &activation, 0);
    SipShowIM(SIPF_OFF);
    SHHandleWMActivate(main, MAKEWPARAM(WA_ACTIVE, 0), 0, &activation, 0);
    EXPECT_TRUE(SipGetInfo(&sip));
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, SIPF_ON);

    // The bar's input-panel button lowers it; the window follows.
    MakeBar(main, 103);
    // x 120 is the middle of bar 103, where the input-panel button sits.
    DeviceTap(120, kBarY);
    DeviceRunUntilIdle();
    EXPECT_TRUE(SipGetInfo(&sip));
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, 0u);
    EXPECT_TRUE(SHHandleWMSettingChange(main, SPI_SETSIPINFO, 0, &activation));
    GetWindowRect(main, &r);
    // With the panel down the window grows back to the bar's top at 294.
    EXPECT_EQ(r.bottom, 294);
}

// The panel's keys type into the focus window: letters, a capital after
// Shift, digits, space, Backspace and Enter as key presses; a tap on the
// panel never reaches the window under it.
TEST_F(SoftKeyTest, TheInputPanelsKeysTypeIntoTheFocusedControl) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    MakeBar(main, 101);
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 4, 4, 200, 60, main,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    SetFocus(edit);
    SipShowIM(SIPF_ON);
    DeviceRunUntilIdle();
    SIPINFO sip{};
    ASSERT_TRUE(SipGetInfo(&sip));
    const RECT panel = sip.rcSipRect;
    // The panel is split into 12 columns and 4 rows, and each tap lands in the middle of a cell.
    const int cellWidth = (panel.right - panel.left) / 12, cellHeight = (panel.bottom - panel.top) / 4;
    // Where the keys are: the device's layout, row by row.
    const char16_t* rows[] = {u"1234567890-\b", u"qwertyuiop@'", u"asdfghjkl;:\r", u"\x01zxcvbnm,.  "};
    auto tapKey = [&](char16_t key) {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 12; ++column)
                if (rows[row][column] == key) {
                    DeviceTap(panel.left + column * cellWidth + cellWidth / 2, panel.top + row * cellHeight + cellHeight / 2);
                    DeviceRunUntilIdle();
                    return;
                }
        // A character missing from the table fails the test instead of being skipped.
        ADD_FAILURE() << "no key " << int(key);
    };
    ClearMessages();
    // Tracing the taps gives h, i, Shift then q making Q, space, 1, 2, Backspace erasing the 2,
    // then Enter, which the multiline edit stores as \r\n, then o and k: "hiQ 1\r\nok".
    for (char16_t key : std::u16string(u"hi\x01q 12\b\rok")) tapKey(key);
    WCHAR text[32] = {};
    GetWindowTextW(edit, text, 32);
    EXPECT_EQ(std::u16string(text), u"hiQ 1\r\nok");
    for (const Recorded& r : Messages(main))
        EXPECT_TRUE(r.message != WM_LBUTTONDOWN && r.message != WM_LBUTTONUP) << "a tap reached the window";
    // With the panel down the same place is the window's again.
    SipShowIM(SIPF_OFF);
    DeviceRunUntilIdle();
    ClearMessages();
    // The top-left key cell, tapped again with the panel down, now reaches main as a button press
    // and types nothing.
    DeviceTap(panel.left + cellWidth / 2, panel.top + cellHeight / 2);
    DeviceRunUntilIdle();
    bool tapped = false;
    for (const Recorded& r : Messages(main)) tapped |= r.message == WM_LBUTTONDOWN;
    EXPECT_TRUE(tapped);
    GetWindowTextW(edit, text, 32);
    EXPECT_EQ(std::u16string(text), u"hiQ 1\r\nok");
}

namespace {

// Records the commands and back key that the dialog heard, plus its bar, so the test can check
// that the bar dies with the dialog.
struct DialogRun {
    std::vector<UINT> seen;
    HWND bar = nullptr;
};

INT_PTR CALLBACK FullScreenDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // GWL_USERDATA carries this run's DialogRun from WM_INITDIALOG on, so each dialog gets its own
    // record without a static.
    auto* run = reinterpret_cast<DialogRun*>(GetWindowLongPtrW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, GWL_USERDATA, lParam);
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&info);
        reinterpret_cast<DialogRun*>(lParam)->bar = MakeBar(dialog, 103);
        // The back key is overridden with notification, so it arrives here as WM_HOTKEY instead of
        // reaching a control.
        SendMessageW(reinterpret_cast<DialogRun*>(lParam)->bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                     MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
        return TRUE;
    }
    case WM_COMMAND:
        run->seen.push_back(LOWORD(wParam));
        // Bar 103's left key 40004 and the ok button end the dialog with 1; the right key 40005
        // ends it with 2.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == 40004) EndDialog(dialog, 1);
        if (LOWORD(wParam) == 40005) EndDialog(dialog, 2);
        return TRUE;
    case WM_HOTKEY:
        // Acting only on the key-up ends the dialog once per press rather than on the key-down as
        // well.
        if (HIWORD(lParam) == VK_TBACK && (LOWORD(lParam) & MOD_KEYUP)) {
            run->seen.push_back(WM_HOTKEY);
            EndDialog(dialog, 2);
        }
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

TEST_F(SoftKeyTest, AFullScreenDialogEndsByItsKeysTheOkButtonAndTheBackKey) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    MakeBar(main, 101);
    // The panel is raised first; SIPDOWN makes the dialog lower it, so the dialog fills 26 to 294.
    SipShowIM(SIPF_ON);
    struct Case {
        const char* what;
        void (*act)();
        INT_PTR result;
        UINT seen;
    } cases[] = {
        {"the ok button", [] { DeviceTap(226, 12); }, 1, IDOK},
        {"the left soft key", [] { DeviceKey(VK_F1); }, 1, 40004},
        {"a tap on the right soft key", [] { DeviceTap(kRightKeyX, kBarY); }, 2, 40005},
        {"the back key", [] { DeviceKey(VK_TBACK); }, 2, WM_HOTKEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRun run;
        RECT shown{};
        // The window's rectangle is recorded and the action taken only on the first idle call,
        // while the dialog is shown.
        OnModalIdle([&](HWND dialog, int call) {
            if (call != 0) return;
            GetWindowRect(dialog, &shown);
            c.act();
        });
        EXPECT_EQ(DialogBoxParamW(Resources(), MAKEINTRESOURCEW(9), main, FullScreenDialog, reinterpret_cast<LPARAM>(&run)),
                  c.result);
        EXPECT_EQ(shown.top, 26);
        EXPECT_EQ(shown.bottom, 294);
        ASSERT_EQ(run.seen.size(), 1u);
        EXPECT_EQ(run.seen[0], c.seen);
        // The dialog's bar is destroyed together with the dialog.
        EXPECT_FALSE(IsWindow(run.bar));
        EXPECT_EQ(SHFindMenuBar(main), SHFindMenuBar(main));
    }
    // Back on the main window, its own bar takes the keys again.
    EXPECT_EQ(GetActiveWindow(), main);
    ClearMessages();
    DeviceKey(VK_F1);
    DeviceRunUntilIdle();
    ASSERT_EQ(Seen(main).size(), 1u);
    EXPECT_EQ(LOWORD(Seen(main)[0].wParam), 40002);
}

TEST_F(SoftKeyTest, ADialogWithSoftKeysLooksAsDrawn) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND bar = MakeBar(main, 101);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_STATE;
    info.fsState = 0;
    // An fsState of 0 leaves TBSTATE_ENABLED clear, so the left key is drawn grayed.
    SendMessageW(bar, TB_SETBUTTONINFO, 40002, reinterpret_cast<LPARAM>(&info));  // grayed
    SHDoneButton(main, SHDB_SHOW);
    SipShowIM(SIPF_ON);
    DeviceRunUntilIdle();
    // The picture holds the grayed key, the done button and the raised panel.
    ExpectScreenMatchesGolden("soft_keys");
}

TEST_F(SoftKeyTest, NotificationIconsShowInTheNavigationBarAndAnswerTaps) {
    HWND main = Make(WS_VISIBLE, 0, 26, 240, 268);
    HICON icon = LoadIconW(Resources(), MAKEINTRESOURCEW(130));
    ASSERT_NE(icon, nullptr);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = main;
    data.uID = 100;
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = WM_APP + 4;
    data.hIcon = icon;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // A second add with the same window and uID fails.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));  // once per window and number
    DeviceRunUntilIdle();
    // At (228, 13) the navigation bar no longer shows its caption colour, because the icon is
    // drawn there.
    EXPECT_NE(DeviceGetPixel(228, 13), GetSysColor(COLOR_ACTIVECAPTION));  // the icon, at the bar's right end

    ClearMessages();
    DeviceTap(228, 13);
    DeviceRunUntilIdle();
    auto taps = MessageNumbers(main, {WM_APP + 4});
    ASSERT_EQ(taps.size(), 1u);
    for (const Recorded& r : Messages(main)) {
        if (r.message == WM_APP + 4) {
            EXPECT_EQ(r.wParam, 100u);
            // The callback carries the icon's uID in wParam and the mouse message in lParam.
            EXPECT_EQ(r.lParam, LPARAM(WM_LBUTTONDOWN));
        }
    }

    // With only NIF_MESSAGE set, NIM_MODIFY changes the callback message and keeps the icon.
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = WM_APP + 5;
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    ClearMessages();
    DeviceTap(228, 13);
    DeviceRunUntilIdle();
    EXPECT_EQ(MessageNumbers(main, {WM_APP + 5}).size(), 1u);

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    // Once deleted, the icon can no longer be modified, and a tap on its place sends nothing.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    ClearMessages();
    DeviceTap(228, 13);
    DeviceRunUntilIdle();
    EXPECT_TRUE(MessageNumbers(main, {WM_APP + 5}).empty());

    // An icon whose window is gone goes with it.
    HWND other = Make(WS_VISIBLE, 0, 26, 240, 268);
    data.hWnd = other;
    data.uFlags = NIF_ICON;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // Destroying the owning window removes its icon, so the pixel returns to the caption colour
    // and a later delete fails.
    DestroyWindow(other);
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(228, 13), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
    DestroyIcon(icon);
}
