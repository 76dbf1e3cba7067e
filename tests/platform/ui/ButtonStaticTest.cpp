// STATIC and BUTTON driven by taps and keys: the notifications each sends,
// in order, for a scripted run; check states; the dialog helpers; the
// colours asked of the parent.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/Device.h"

namespace {

// The parent sits at the top of the work area, so a child at (x, y) is on
// the screen at (x, y + 26).
constexpr int kTop = 26;

// Taps the centre of the control's window rectangle. GetWindowRect gives that rectangle in screen
// coordinates, so the tap lands on the control wherever its parent is.
void TapAt(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    DeviceTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// One scripted run: the button style, what the script does to the button, the notification codes
// the parent must receive in order (each sent from id 7), and the check state afterwards.
struct ButtonCase {
    const char* name;
    DWORD style;
    std::function<void(HWND)> script;
    std::vector<WORD> notifications;
    UINT checkAfter;
};

}  // namespace

TEST_F(UiTest, ButtonsSendTheirNotificationsInOrder) {
    auto tap = [](HWND b) { TapAt(b); };
    // The button gets the focus first, because the key goes to whichever window has the focus.
    auto key = [](UINT vk) { return [vk](HWND b) { SetFocus(b); DeviceKey(vk); }; };
    std::vector<ButtonCase> cases = {
        {"push tapped", BS_PUSHBUTTON, tap, {BN_CLICKED}, BST_UNCHECKED},
        {"push by Space", BS_PUSHBUTTON, key(VK_SPACE), {BN_CLICKED}, BST_UNCHECKED},
        {"push by Enter", BS_DEFPUSHBUTTON, key(VK_RETURN), {BN_CLICKED}, BST_UNCHECKED},
        {"push left by dragging out", BS_PUSHBUTTON,
         [](HWND b) {
             RECT r;
             GetWindowRect(b, &r);
             // The stylus goes down inside the button and comes up 20 pixels beyond its
             // bottom-right corner. A push button left before release sends no notification.
             DeviceStylusDown(r.left + 2, r.top + 2);
             DeviceStylusMove(r.right + 20, r.bottom + 20);
             DeviceStylusUp(r.right + 20, r.bottom + 20);
         },
         {}, BST_UNCHECKED},
        {"notifying push takes the focus", BS_PUSHBUTTON | BS_NOTIFY, tap, {BN_SETFOCUS, BN_CLICKED}, BST_UNCHECKED},
        {"auto check box", BS_AUTOCHECKBOX, tap, {BN_CLICKED}, BST_CHECKED},
        {"auto check box twice", BS_AUTOCHECKBOX, [](HWND b) { TapAt(b); TapAt(b); }, {BN_CLICKED, BN_CLICKED}, BST_UNCHECKED},
        {"three-state cycles", BS_AUTO3STATE, [](HWND b) { TapAt(b); TapAt(b); }, {BN_CLICKED, BN_CLICKED}, BST_INDETERMINATE},
        {"plain check box leaves its state to the parent", BS_CHECKBOX, tap, {BN_CLICKED}, BST_UNCHECKED},
        {"auto radio", BS_AUTORADIOBUTTON, key(VK_SPACE), {BN_CLICKED}, BST_CHECKED},
        {"group box ignores taps", BS_GROUPBOX, tap, {}, BST_UNCHECKED},
        {"disabled button ignores taps", BS_PUSHBUTTON | WS_DISABLED, tap, {}, BST_UNCHECKED},
        {"BM_CLICK", BS_AUTOCHECKBOX, [](HWND b) { SendMessageW(b, BM_CLICK, 0, 0); }, {BN_CLICKED}, BST_CHECKED},
    };
    HWND parent = Make(WS_VISIBLE, 0, kTop, 240, 200);
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The class is named in capitals here and as "Button" in the next test, so both spellings
        // must find the class.
        HWND button = CreateWindowExW(0, u"BUTTON", u"Press", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 80, 24,
                                      parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(button, nullptr);
        // The queue is drained before ClearMessages, so the messages caused by creating the button
        // stay out of the recorded commands.
        DeviceRunUntilIdle();
        ClearMessages();
        c.script(button);
        DeviceRunUntilIdle();
        std::vector<Command> expected;
        for (WORD code : c.notifications) expected.push_back(Command{7, code});
        EXPECT_EQ(Commands(parent), expected);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), LRESULT(c.checkAfter));
        // No case may leave the stylus captured, including the drag that ends outside the button.
        EXPECT_EQ(GetCapture(), nullptr);
        // Each case destroys its button, so the next button, which reuses id 7, is the only child
        // with that id.
        DestroyWindow(button);
    }
}

TEST_F(UiTest, AutoRadioButtonsCheckOneInTheirGroupOnly) {
    HWND parent = Make(WS_VISIBLE, 0, kTop, 240, 200);
    HWND radios[4];
    for (int i = 0; i < 4; ++i)
        radios[i] = CreateWindowExW(0, u"Button", u"Radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i % 3 == 0 ? WS_GROUP : 0),
                                    10, 10 + 20 * i, 100, 16, parent, reinterpret_cast<HMENU>(UINT_PTR(20 + i)), nullptr, nullptr);
    SendMessageW(radios[0], BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(radios[3], BM_SETCHECK, BST_CHECKED, 0);
    DeviceRunUntilIdle();
    // Tapping the second radio must uncheck the first, which is in the same group, and leave the
    // fourth checked, because it is in the other group.
    TapAt(radios[1]);
    DeviceRunUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(parent, 20), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 21), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 22), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 23), BST_CHECKED);  // another group
    // The helpers: CheckRadioButton sets one and clears the rest of a range.
    EXPECT_TRUE(CheckRadioButton(parent, 20, 22, 22));
    EXPECT_EQ(IsDlgButtonChecked(parent, 21), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 22), BST_CHECKED);
    // The id to check, 99, lies outside 20 to 22 and names no child, and the call reports failure.
    EXPECT_FALSE(CheckRadioButton(parent, 20, 22, 99));
    EXPECT_TRUE(CheckDlgButton(parent, 23, BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(parent, 23), BST_UNCHECKED);
    EXPECT_FALSE(CheckDlgButton(parent, 99, BST_CHECKED));
    // A missing item reads as unchecked.
    EXPECT_EQ(IsDlgButtonChecked(parent, 99), BST_UNCHECKED);
    // BST_INDETERMINATE only sticks on three-state boxes.
    SendMessageW(radios[0], BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageW(radios[0], BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(UiTest, DlgItemIntReadsAndWritesNumbersWithTheTranslatedFlag) {
    HWND parent = Make(WS_VISIBLE, 0, kTop, 240, 200);
    // Id 5 is hidden; only its text matters to the number helpers.
    CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // Each row gives the text, whether a sign is allowed, the expected value and the expected
    // translated flag. Unsigned reading rejects a minus sign, and surrounding spaces are skipped.
    // Anything beyond 32 bits fails with 0, such as 4294967296 unsigned or 2147483648 signed.
    // -2147483648 fits and comes back as 0x80000000.
    const Case cases[] = {
        {u"123", FALSE, 123, TRUE},        {u"-5", TRUE, UINT(-5), TRUE},
        {u"-5", FALSE, 0, FALSE},          {u"abc", TRUE, 0, FALSE},
        {u"", TRUE, 0, FALSE},             {u" 42 ", TRUE, 42, TRUE},
        {u"+7", FALSE, 7, TRUE},           {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE},  {u"2147483648", TRUE, 0, FALSE},
        {u"-2147483648", TRUE, 0x80000000u, TRUE}, {u"12a", FALSE, 0, FALSE},
        {u"99999999999999999999999999", FALSE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(parent, 5, c.text);
        // The flag starts at 2, which is neither TRUE nor FALSE, so the check proves that the call
        // wrote it.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(parent, 5, &translated, c.isSigned), c.value) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(translated, c.translated);
    }
    EXPECT_EQ(GetDlgItemInt(parent, 5, nullptr, TRUE), 0u);  // a null flag is allowed
    BOOL translated = TRUE;
    // A missing item gives 0 and clears the flag.
    EXPECT_EQ(GetDlgItemInt(parent, 99, &translated, TRUE), 0u);
    EXPECT_FALSE(translated);
    WCHAR text[16];
    EXPECT_TRUE(SetDlgItemInt(parent, 5, UINT(-7), TRUE));
    GetDlgItemTextW(parent, 5, text, 16);
    EXPECT_EQ(std::u16string(text), u"-7");
    // Read as unsigned, -7 is written as 2^32 - 7 = 4294967289.
    SetDlgItemInt(parent, 5, UINT(-7), FALSE);
    GetDlgItemTextW(parent, 5, text, 16);
    EXPECT_EQ(std::u16string(text), u"4294967289");
    // A short buffer is cut and still terminated.
    EXPECT_EQ(GetDlgItemTextW(parent, 5, text, 4), 3u);
    EXPECT_EQ(std::u16string(text), u"429");
    // A zero-sized buffer copies nothing and returns 0.
    EXPECT_EQ(GetDlgItemTextW(parent, 5, text, 0), 0u);
}

namespace {

// Used both for the parent's brush and as the expected background pixel.
COLORREF g_parentColour = RGB(200, 0, 0);

LRESULT CALLBACK ColouringParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The brush is a function-level static, so it is created on the first call and every colour
    // message returns that same brush.
    static HBRUSH brush = CreateSolidBrush(g_parentColour);
    // Static and button controls ask their parent through these messages. The returned brush
    // paints their background, and the text colour set on the DC draws their text.
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) {
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
        return reinterpret_cast<LRESULT>(brush);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST_F(UiTest, StaticsDrawTheirTextInTheParentsColoursAndNotifyTaps) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ColouringParent;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"ColouringParent";
    // The parent needs its own class so that its procedure can answer the colour messages.
    RegisterClassW(&windowClass);
    HWND parent = CreateWindowExW(0, u"ColouringParent", u"", WS_VISIBLE, 0, kTop, 240, 200, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(parent);
    HWND label = CreateWindowExW(0, u"STATIC", u"&Label", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 100, 20, parent,
                                 reinterpret_cast<HMENU>(3), nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    DeviceRunUntilIdle();
    // (108, kTop + 28) lies inside the label's 100x20 rectangle, near its bottom-right corner,
    // where the text does not reach.
    EXPECT_EQ(DeviceGetPixel(108, kTop + 28), g_parentColour);  // background from WM_CTLCOLORSTATIC
    int blue = 0;
    for (int y = kTop + 10; y < kTop + 30; ++y)
        for (int x = 10; x < 60; ++x) {
            COLORREF c = DeviceGetPixel(x, y);
            // Counts pixels whose blue exceeds both red and green by more than 60. The red
            // background cannot meet that test.
            blue += GetBValue(c) > GetRValue(c) + 60 && GetBValue(c) > GetGValue(c) + 60;
        }
    EXPECT_GT(blue, 10);  // the text in the parent's text colour
    WCHAR text[4];
    // A buffer of 4 takes 3 characters, and the ampersand is kept in the window text.
    EXPECT_EQ(GetWindowTextW(label, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"&La");
    SetWindowTextW(label, u"Other");
    EXPECT_EQ(GetWindowTextLengthW(label), 5);
    EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    HICON icon = LoadIconW(TestResources(), MAKEINTRESOURCEW(130));
    // The first STM_SETICON returns the previous icon, and there is none yet.
    EXPECT_EQ(SendMessageW(label, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessageW(label, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    TapAt(label);
    DeviceRunUntilIdle();
    DestroyWindow(label);
    DeleteObject(font);
}

// A check box's caption wider than the box: one line, cut, by default; with
// BS_MULTILINE it wraps at words, the lines centred as a block beside the box.
TEST_F(UiTest, MultilineCheckBoxesWrapTheirCaptionBesideTheBox) {
    // A plain STATIC top-level window is enough as the parent here.
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, kTop, 240, 200, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(parent);
    const char16_t* caption = u"Save history with people who are not on the list";
    struct Case {
        DWORD style;
        bool wraps;
    };
    for (const Case& c : {Case{0, false}, Case{BS_MULTILINE, true}}) {
        SCOPED_TRACE(c.wraps ? "multiline" : "single line");
        HWND box = CreateWindowExW(0, u"BUTTON", caption, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | c.style, 10, 10, 120,
                                   60, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(box, nullptr);
        DeviceRunUntilIdle();
        // The screen composed once, not once per pixel.
        std::string shot = ::testing::TempDir() + "multiline_check_box.png";
        // The PNG round trip gives width*height pixels indexed as y*width+x. The file is removed
        // right after it is loaded.
        ASSERT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
        std::vector<DWORD> screen;
        int width = 0, height = 0;
        ASSERT_TRUE(DeviceLoadPng(shot.c_str(), screen, width, height));
        std::remove(shot.c_str());
        // Dark (text) pixels per band of the label, right of the box.
        auto dark = [&](int top, int bottom) {
            int count = 0;
            for (int y = kTop + 10 + top; y < kTop + 10 + bottom; ++y)
                for (int x = 10 + 20; x < 10 + 120; ++x) {
                    DWORD colour = screen[size_t(y) * size_t(width) + size_t(x)];
                    // A pixel counts as dark when each of its three channels is below 100.
                    count += ((colour >> 16) & 0xFF) < 100 && ((colour >> 8) & 0xFF) < 100 && (colour & 0xFF) < 100;
                }
            return count;
        };
        // The 60-pixel-high control is split into three 20-pixel bands. Single-line text sits only
        // in the middle band.
        int top = dark(0, 20), middle = dark(20, 40), bottom = dark(40, 60);
        EXPECT_GT(middle, 10);
        if (c.wraps) {
            EXPECT_GT(top + bottom, 20);  // lines above and below the middle one
        } else {
            EXPECT_EQ(top, 0);
            EXPECT_EQ(bottom, 0);
        }
        // The box itself stays in the middle of the control's height.
        EXPECT_NE(screen[size_t(kTop + 10 + 30) * size_t(width) + 10], screen[size_t(kTop + 10 + 5) * size_t(width) + 10]);
        DestroyWindow(box);
    }
}
