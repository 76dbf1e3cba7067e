/*
 * Tests the toolbar control inside the fixture's host window: it builds bars from a three-picture
 * image list, taps buttons with the simulated stylus and checks what the host logged. It also
 * checks checked and enabled state, the edge each docking style takes, relabelling through button
 * info, and the drawn pixels. MakeBar sends the setup messages in a fixed order, runs the device
 * until idle, then takes the log so that each test's later Take calls see only its own actions.
 * Every image list a bar uses is kept in m_images, and TearDown destroys the one still set.
 */
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "GoldenImage.h"

namespace {

using Log = std::vector<std::string>;

class ToolbarTest : public ControlTest {
protected:
    void TearDown() override {
        // The edge test destroys each list itself and sets m_images to nullptr, so this check
        // keeps the same list from being destroyed twice.
        if (m_images) ImageList_Destroy(m_images);
        ControlTest::TearDown();
    }
    // A 16x16 image list with a red, a green and a blue square.
    HIMAGELIST Images() {
        // Images go in at indices 0, 1 and 2 (red, green, blue), which are the numbers passed as
        // `image` to Button.
        m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1);
        for (DWORD colour : {0xFFFF0000u, 0xFF00C000u, 0xFF0000FFu}) {
            std::vector<DWORD> pixels(16 * 16, colour);
            // ImageList_AddIcon copies the icon's pixels into the list, so the icon is destroyed
            // right after it is added.
            HICON icon = CreateIconFromPixels(16, 16, pixels.data());
            ImageList_AddIcon(m_images, icon);
            DestroyIcon(icon);
        }
        return m_images;
    }
    HWND MakeBar(DWORD style, std::vector<TBBUTTON> buttons) {
        // The bar starts at zero size; TB_AUTOSIZE below sizes it and places it on the edge its
        // CCS style names.
        HWND bar = MakeControl(TOOLBARCLASSNAMEW, style | WS_BORDER, 0, 0, 0, 0, 12321);
        // The structure size has to be set before TB_ADDBUTTONSW, because the toolbar uses it to
        // step through the TBBUTTON array.
        SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(Images()));
        SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        SendMessageW(bar, TB_AUTOSIZE, 0, 0);
        // Layout and painting finish before the log is taken, so nothing from building the bar
        // leaks into a test's first step.
        DeviceRunUntilIdle();
        Take();
        return bar;
    }
    static TBBUTTON Button(int image, int command, BYTE style = BTNS_BUTTON, BYTE state = TBSTATE_ENABLED) {
        TBBUTTON button{};
        button.iBitmap = image;
        button.idCommand = command;
        button.fsState = state;
        button.fsStyle = style;
        return button;
    }
    // Taps the centre of the button's rectangle in bar client coordinates; for example, a rect of
    // {0, 0, 23, 22} gives (11, 11). An index with no button fails the assertion before any tap.
    void TapButton(HWND bar, int index) {
        RECT rect{};
        ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect)));
        Tap(bar, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    HIMAGELIST m_images = nullptr;
};

// Buttons 0 to 6 are two plain buttons, a separator, a check button, a two-button check group, and
// a button created disabled.
TEST_F(ToolbarTest, ButtonsSendTheirCommandsAndKeepCheckedState) {
    HWND bar = MakeBar(CCS_TOP, {Button(0, 60000), Button(1, 61000), Button(0, 0, BTNS_SEP), Button(2, 70, BTNS_CHECK),
                                 Button(0, 71, BTNS_CHECKGROUP), Button(1, 72, BTNS_CHECKGROUP),
                                 Button(2, 73, BTNS_BUTTON, 0)});
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 7);
    struct Step {
        int button;
        Log expected;
    };
    const Step steps[] = {
        {0, {"WM_COMMAND 60000"}}, {1, {"WM_COMMAND 61000"}}, {2, {}}, {3, {"WM_COMMAND 70"}},
        {4, {"WM_COMMAND 71"}},    {5, {"WM_COMMAND 72"}},    {6, {}},
    };
    for (const Step& step : steps) {
        TapButton(bar, step.button);
        Log log = Take();
        // WM_COMMAND from a toolbar carries the bar as lParam, so the host names the code.
        for (std::string& line : log) line = "WM_COMMAND " + line.substr(line.find(' ') + 1);
        EXPECT_EQ(log, step.expected) << "button " << step.button;
    }
    // Button 70 was tapped once and is now checked. Tapping 72 after 71 moved the group's check to
    // 72.
    EXPECT_EQ(SendMessageW(bar, TB_ISBUTTONCHECKED, 70, 0), TRUE);
    EXPECT_EQ(SendMessageW(bar, TB_ISBUTTONCHECKED, 71, 0), FALSE);  // the group moved to 72
    EXPECT_EQ(SendMessageW(bar, TB_ISBUTTONCHECKED, 72, 0), TRUE);
    EXPECT_EQ(SendMessageW(bar, TB_ISBUTTONENABLED, 73, 0), FALSE);
    // A command id that no button has gives -1, not FALSE.
    EXPECT_EQ(SendMessageW(bar, TB_ISBUTTONENABLED, 99, 0), -1);
    // Once enabled, button 73 at index 6 sends its single command.
    EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, 73, MAKELPARAM(TRUE, 0)));
    TapButton(bar, 6);
    EXPECT_EQ(Take().size(), 1u);
    // A stylus that leaves the button before it is lifted does nothing.
    RECT rect{};
    SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
    // The stylus is lifted 100 pixels below where it went down. That is outside the bar, which the
    // edge test shows is 26 pixels tall.
    POINT down{rect.left + 3, rect.top + 3}, up{rect.left + 3, rect.top + 100};
    ClientToScreen(bar, &down);
    ClientToScreen(bar, &up);
    DeviceStylusDown(down.x, down.y);
    DeviceStylusUp(up.x, up.y);
    DeviceRunUntilIdle();
    EXPECT_EQ(Take(), Log{});
    // Deleting and the failure values.
    EXPECT_TRUE(SendMessageW(bar, TB_DELETEBUTTON, 0, 0));
    // After index 0 was deleted six buttons remain, at indices 0 to 5, so index 6 no longer
    // exists.
    EXPECT_FALSE(SendMessageW(bar, TB_DELETEBUTTON, 6, 0));
    // The deletion shifted command 61000 from index 1 to index 0.
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 61000, 0), 0);
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 12345, 0), -1);
    // Adding one button from a null array fails.
    EXPECT_FALSE(SendMessageW(bar, TB_ADDBUTTONSW, 1, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_GETITEMRECT, 50, reinterpret_cast<LPARAM>(&rect)));
}

// Each style builds its own bar, measures it in host client coordinates, and checks the bar's
// thickness, that it spans the host's full length, and which end it sits at.
TEST_F(ToolbarTest, TheBarTakesTheEdgeItsStyleNames) {
    RECT host{};
    GetClientRect(m_host, &host);
    struct Case {
        DWORD style;
        bool vertical;
        bool atEnd;  // bottom, or right for a vertical bar
    };
    const Case cases[] = {{CCS_TOP, false, false}, {CCS_BOTTOM, false, true}, {CCS_VERT | CCS_TOP, true, false},
                          {CCS_VERT | CCS_BOTTOM, true, true}};
    for (const Case& c : cases) {
        HWND bar = MakeBar(c.style, {Button(0, 1), Button(1, 2)});
        RECT rect{};
        GetWindowRect(bar, &rect);
        // A null source means screen coordinates, and the RECT is mapped as its two corner points.
        MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&rect), 2);
        int thickness = 16 + 6 + 2 + 2;  // the button, the bar's margin and its border
        if (c.vertical) {
            // A vertical bar comes out 28 pixels wide, two more than a horizontal bar's 26-pixel
            // height.
            EXPECT_EQ(rect.right - rect.left, 16 + 8 + 2 + 2) << c.style;
            EXPECT_EQ(rect.bottom - rect.top, host.bottom) << c.style;
            // A vertical bar with CCS_BOTTOM sits against the right edge, so its left is
            // host.right minus its width.
            EXPECT_EQ(rect.left, c.atEnd ? host.right - (rect.right - rect.left) : 0) << c.style;
        } else {
            EXPECT_EQ(rect.bottom - rect.top, thickness) << c.style;
            EXPECT_EQ(rect.right - rect.left, host.right) << c.style;
            EXPECT_EQ(rect.top, c.atEnd ? host.bottom - thickness : 0) << c.style;
        }
        DestroyWindow(bar);
        // The next MakeBar overwrites m_images, so each bar's list is freed here, and the reset
        // keeps TearDown from freeing it again.
        ImageList_Destroy(m_images);
        m_images = nullptr;
    }
}

// Sets the text by command id, reads it back by index, and checks the -1 failures for an unknown
// id and a bad cbSize.
TEST_F(ToolbarTest, ButtonInfoRelabelsAndReportsAButton) {
    HWND bar = MakeBar(CCS_TOP, {Button(0, 40002), Button(1, 40001)});
    WCHAR text[8];
    TBBUTTONINFOW info{sizeof(TBBUTTONINFOW), TBIF_TEXT, 0, 0, 0, 0, 0, 0, const_cast<LPWSTR>(u"Select"), 0};
    EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONINFOW, 40002, reinterpret_cast<LPARAM>(&info)));
    info = TBBUTTONINFOW{sizeof(TBBUTTONINFOW), TBIF_TEXT | TBIF_IMAGE | TBIF_BYINDEX, 0, 0, 0, 0, 0, 0, text, 4};
    // With TBIF_BYINDEX the wParam 0 is an index. The call returns that button's index, 0, and a
    // 4-character buffer gets "Sel" plus its terminator.
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(std::u16string(text), u"Sel");
    info.dwMask = TBIF_TEXT;
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 9, reinterpret_cast<LPARAM>(&info)), -1);
    info.cbSize = 4;
    // A cbSize of 4 matches no known structure size, so even an existing id is refused.
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 40002, reinterpret_cast<LPARAM>(&info)), -1);
}

// The first button's picture is solid red, so the centre pixel of button 0 must be pure red. The
// whole bar, with its checked and disabled buttons, is then compared with the golden picture.
TEST_F(ToolbarTest, DrawsThePicturesWithCheckedAndDisabledButtons) {
    HWND bar = MakeBar(CCS_TOP, {Button(0, 1), Button(1, 2, BTNS_CHECK, TBSTATE_ENABLED | TBSTATE_CHECKED),
                                 Button(0, 0, BTNS_SEP), Button(2, 3, BTNS_BUTTON, 0)});
    RECT rect{};
    SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(bar, &centre);
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(centre.x, centre.y), RGB(255, 0, 0));
    ExpectWindowMatchesGolden(bar, "toolbar_buttons");
}

}  // namespace
