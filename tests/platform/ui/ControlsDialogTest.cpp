// The dialog holding every control, standard and common, opened from its
// template: what it looks like, and the notifications its dialog procedure
// hears while taps and keys drive each control.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/Device.h"
#include "controls/GoldenImage.h"

namespace {

// Control ids from dialog template 7. The tests look the controls up by these ids, and the
// script's expected lines begin with them.
enum : int {
    kName = 101,
    kRemember = 103,
    kAnimated = 105,
    kMultiLine = 108,
    kIcon = 111,
    kGroups = 112,
    kGroupSpin = 113,
    kProxy = 114,
    kResults = 115,
    kPages = 116,
    kBirthday = 117,
    kStatusBar = 118,
};
// Toolbar command ids, as they arrive in the low word of WM_COMMAND.
constexpr int kOnline = 4001, kAway = 4002, kFind = 4003;

// Every line the dialog procedure records, in the form "id name". The script compares it after
// each step and then clears it.
std::vector<std::string> g_heard;

// Names a WM_COMMAND code by the class of the control that sent it, falling back to the number. A
// command with no sending window is named "menu".
std::string CommandName(HWND from, WORD code) {
    if (!from) return "menu";
    WCHAR name[32] = {};
    GetClassNameW(from, name, 32);
    std::u16string cls = name;
    if (cls == u"ComboBox") {
        // The tables are indexed by code, so entry 0 is empty, and codes past the end of a table
        // fall through to the number.
        static const char* names[] = {"", "CBN_SELCHANGE", "CBN_DBLCLK", "CBN_SETFOCUS", "CBN_KILLFOCUS", "CBN_EDITCHANGE",
                                      "CBN_EDITUPDATE", "CBN_DROPDOWN", "CBN_CLOSEUP", "CBN_SELENDOK", "CBN_SELENDCANCEL"};
        if (code <= 10) return names[code];
    } else if (cls == u"ListBox") {
        static const char* names[] = {"", "LBN_SELCHANGE", "LBN_DBLCLK", "LBN_SELCANCEL", "LBN_SETFOCUS", "LBN_KILLFOCUS"};
        if (code <= 5) return names[code];
    } else if (cls == u"Edit" || cls == u"RichInk") {
        switch (code) {
        case EN_SETFOCUS: return "EN_SETFOCUS";
        case EN_KILLFOCUS: return "EN_KILLFOCUS";
        case EN_CHANGE: return "EN_CHANGE";
        case EN_UPDATE: return "EN_UPDATE";
        default: break;
        }
    } else if (cls == u"Button" && code == BN_CLICKED) {
        return "BN_CLICKED";
    } else if (cls == u"ToolbarWindow32" && code == 0) {
        return "toolbar";
    }
    return std::to_string(code);
}

std::string NotifyName(UINT code) {
    switch (code) {
    case NM_CLICK: return "NM_CLICK";
    case NM_SETFOCUS: return "NM_SETFOCUS";
    case NM_KILLFOCUS: return "NM_KILLFOCUS";
    case LVN_ITEMCHANGING: return "LVN_ITEMCHANGING";
    case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    case LVN_ITEMACTIVATE: return "LVN_ITEMACTIVATE";
    case LVN_KEYDOWN: return "LVN_KEYDOWN";
    case TCN_SELCHANGING: return "TCN_SELCHANGING";
    case TCN_SELCHANGE: return "TCN_SELCHANGE";
    case TCN_KEYDOWN: return "TCN_KEYDOWN";
    case UDN_DELTAPOS: return "UDN_DELTAPOS";
    case DTN_DATETIMECHANGE: return "DTN_DATETIMECHANGE";
    case DTN_DROPDOWN: return "DTN_DROPDOWN";
    case DTN_CLOSEUP: return "DTN_CLOSEUP";
    default: return "notify " + std::to_string(int(code));
    }
}

// What a dialog of the program does at its start: fills its lists. The
// date is fixed so the picture does not change with the day.
void FillEveryControl(HWND dialog) {
    // Three groups are added and the first is selected, so the spinner steps in the script start
    // from index 0.
    for (const char16_t* group : {u"General", u"Friends", u"Work"})
        SendDlgItemMessageW(dialog, kGroups, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group));
    SendDlgItemMessageW(dialog, kGroups, LB_SETCURSEL, 0, 0);
    for (const char16_t* proxy : {u"No proxy", u"HTTP", u"SOCKS4", u"SOCKS5"})
        SendDlgItemMessageW(dialog, kProxy, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(proxy));
    SendDlgItemMessageW(dialog, kProxy, CB_SETCURSEL, 0, 0);

    HWND results = GetDlgItem(dialog, kResults);
    // One-click activation makes a single tap send LVN_ITEMACTIVATE, which the script expects
    // after NM_CLICK.
    SendMessageW(results, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"Nick", 120}, {u"ICQ#", 100}};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, columns[i].width, const_cast<LPWSTR>(columns[i].title), 0, 0, 0, 0};
        SendMessageW(results, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
    }
    const char16_t* rows[][2] = {{u"Alice", u"123456"}, {u"Борис", u"234567"}, {u"Carol", u"345678"}};
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(rows[i][0]);
        SendMessageW(results, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The subitem text goes through LVM_SETITEMTEXTW with the row index in wParam, after the
        // row exists.
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(rows[i][1]);
        SendMessageW(results, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }

    int index = 0;
    for (const char16_t* page : {u"General", u"Home", u"Work"}) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<LPWSTR>(page);
        SendDlgItemMessageW(dialog, kPages, TCM_INSERTITEMW, WPARAM(index++), reinterpret_cast<LPARAM>(&tab));
    }

    SYSTEMTIME birthday{};
    birthday.wYear = 1990;
    birthday.wMonth = 5;
    birthday.wDay = 17;
    // Because the day is fixed, the script's next-day step reads back as day 18 and its month step
    // as month 6.
    SendDlgItemMessageW(dialog, kBirthday, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&birthday));

    // The status bar: two states that exclude each other and a command.
    HWND bar = GetDlgItem(dialog, kStatusBar);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
    // Each icon is a filled disc. Pixels within a squared distance of 42 from the centre (7.5,
    // 7.5) take the colour, and the rest are 0, whose alpha is 0.
    for (DWORD colour : {0xFF20A020u, 0xFFE0A000u, 0xFF2050E0u}) {
        std::vector<DWORD> pixels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y) * 16 + x] = (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 42 ? colour : 0;
        HICON icon = CreateIconFromPixels(16, 16, pixels.data());
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
    // TB_BUTTONSTRUCTSIZE is sent before any button is added.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[3] = {};
    const int commands[] = {kOnline, kAway, kFind};
    for (int i = 0; i < 3; ++i) {
        buttons[i].iBitmap = i;
        buttons[i].idCommand = commands[i];
        buttons[i].fsState = TBSTATE_ENABLED | (i == 0 ? TBSTATE_CHECKED : 0);
        // BTNS_CHECKGROUP on the first two buttons makes them a group in which checking one
        // unchecks the other. Only the first starts checked.
        buttons[i].fsStyle = i < 2 ? BTNS_CHECKGROUP : BTNS_BUTTON;
    }
    SendMessageW(bar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
}

INT_PTR CALLBACK EveryControlDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Returning TRUE lets the dialog manager give the focus to the first tab stop, which the
    // picture test expects to be the name edit.
    case WM_INITDIALOG: FillEveryControl(dialog); return TRUE;
    case WM_COMMAND: {
        auto* from = reinterpret_cast<HWND>(lParam);
        // The control id is the low word and the notification code the high word. lParam is the
        // sending window, null for menus.
        g_heard.push_back(std::to_string(LOWORD(wParam)) + " " + CommandName(from, HIWORD(wParam)));
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // idFrom is the control id, so lines read like "115 NM_CLICK".
        std::string line = std::to_string(header->idFrom) + " " + NotifyName(header->code);
        if (header->code == LVN_ITEMCHANGED) {
            auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            line += " " + std::to_string(change->iItem) + " " + std::to_string(change->uNewState);
        } else if (header->code == UDN_DELTAPOS) {
            auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
            // Writes the position and the signed delta. For example, iPos 0 with iDelta 1 gives
            // "0+1", and iPos 1 with iDelta -1 gives "1-1".
            line += " " + std::to_string(delta->iPos) + (delta->iDelta >= 0 ? "+" : "") + std::to_string(delta->iDelta);
        } else if (header->code == DTN_DATETIMECHANGE) {
            auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
            line += " " + std::to_string(change->st.wYear) + "-" + std::to_string(change->st.wMonth) + "-" +
                    std::to_string(change->st.wDay);
        }
        // Change notifications are asked before they happen; the picture
        // test and the script keep every change.
        if (header->code != LVN_ITEMCHANGING) g_heard.push_back(line);
        // A result of 0 lets LVN_ITEMCHANGING and TCN_SELCHANGING go ahead.
        SetWindowLongPtrW(dialog, DWL_MSGRESULT, 0);
        return TRUE;
    }
    case WM_DESTROY:
        if (HWND bar = GetDlgItem(dialog, kStatusBar))
            ImageList_Destroy(reinterpret_cast<HIMAGELIST>(SendMessageW(bar, TB_GETIMAGELIST, 0, 0)));
        // FALSE leaves the default handling of WM_DESTROY to the dialog manager.
        return FALSE;
    default: return FALSE;
    }
}

// A modeless dialog's loop, as the program's main loop runs it.
void Pump(HWND dialog) {
    MSG message;
    // Runs three rounds, because handling one batch or running the device can post more messages.
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        DeviceRunUntilIdle();
    }
}

// Taps a point given in a control's client coordinates.
void TapIn(HWND control, int x, int y) {
    POINT at{x, y};
    // Converts the client point to screen coordinates, which DeviceTap expects.
    ClientToScreen(control, &at);
    DeviceTap(at.x, at.y);
}

void TapMiddle(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    DeviceTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

TEST_F(UiTest, TheControlsDialogOpensWithEveryControlAndLooksRight) {
    // Template 7 from the test resources, opened modeless and with no owner.
    HWND dialog = CreateDialogParamW(TestResources(), MAKEINTRESOURCEW(7), nullptr, EveryControlDialog, 0);
    ASSERT_NE(dialog, nullptr);
    DeviceRunUntilIdle();
    struct Expected {
        int id;
        const char16_t* className;
    };
    const Expected controls[] = {{100, u"Static"},          {kName, u"Edit"},
                                 {kRemember, u"Button"},     {kMultiLine, u"Edit"},
                                 {109, u"RichInk"},          {kIcon, u"Static"},
                                 {1, u"Button"},             {kGroups, u"ListBox"},
                                 {kGroupSpin, u"msctls_updown32"}, {kProxy, u"ComboBox"},
                                 {kResults, u"SysListView32"}, {kPages, u"SysTabControl32"},
                                 {kBirthday, u"SysDateTimePick32"}, {kStatusBar, u"ToolbarWindow32"}};
    for (const Expected& e : controls) {
        WCHAR name[32];
        HWND control = GetDlgItem(dialog, e.id);
        // ASSERT stops the test when a control is missing, since the later checks would use a null
        // window.
        ASSERT_NE(control, nullptr) << e.id;
        GetClassNameW(control, name, 32);
        EXPECT_EQ(std::u16string(name), e.className);
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kName));  // the first tab stop
    EXPECT_NE(SendDlgItemMessageW(dialog, kIcon, STM_GETICON, 0, 0), 0);
    // The spinner's buddy is the group list, which is why the spinner moves that list's selection
    // in the script.
    EXPECT_EQ(SendDlgItemMessageW(dialog, kGroupSpin, UDM_GETBUDDY, 0, 0),
              reinterpret_cast<LRESULT>(GetDlgItem(dialog, kGroups)));
    // Every control lies inside the dialog, and the dialog on the screen.
    RECT frame;
    GetWindowRect(dialog, &frame);
    SIZE screen = DeviceScreenSize();
    EXPECT_LE(frame.right, screen.cx);
    EXPECT_LE(frame.bottom, screen.cy);
    for (const Expected& e : controls) {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, e.id), &r);
        EXPECT_TRUE(r.left >= frame.left && r.top >= frame.top && r.right <= frame.right && r.bottom <= frame.bottom)
            << e.id;
    }
    // A fixed look: the first radio checked, the focus moved off the edit
    // so no caret blinks in the picture.
    CheckRadioButton(dialog, kAnimated, 107, kAnimated);
    CheckDlgButton(dialog, kRemember, BST_CHECKED);
    SendDlgItemMessageW(dialog, kMultiLine, EM_SETSEL, 0, 5);
    LVITEMW selected{};
    // Row 1 is selected and focused, so the picture shows a highlighted row.
    selected.stateMask = selected.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageW(dialog, kResults, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
    SetFocus(GetDlgItem(dialog, 1));
    DeviceRunUntilIdle();
    // Compares the dialog's pixels with the stored "controls_dialog" image.
    ExpectWindowMatchesGolden(dialog, "controls_dialog");
    DestroyWindow(dialog);
}

TEST_F(UiTest, TheControlsDialogsListControlsAnswerTapsAndKeys) {
    HWND dialog = CreateDialogParamW(TestResources(), MAKEINTRESOURCEW(7), nullptr, EveryControlDialog, 0);
    ASSERT_NE(dialog, nullptr);
    // Pumping before the clear drops the messages caused by opening the dialog, so each step's
    // list starts empty.
    Pump(dialog);
    g_heard.clear();
    auto item = [dialog](int id) { return GetDlgItem(dialog, id); };
    auto selection = [dialog](int id, UINT message) { return int(SendDlgItemMessageW(dialog, id, message, 0, 0)); };
    // One scripted step: its label, the input it sends, the exact lines the dialog must hear in
    // order, and an optional check of the state afterwards, left null when the lines are enough.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> heard;
        std::function<void()> check;
    };
    const Step steps[] = {
        {"the spinner's upper arrow shows the next group",
         [&] {
             RECT r;
             GetClientRect(item(kGroupSpin), &r);
             // A point two pixels from the top, centred across the width, falls on the upper
             // arrow.
             TapIn(item(kGroupSpin), r.right / 2, 2);
         },
         // The spinner hands the focus to the list it spins.
         {"101 EN_KILLFOCUS", "112 LBN_SETFOCUS", "113 UDN_DELTAPOS 0+1", "112 LBN_SELCHANGE"},
         [&] {
             // The upper arrow moves the list's selection from 0 to 1 and leaves the focus with
             // the list.
             EXPECT_EQ(selection(kGroups, LB_GETCURSEL), 1);
             EXPECT_EQ(GetFocus(), item(kGroups));
         }},
        {"Down in the group list spins back",
         [&] { DeviceKey(VK_DOWN); },
         {"113 UDN_DELTAPOS 1-1", "112 LBN_SELCHANGE"},
         [&] { EXPECT_EQ(selection(kGroups, LB_GETCURSEL), 0); }},
        {"a tap on the proxy field drops its list",
         [&] { TapMiddle(item(kProxy)); },
         {"112 LBN_KILLFOCUS", "114 CBN_SETFOCUS", "114 CBN_DROPDOWN"},
         [&] { EXPECT_TRUE(SendDlgItemMessageW(dialog, kProxy, CB_GETDROPPEDSTATE, 0, 0)); }},
        {"a tap on the third entry chooses it",
         [&] {
             // The list hangs below the field.
             RECT field{};
             GetWindowRect(item(kProxy), &field);
             int height = int(SendDlgItemMessageW(dialog, kProxy, CB_GETITEMHEIGHT, 0, 0));
             // Entries start one pixel below the field. The third entry, index 2, lies two item
             // heights down, and the tap hits its middle: bottom + 1 + 2h + h/2.
             DeviceTap(field.left + 10, field.bottom + 1 + height * 2 + height / 2);
         },
         {"114 CBN_SELENDOK", "114 CBN_CLOSEUP", "114 CBN_SELCHANGE"},
         [&] {
             EXPECT_EQ(selection(kProxy, CB_GETCURSEL), 2);
             EXPECT_FALSE(SendDlgItemMessageW(dialog, kProxy, CB_GETDROPPEDSTATE, 0, 0));
         }},
        {"Down in the closed field takes the next entry",
         [&] { DeviceKey(VK_DOWN); },
         {"114 CBN_SELCHANGE"},
         [&] { EXPECT_EQ(selection(kProxy, CB_GETCURSEL), 3); }},
        {"Tab moves on to the multi-line edit",
         [&] { DeviceKey(VK_TAB); },
         {"114 CBN_KILLFOCUS", "108 EN_SETFOCUS"},
         [&] { EXPECT_EQ(GetFocus(), item(kMultiLine)); }},
        {"a tap on the second result selects and activates it",
         [&] {
             RECT row{LVIR_BOUNDS, 0, 0, 0};
             SendDlgItemMessageW(dialog, kResults, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
             // LVIR_BOUNDS in left asks for the whole row, and the tap uses x 20 and the row's
             // vertical middle. The expected "1 3" is row 1 with LVIS_FOCUSED | LVIS_SELECTED.
             TapIn(item(kResults), 20, (row.top + row.bottom) / 2);
         },
         {"108 EN_KILLFOCUS", "115 NM_SETFOCUS", "115 LVN_ITEMCHANGED 1 3", "115 NM_CLICK", "115 LVN_ITEMACTIVATE"},
         [&] { EXPECT_EQ(SendDlgItemMessageW(dialog, kResults, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1); }},
        {"Down moves the selection to the third result",
         [&] { DeviceKey(VK_DOWN); },
         {"115 LVN_KEYDOWN", "115 LVN_ITEMCHANGED 1 0", "115 LVN_ITEMCHANGED 2 3"},
         [&] { EXPECT_EQ(SendDlgItemMessageW(dialog, kResults, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2); }},
        {"a tap on the third tab turns the page",
         [&] {
             RECT tab{};
             SendDlgItemMessageW(dialog, kPages, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&tab));
             // TCM_GETITEMRECT gives the tab in the tab control's client coordinates, hence TapIn.
             TapIn(item(kPages), (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
         },
         {"115 NM_KILLFOCUS", "116 TCN_SELCHANGING", "116 TCN_SELCHANGE", "116 NM_CLICK"},
         [&] { EXPECT_EQ(selection(kPages, TCM_GETCURSEL), 2); }},
        {"a tap on the birthday's month drops the calendar",
         // Past the no-date box, on the one-digit month.
         [&] { TapIn(item(kBirthday), 20, 6); },
         {"117 DTN_DROPDOWN"},
         [&] { EXPECT_EQ(GetFocus(), item(kBirthday)); }},
        {"Right and Enter pick the next day from the calendar",
         [&] {
             // The calendar opened by the previous step takes Right as the next day. Pumping
             // between the keys lets it handle Right before Enter confirms the choice.
             DeviceKey(VK_RIGHT);
             Pump(dialog);
             DeviceKey(VK_RETURN);
         },
         {"117 DTN_DATETIMECHANGE 1990-5-18", "117 DTN_CLOSEUP"},
         nullptr},
        {"Up on the marked month moves it on",
         [&] { DeviceKey(VK_UP); },
         {"117 DTN_DATETIMECHANGE 1990-6-18"},
         [&] {
             SYSTEMTIME date{};
             EXPECT_EQ(SendDlgItemMessageW(dialog, kBirthday, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)),
                       GDT_VALID);
             EXPECT_EQ(date.wMonth, 6);
             EXPECT_EQ(date.wDay, 18);
         }},
        {"the status bar's away button sends its command and keeps its state",
         [&] {
             RECT button{};
             // The second button, kAway, lies at index 1.
             SendDlgItemMessageW(dialog, kStatusBar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&button));
             TapIn(item(kStatusBar), (button.left + button.right) / 2, (button.top + button.bottom) / 2);
         },
         {"4002 toolbar"},
         [&] {
             // The check-group buttons exchange their state: away is now checked and online is
             // cleared.
             EXPECT_TRUE(SendDlgItemMessageW(dialog, kStatusBar, TB_ISBUTTONCHECKED, kAway, 0));
             EXPECT_FALSE(SendDlgItemMessageW(dialog, kStatusBar, TB_ISBUTTONCHECKED, kOnline, 0));
         }},
        {"Enter presses the default button",
         [&] { DeviceKey(VK_RETURN); },
         {"1 BN_CLICKED"},
         nullptr},
    };
    // Each step sends its input, pumps the dialog, then compares the whole list of lines heard, so
    // an extra or missing notification fails the step.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        Pump(dialog);
        EXPECT_EQ(g_heard, step.heard);
        if (step.check) step.check();
        g_heard.clear();
    }
    DestroyWindow(dialog);
}
