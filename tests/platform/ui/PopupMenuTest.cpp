// Popup menus driven by keys and taps: what is chosen, what the owner is
// told, and what the screen shows.
#include "ShellFixture.h"

namespace {

// Open(1) | separator | Grayed(2) | More ▸ {Sub A(10), Sub B(11) checked} | Exit(3)
struct SampleMenu {
    // Both handles are created in member initializers, before the constructor body appends items
    // to them.
    HMENU menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    SampleMenu() {
        AppendMenuW(more, MF_STRING, 10, u"Sub A");
        AppendMenuW(more, MF_STRING | MF_CHECKED, 11, u"Sub B");
        AppendMenuW(menu, MF_STRING, 1, u"Open");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Grayed");
        // Item positions in menu are 0 Open, 1 separator, 2 Grayed, 3 More, 4 Exit. Taps and
        // WM_INITMENUPOPUP positions below use these numbers.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
        AppendMenuW(menu, MF_STRING, 3, u"Exit");
    }
    // Only menu is destroyed here; more is reachable as its submenu.
    ~SampleMenu() { DestroyMenu(menu); }
};

struct KeyCase {
    const char* what;
    std::vector<UINT> keys;
    UINT chosen;
};

RECT RectOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

}  // namespace

TEST_F(ShellTest, PopupMenuFollowsTheKeys) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    // Trace of "Left goes back a level": Up from no selection wraps to Exit, and a second Up moves
    // to More. Right opens the submenu, Left closes it and leaves More selected, and Down moves to
    // Exit, so 3 is returned. A grayed item can be selected but not chosen: Enter does nothing
    // there, and Escape then returns 0.
    const KeyCase cases[] = {
        {"first item", {VK_DOWN, VK_RETURN}, 1},
        {"last item from the top", {VK_UP, VK_RETURN}, 3},
        {"the separator is skipped, down wraps", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 1},
        {"a grayed item cannot be chosen", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"Enter opens a submenu at its first item", {VK_UP, VK_UP, VK_RETURN, VK_RETURN}, 10},
        {"Right opens it too", {VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 11},
        {"Left goes back a level", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 3},
        {"Escape closes one level at a time", {VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0},
        {"a soft key closes the menu", {VK_DOWN, VK_F1}, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh menu for each case keeps one case's checks and selection out of the next.
        SampleMenu sample;
        // The keys are queued before tracking starts because TrackPopupMenuEx blocks until the
        // menu closes.
        for (UINT key : c.keys) DeviceKey(key);
        // With TPM_RETURNCMD the call returns the chosen ID, or 0 if the menu closed without a
        // choice.
        EXPECT_EQ(UINT(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr)), c.chosen);
        EXPECT_FALSE(FindWindowW(u"ZavoPopupMenu", nullptr));  // every level is gone
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(ShellTest, PopupMenuTellsItsOwnerBeforeEachLevelAndPostsTheChoice) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    SampleMenu sample;
    ClearMessages();
    // Up, Up selects More, Right opens its submenu at Sub A, and Return chooses ID 10.
    for (UINT key : {VK_UP, VK_UP, VK_RIGHT, VK_RETURN}) DeviceKey(key);
    // Without TPM_RETURNCMD the call returns only success, and the choice arrives as a posted
    // WM_COMMAND. DeviceRunUntilIdle delivers that message before the owner's messages are read.
    EXPECT_TRUE(TrackPopupMenuEx(sample.menu, 0, 10, 40, owner, nullptr));
    DeviceRunUntilIdle();
    std::vector<Recorded> seen;
    for (const Recorded& r : Messages(owner))
        if (r.message == WM_INITMENUPOPUP || r.message == WM_COMMAND || r.message == WM_ACTIVATE) seen.push_back(r);
    // WM_ACTIVATE is kept by the filter but left out of the expected three, so the owner must not
    // receive any activation change.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, UINT(WM_INITMENUPOPUP));
    EXPECT_EQ(seen[0].wParam, reinterpret_cast<WPARAM>(sample.menu));
    EXPECT_EQ(seen[1].message, UINT(WM_INITMENUPOPUP));
    EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(sample.more));
    EXPECT_EQ(LOWORD(seen[1].lParam), 3);  // the submenu's position
    EXPECT_EQ(seen[2].message, UINT(WM_COMMAND));
    EXPECT_EQ(LOWORD(seen[2].wParam), 10);

    // TPM_NONOTIFY: no WM_INITMENUPOPUP; a cancelled menu posts nothing.
    ClearMessages();
    DeviceKey(VK_ESCAPE);
    // Escape cancels, so the call returns FALSE.
    EXPECT_FALSE(TrackPopupMenuEx(sample.menu, TPM_NONOTIFY, 10, 40, owner, nullptr));
    DeviceRunUntilIdle();
    EXPECT_TRUE(MessageNumbers(owner, {WM_INITMENUPOPUP, WM_COMMAND}).empty());
}

TEST_F(ShellTest, PopupMenuFollowsTheStylus) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    // Maps an item position to a point 20 pixels in from the level's left edge and 5 below the
    // row's top. The row tops are 1, then 1+20, 21+7, 28+20 and 48+20.
    auto rowCentre = [](HWND level, int row) {
        RECT r = RectOf(level);
        // Rows are 20 pixels high, the separator 7; one pixel of frame.
        const int tops[] = {1, 21, 28, 48, 68};
        return POINT{r.left + 20, r.top + tops[row] + 5};
    };
    {
        SCOPED_TRACE("a tap on an item chooses it");
        SampleMenu sample;
        // The callback gets the open level's window and the index of the idle call, counted from
        // 0.
        OnModalIdle([&](HWND level, int call) {
            if (call == 0) {
                // Row 4 is Exit, so ID 3 is returned.
                POINT at = rowCentre(level, 4);
                DeviceTap(at.x, at.y);
            }
        });
        EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 3);
    }
    {
        SCOPED_TRACE("a grayed item stays, a tap outside dismisses");
        SampleMenu sample;
        OnModalIdle([&](HWND level, int call) {
            if (call == 0) {
                // Row 2 is Grayed. The tap leaves the menu open, which is why a second idle call
                // happens.
                POINT at = rowCentre(level, 2);
                DeviceTap(at.x, at.y);
            } else if (call == 1) {
                EXPECT_TRUE(IsWindow(level));
                // This point lies outside the menu, so the tap dismisses it without a choice.
                DeviceTap(200, 280);
            }
        });
        EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 0);
        // Exactly two idle calls show the grayed tap neither closed the menu nor opened anything.
        EXPECT_EQ(s_calls, 2);
    }
    {
        SCOPED_TRACE("a tap on a popup item opens its submenu beside it, a tap there chooses");
        SampleMenu sample;
        HWND first = nullptr;
        OnModalIdle([&](HWND level, int call) {
            if (call == 0) {
                first = level;
                // Row 3 is More, so the tap opens its submenu.
                POINT at = rowCentre(level, 3);
                DeviceTap(at.x, at.y);
            } else if (call == 1) {
                ASSERT_NE(level, first);
                // The submenu overlaps its parent by one frame pixel. Its top is parent top + 48 −
                // 1, so its first row at +1 lines up with More's row.
                EXPECT_EQ(RectOf(level).left, RectOf(first).right - 1);
                EXPECT_EQ(RectOf(level).top, RectOf(first).top + 48 - 1);
                // The submenu has no separator, so row 1 is Sub B, ID 11.
                POINT at = rowCentre(level, 1);
                DeviceTap(at.x, at.y);
            }
        });
        EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 11);
    }
    {
        SCOPED_TRACE("a drag ends on the item it is lifted over");
        SampleMenu sample;
        OnModalIdle([&](HWND level, int call) {
            if (call != 0) return;
            // The stylus goes down on Open and lifts over Exit. Exit is returned, so the item
            // under the lift decides.
            POINT a = rowCentre(level, 0), b = rowCentre(level, 4);
            DeviceStylusDown(a.x, a.y);
            DeviceStylusMove(b.x, b.y);
            DeviceStylusUp(b.x, b.y);
        });
        EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 3);
    }
}

TEST_F(ShellTest, PopupMenuIsPlacedByItsAlignmentAndKeptOnTheScreen) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    struct Placement {
        UINT flags;
        int x, y;
        bool (*check)(const RECT&);
    } placements[] = {
        {TPM_LEFTALIGN | TPM_TOPALIGN, 30, 50, [](const RECT& r) { return r.left == 30 && r.top == 50; }},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 240, 294, [](const RECT& r) { return r.right == 240 && r.bottom == 294; }},
        {TPM_CENTERALIGN, 120, 60, [](const RECT& r) { return std::abs((r.left + r.right) / 2 - 120) <= 1; }},
        {TPM_LEFTALIGN, 235, 315, [](const RECT& r) { return r.right <= 240 && r.bottom <= 320; }},
    };
    for (const Placement& p : placements) {
        SampleMenu sample;
        RECT seen{};
        OnModalIdle([&](HWND level, int) {
            seen = RectOf(level);
            // Escape closes the menu once its rectangle has been recorded.
            DeviceKey(VK_ESCAPE);
        });
        TrackPopupMenuEx(sample.menu, TPM_RETURNCMD | p.flags, p.x, p.y, owner, nullptr);
        EXPECT_TRUE(p.check(seen)) << p.flags << ": " << seen.left << "," << seen.top << "," << seen.right << ","
                                   << seen.bottom;
    }
}

TEST_F(ShellTest, PopupMenuOnADestroyedMenuOrOwnerReturnsNothing) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    HMENU gone = CreatePopupMenu();
    AppendMenuW(gone, MF_STRING, 1, u"One");
    DestroyMenu(gone);
    EXPECT_EQ(TrackPopupMenuEx(gone, TPM_RETURNCMD, 10, 40, owner, nullptr), 0);
    SampleMenu sample;
    HWND dead = Make(WS_VISIBLE, 0, 26, 240, 268);
    DestroyWindow(dead);
    EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, dead, nullptr), 0);
    // A null owner also returns 0.
    EXPECT_EQ(TrackPopupMenu(sample.menu, TPM_RETURNCMD, 10, 40, 0, nullptr, nullptr), 0);

    // The owner destroying the menu while it shows ends the tracking.
    OnModalIdle([&](HWND, int call) {
        // Destroying the menu on the first idle call ends tracking with 0 and removes every level
        // window, as the next lines check.
        if (call == 0) DestroyMenu(sample.menu);
    });
    EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 0);
    EXPECT_FALSE(FindWindowW(u"ZavoPopupMenu", nullptr));
    // A new handle is given to sample.menu so its destructor does not act on the destroyed one.
    sample.menu = CreatePopupMenu();
}

TEST_F(ShellTest, MenuItemsChangeInPlace) {
    SampleMenu sample;
    // ModifyMenuW finds the item by its old ID 3 and gives it ID 4 and new text. GetMenuStringW
    // then returns the length 4.
    EXPECT_TRUE(ModifyMenuW(sample.menu, 3, MF_BYCOMMAND | MF_STRING, 4, u"Quit"));
    WCHAR text[16];
    EXPECT_EQ(GetMenuStringW(sample.menu, 4, text, 16, MF_BYCOMMAND), 4);
    EXPECT_EQ(std::u16string(text), u"Quit");
    // No item has ID 99, so the modify fails.
    EXPECT_FALSE(ModifyMenuW(sample.menu, 99, MF_BYCOMMAND | MF_STRING, 5, u"None"));

    HMENU radio = CreatePopupMenu();
    // All three items start checked, so the next call must also clear IDs 20 and 22.
    for (UINT id = 20; id < 23; ++id) AppendMenuW(radio, MF_STRING | MF_CHECKED, id, u"Choice");
    EXPECT_TRUE(CheckMenuRadioItem(radio, 20, 22, 21, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(radio, 20, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(radio, 21, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
    EXPECT_EQ(GetMenuState(radio, 22, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // ID 30 lies outside the 20–22 range, so the call fails.
    EXPECT_FALSE(CheckMenuRadioItem(radio, 20, 22, 30, MF_BYCOMMAND));

    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // TRUE looks the item up by position, and position 1 is ID 21.
    EXPECT_TRUE(GetMenuItemInfoW(radio, 1, TRUE, &info));
    EXPECT_EQ(info.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
    EXPECT_EQ(info.fState & MF_CHECKED, MF_CHECKED);
    DestroyMenu(radio);
}

TEST_F(ShellTest, PopupMenuLooksAsDrawn) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    SampleMenu sample;
    // Adding Sub C gives the radio group its three IDs, 10 to 12.
    AppendMenuW(sample.more, MF_STRING, 12, u"Sub C");
    CheckMenuRadioItem(sample.more, 10, 12, 12, MF_BYCOMMAND);
    CheckMenuItem(sample.menu, 1, MF_BYCOMMAND | MF_CHECKED);
    OnModalIdle([&](HWND, int call) {
        if (call == 0) {
            // On the first idle call, Up, Up, Right opens More's submenu. The next idle call then
            // comes from the submenu.
            for (UINT key : {VK_UP, VK_UP, VK_RIGHT}) DeviceKey(key);
        } else if (call == 1) {
            DeviceKey(VK_F2);
            // The screen is compared with the stored "popup_menu" image. The result of 0 shows
            // nothing was chosen.
            ExpectScreenMatchesGolden("popup_menu");
        }
    });
    EXPECT_EQ(TrackPopupMenuEx(sample.menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 0);
}
