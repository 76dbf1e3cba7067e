// The dialog manager's keyboard over a template of buttons: Tab and
// Shift+Tab among tab stops, arrows within a group, Enter, Escape; and
// accelerators that need Shift or Ctrl.
#include <vector>

#include "UiFixture.h"
#include "platform/ui/Device.h"

namespace {

// Every WM_COMMAND the dialog procedure receives, in arrival order. Each step clears it before its
// key, so a step compares only the commands its own key produced.
std::vector<Command> g_commands;

// Records the control ID (low word) and notification code (high word) of each WM_COMMAND. It
// returns TRUE only for WM_INITDIALOG, so the dialog manager sets the first focus itself; every
// other message gets FALSE, so the default handling still runs.
INT_PTR CALLBACK KeysDialog(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) g_commands.push_back(Command{LOWORD(wParam), HIWORD(wParam)});
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A modeless dialog's loop: what the program's main loop does.
void Pump(HWND dialog) {
    MSG message;
    // Three rounds of draining the queue and then running the device until idle. This lets
    // messages that were posted while earlier ones were handled also be handled before the caller
    // checks the focus and the commands.
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        DeviceRunUntilIdle();
    }
}

// Shift is held around this one key only, so a step's modifier never leaks into the next step.
void Press(HWND dialog, UINT key, bool shift = false) {
    if (shift) DeviceKeyDown(VK_SHIFT);
    DeviceKey(key);
    if (shift) DeviceKeyUp(VK_SHIFT);
    Pump(dialog);
}

}  // namespace

TEST_F(UiTest, DialogKeysMoveTheFocusAndPressButtons) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND dialog = CreateDialogParamW(TestResources(), MAKEINTRESOURCEW(8), owner, KeysDialog, 0);
    ASSERT_NE(dialog, nullptr);
    Pump(dialog);
    g_commands.clear();
    // Controls are told apart by their dialog IDs. 1 and 2 are IDOK and IDCANCEL; the others come
    // from the template.
    auto id = [] { return GetDlgCtrlID(GetFocus()); };
    EXPECT_EQ(id(), 201);
    struct Step {
        UINT key;
        bool shift;
        int focusAfter;
        std::vector<Command> commands;
    };
    // Each step starts from the focus the previous step left, so the order matters. For example,
    // four Tabs from 201 reach 201 again, and Shift+Tab then walks back through 2, 1 and 202. Only
    // arrows, Enter, Space and Escape produce commands.
    const Step steps[] = {
        {VK_TAB, false, 202, {}},
        {VK_TAB, false, 1, {}},
        {VK_TAB, false, 2, {}},
        {VK_TAB, false, 201, {}},                   // wraps round
        {VK_TAB, true, 2, {}},                      // Shift+Tab goes back
        {VK_TAB, true, 1, {}},
        {VK_TAB, true, 202, {}},
        {VK_DOWN, false, 203, {{203, BN_CLICKED}}},  // arrows check auto radios
        {VK_DOWN, false, 202, {{202, BN_CLICKED}}},  // the disabled one is skipped, the group wraps
        {VK_UP, false, 203, {{203, BN_CLICKED}}},
        {VK_RETURN, false, 203, {{IDOK, BN_CLICKED}}},  // Enter: the default button
        {VK_TAB, false, 1, {}},
        {VK_TAB, false, 2, {}},
        {VK_RETURN, false, 2, {{IDCANCEL, BN_CLICKED}}},  // ... or the focused push button
        {VK_SPACE, false, 2, {{IDCANCEL, BN_CLICKED}}},
        {VK_ESCAPE, false, 2, {{IDCANCEL, BN_CLICKED}}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        g_commands.clear();
        Press(dialog, step.key, step.shift);
        EXPECT_EQ(id(), step.focusAfter);
        EXPECT_EQ(g_commands, step.commands);
    }
    // After the arrows, 203 is the checked radio, and 202 lost its check when the arrow moved off
    // it.
    EXPECT_EQ(IsDlgButtonChecked(dialog, 203), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 202), BST_UNCHECKED);
    // Space on the check box checks it; the default button can move.
    SetFocus(GetDlgItem(dialog, 201));
    Press(dialog, VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 201), BST_CHECKED);
    // DM_SETDEFID with 2 makes IDCANCEL the default. DM_GETDEFID then packs 2 with DC_HASDEFID,
    // and button 1 stops reporting DLGC_DEFPUSHBUTTON.
    SendMessageW(dialog, DM_SETDEFID, 2, 0);
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(2, DC_HASDEFID));
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 1), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
    g_commands.clear();
    // The focus is on check box 201, which is not a push button, so Enter goes to the new default,
    // and IDCANCEL's click is the only command.
    Press(dialog, VK_RETURN);
    EXPECT_EQ(g_commands, (std::vector<Command>{{2, BN_CLICKED}}));
    DestroyWindow(dialog);
}

TEST_F(UiTest, AcceleratorsMatchTheirShiftAndCtrlState) {
    HWND window = Make(WS_VISIBLE, 0, 26, 240, 268);
    HACCEL table = LoadAcceleratorsW(TestResources(), MAKEINTRESOURCEW(2));
    ASSERT_NE(table, nullptr);
    std::vector<int> commands;
    // Presses the key with the given modifiers held and lets TranslateAcceleratorW turn matching
    // keystrokes into WM_COMMAND. It returns the last command ID the window recorded, or 0 when
    // there is none. ClearMessages keeps one call's commands out of the next call.
    auto run = [&](std::initializer_list<UINT> held, UINT key) {
        for (UINT k : held) DeviceKeyDown(k);
        DeviceKey(key);
        for (UINT k : held) DeviceKeyUp(k);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (!TranslateAcceleratorW(window, table, &message)) DispatchMessageW(&message);
        DeviceRunUntilIdle();
        int last = 0;
        for (const Command& c : Commands(window)) last = c.id;
        ClearMessages();
        return last;
    };
    // The same key maps to different commands with and without Shift. An entry matches only when
    // the modifiers held are exactly its own.
    EXPECT_EQ(run({}, 0x74), 300);
    EXPECT_EQ(run({VK_SHIFT}, 0x74), 302);
    EXPECT_EQ(run({VK_CONTROL}, 0x43), 303);
    EXPECT_EQ(run({}, 0x43), 0);                    // C alone is no shortcut
    // Ctrl+C has an entry, but with Shift also held no entry matches, so an extra modifier defeats
    // the match.
    EXPECT_EQ(run({VK_CONTROL, VK_SHIFT}, 0x43), 0);  // nor Ctrl+Shift+C
    // GetKeyState keeps the high bit set while a key is down. The result is a SHORT, so that bit
    // also makes it negative, which the EXPECT_LT check reads. The state changes only after the
    // device has run until idle.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    DeviceKeyDown(VK_SHIFT);
    DeviceRunUntilIdle();
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    DeviceKeyUp(VK_SHIFT);
    DeviceRunUntilIdle();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Codes outside the virtual-key range read as 0 rather than failing.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(1000), 0);
    DestroyAcceleratorTable(table);
}
