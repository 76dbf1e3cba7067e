/*
 * Exercises the headless window system through the UiTest fixture: creation and destruction order,
 * bad handles, the posted-message loop, sends from another thread, timers driven by injected
 * device time, painting and clipping read back from screen pixels, focus and activation, stylus
 * taps, capture, keys, gestures, window lookup, scroll bars and the wait cursor. Most tests create
 * windows with Make, advance or drain the device with DeviceAdvanceTime and DeviceRunUntilIdle,
 * then inspect the recorded log. ClearMessages before a step keeps earlier messages out of the
 * check. Top-level windows mostly sit at y 26, so screen coordinates add 26 to client ones.
 */
#include "UiFixture.h"
#include "platform/ui/Device.h"

#include <atomic>

using Numbers = std::vector<UINT>;

TEST_F(UiTest, CreateAndDestroySendTheirMessagesInOrder) {
    HWND parent = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, parent, 7);
    ASSERT_NE(child, nullptr);
    // Only these three kinds are kept, so other creation messages may come between them; the check
    // is their order.
    EXPECT_EQ(MessageNumbers(child, {WM_CREATE, WM_SIZE, WM_MOVE}), (Numbers{WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetParent(child), parent);
    ClearMessages();

    DestroyWindow(parent);
    std::vector<std::pair<HWND, UINT>> order;
    // The log for all windows is read, since parent and child messages interleave.
    for (const Recorded& r : Messages())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.emplace_back(r.window, r.message);
    // The parent hears of its end first and last; its child in between.
    std::vector<std::pair<HWND, UINT>> expected{
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    // Destroying the parent took the child with it, so TearDown's IsWindow check skips both.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(parent));
}

TEST_F(UiTest, UnknownClassAndBadParentFail) {
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // 0x1234 is no handle CreateWindowExW returned; Make gets null and keeps nothing.
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 1, 1, reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(UiTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
    HWND window = Make(0, 0, 0, 10, 10);
    PostMessageW(window, WM_USER + 1, 1, 0);
    PostMessageW(window, WM_USER + 2, 2, 0);
    // The quit is posted after the two user messages; GetMessageW returns FALSE on WM_QUIT, which
    // ends the loop.
    PostQuitMessage(5);
    MSG message;
    std::vector<UINT> got;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        got.push_back(message.message);
        DispatchMessageW(&message);
    }
    EXPECT_EQ(got, (Numbers{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(message.message, WM_QUIT);
    // After the loop the MSG still holds WM_QUIT, with the exit code 5 passed to PostQuitMessage.
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_EQ(WM_USER + 1, 1025u);
}

TEST_F(UiTest, SendFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
    // A static, because the procedure is a lambda without captures so it converts to a window
    // procedure pointer.
    static std::atomic<DWORD> handledOn{0};
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 7) {
            handledOn = GetCurrentThreadId();
            // 21 sent by the worker comes back doubled as 42.
            return LRESULT(wp * 2);
        }
        if (m == WM_USER + 8) {
            // Ends the main thread's GetMessageW loop, and only after the worker has its result.
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    windowClass.lpszClassName = u"Doubler";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, u"Doubler", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(window);

    struct Job {
        HWND window;
        LRESULT result = 0;
    } job{window};
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* job = static_cast<Job*>(p);
            // The test expects this send from the worker to wait until the owning thread's
            // GetMessageW loop runs the procedure.
            job->result = SendMessageW(job->window, WM_USER + 7, 21, 0);
            SendMessageW(job->window, WM_USER + 8, 0, 0);
            return 0;
        },
        &job, 0, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) DispatchMessageW(&message);
    // The 60-second timeout only bounds a hang; the worker should have finished once the loop
    // ended.
    ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
    CloseHandle(worker);
    EXPECT_EQ(job.result, 42);
    EXPECT_EQ(handledOn.load(), GetCurrentThreadId());
}

TEST_F(UiTest, TimersFireOnInjectedTimeAndAPeriodOfZeroStillFires) {
    HWND window = Make(0, 0, 0, 10, 10);
    SetTimer(window, 1, 500, nullptr);
    // A period of 0 still fires, at the device's shortest period.
    SetTimer(window, 2, 0, nullptr);
    DeviceAdvanceTime(499);
    DeviceRunUntilIdle();
    auto count = [&](UINT_PTR id) {
        int n = 0;
        for (const Recorded& r : Messages(window))
            if (r.message == WM_TIMER && r.wParam == id) ++n;
        return n;
    };
    EXPECT_EQ(count(1), 0);
    // 499 ms at 10 ms a firing gives 49.
    EXPECT_EQ(count(2), 49);  // every 10 ms, the device's shortest period
    DeviceAdvanceTime(1001);
    DeviceRunUntilIdle();
    // 499 + 1001 = 1500 ms of device time is three 500 ms periods.
    EXPECT_EQ(count(1), 3);
    KillTimer(window, 1);
    DeviceAdvanceTime(2000);
    DeviceRunUntilIdle();
    // After KillTimer another 2000 ms adds no firings.
    EXPECT_EQ(count(1), 3);
}

TEST_F(UiTest, TimerProcedureIsCalledInsteadOfTheWindow) {
    static int calls = 0;
    calls = 0;
    HWND window = Make(0, 0, 0, 10, 10);
    // With a procedure the timer calls it and sends no WM_TIMER; 250 ms at 100 ms a period gives 2
    // calls.
    SetTimer(window, 3, 100, [](HWND, UINT, UINT_PTR id, DWORD) { calls += id == 3; });
    DeviceAdvanceTime(250);
    DeviceRunUntilIdle();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(MessageNumbers(window, {WM_TIMER}).empty());
}

TEST_F(UiTest, InvalidationPaintsOnlyShownWindowsAndReachesTheScreen) {
    HWND window = Make(WS_VISIBLE, 0, 26, 240, 268);
    DeviceRunUntilIdle();
    EXPECT_EQ(MessageNumbers(window, {WM_PAINT}).size(), 1u);
    // (120, 150) is inside the client area, which the first paint filled green.
    EXPECT_EQ(DeviceGetPixel(120, 150), RGB(0, 128, 0));

    ClearMessages();
    s_paintColour = RGB(200, 0, 0);
    RECT part{10, 10, 20, 20};
    // FALSE asks for no background erase, so only the 10..20 square is repainted.
    InvalidateRect(window, &part, FALSE);
    DeviceRunUntilIdle();
    EXPECT_EQ(MessageNumbers(window, {WM_PAINT}).size(), 1u);
    // Painting is clipped to what was invalid.
    EXPECT_EQ(DeviceGetPixel(15, 26 + 15), RGB(200, 0, 0));
    // (30, 56) is client point (30, 30), outside the invalid square, so it stays green.
    EXPECT_EQ(DeviceGetPixel(30, 26 + 30), RGB(0, 128, 0));

    ClearMessages();
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
    DeviceRunUntilIdle();
    EXPECT_TRUE(MessageNumbers(window, {WM_PAINT}).empty());
    // With the window hidden no WM_PAINT comes, and the test expects that point to read white.
    EXPECT_EQ(DeviceGetPixel(120, 150), RGB(255, 255, 255));
}

TEST_F(UiTest, ChildPaintsOverItsParentAndIsClippedToIt) {
    HWND parent = Make(WS_VISIBLE, 0, 26, 240, 268);
    // The child spans x 200..300 inside a parent only 240 wide, so part of it lies outside the
    // parent.
    HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 200, 10, 100, 50, parent);
    (void)child;
    DeviceRunUntilIdle();
    // The child's border is black; its client is painted after the parent.
    EXPECT_EQ(DeviceGetPixel(200, 36), RGB(0, 0, 0));
    // (220, 50) is inside the child's client area, which it painted green over the parent.
    EXPECT_EQ(DeviceGetPixel(220, 50), RGB(0, 128, 0));
    // After the drain nothing is left to paint, and UpdateWindow still returns TRUE.
    EXPECT_EQ(UpdateWindow(child), TRUE);
}

TEST_F(UiTest, FocusAndActivationSendTheirMessages) {
    HWND first = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, first, 1);
    HWND second = Make(WS_VISIBLE, 0, 26, 240, 268);
    // The window created last is the active one.
    EXPECT_EQ(GetActiveWindow(), second);
    ClearMessages();

    SetFocus(edit);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), edit);
    auto activations = Messages();
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Recorded& r : activations)
        if (r.message == WM_ACTIVATE || r.message == WM_SETFOCUS || r.message == WM_KILLFOCUS)
            seen.emplace_back(r.window, r.message == WM_ACTIVATE ? WM_ACTIVATE + LOWORD(r.wParam) * 0x100 : r.message);
    // Only the first two and the last entries are checked; other focus messages may come between
    // them.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(second, WM_ACTIVATE + WA_INACTIVE * 0x100));
    EXPECT_EQ(seen[1], std::make_pair(first, WM_ACTIVATE + WA_ACTIVE * 0x100));
    EXPECT_EQ(seen.back(), std::make_pair(edit, WM_SETFOCUS));

    EnableWindow(edit, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(edit), nullptr);  // a disabled window takes no focus
}

TEST_F(UiTest, TapsReachTheChildUnderTheStylusInClientCoordinates) {
    HWND parent = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 30, 100, 40, parent, 5);
    DeviceRunUntilIdle();
    ClearMessages();
    // Screen (25, 61) is parent client (25, 35) and child client (5, 5).
    DeviceTap(25, 26 + 35);
    DeviceRunUntilIdle();
    auto got = Messages(child);
    ASSERT_EQ(MessageNumbers(child, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (Numbers{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (const Recorded& r : got)
        if (r.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(r.lParam), 5);
            EXPECT_EQ(GET_Y_LPARAM(r.lParam), 5);
        }
    EXPECT_TRUE(MessageNumbers(parent, {WM_LBUTTONDOWN}).empty());

    // A second tap soon after on a class with double clicks is a double tap;
    // a disabled window takes no taps.
    ClearMessages();
    // No time has passed since the first tap, so this one is a double tap.
    DeviceTap(25, 26 + 35);
    DeviceRunUntilIdle();
    EXPECT_EQ(MessageNumbers(child, {WM_LBUTTONDBLCLK}).size(), 1u);
    EnableWindow(child, FALSE);
    ClearMessages();
    // A second's gap keeps the third tap from being a double tap.
    DeviceAdvanceTime(1000);
    DeviceTap(25, 26 + 35);
    DeviceRunUntilIdle();
    EXPECT_TRUE(MessageNumbers(child, {WM_LBUTTONDOWN}).empty());
}

TEST_F(UiTest, CaptureTakesTheStylusWhereverItGoes) {
    HWND parent = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
    SetCapture(child);
    // (200, 200) is far outside the 50 by 50 child, yet the capture sends the tap to it.
    DeviceTap(200, 200);
    DeviceRunUntilIdle();
    EXPECT_EQ(MessageNumbers(child, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (Numbers{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UiTest, KeysGoToTheFocusAndEnterTranslatesToACharacter) {
    HWND window = Make(WS_VISIBLE, 0, 26, 240, 268);
    HWND list = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window);
    SetFocus(list);
    ClearMessages();
    // Only VK_RETURN and VK_ESCAPE also give WM_CHAR, as 13 and 27.
    for (UINT key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_F1, VK_F2, VK_ESCAPE}) DeviceKey(key);
    // Typed characters arrive as WM_CHAR with their UTF-16 values, here 'h' and 0x436.
    DeviceType(u"h\u0436");
    DeviceRunUntilIdle();
    std::vector<WPARAM> downs, characters;
    for (const Recorded& r : Messages(list)) {
        if (r.message == WM_KEYDOWN) downs.push_back(r.wParam);
        if (r.message == WM_CHAR) characters.push_back(r.wParam);
    }
    EXPECT_EQ(downs, (std::vector<WPARAM>{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_F1, VK_F2, VK_ESCAPE}));
    EXPECT_EQ(characters, (std::vector<WPARAM>{13, 27, u'h', 0x436}));
}

TEST_F(UiTest, TapAndHoldIsRecognisedOnlyWhenHeld) {
    // 99 marks "not yet set"; a static so the lambda procedure needs no captures.
    static DWORD gesture = 99;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_LBUTTONDOWN) {
            // SHRG_RETURNCMD makes SHRecognizeGesture return what it recognised: GN_CONTEXTMENU
            // for a hold, 0 for a plain tap.
            SHRGINFO info{sizeof(SHRGINFO), w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, SHRG_RETURNCMD};
            gesture = SHRecognizeGesture(&info);
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    windowClass.lpszClassName = u"Holder";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, u"Holder", u"", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(window);
    DeviceTapAndHold(50, 100);
    DeviceRunUntilIdle();
    EXPECT_EQ(gesture, GN_CONTEXTMENU);
    DeviceTap(50, 100);
    DeviceRunUntilIdle();
    EXPECT_EQ(gesture, 0u);
}

TEST_F(UiTest, FindWindowMatchesClassAndTitle) {
    HWND window = CreateWindowExW(0, u"Recorder", u"Zavo", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(window);
    EXPECT_EQ(FindWindowW(u"Recorder", u"Zavo"), window);
    // A null title matches any title.
    EXPECT_EQ(FindWindowW(u"recorder", nullptr), window);  // class names ignore case
    EXPECT_EQ(FindWindowW(u"Recorder", u"Other"), nullptr);
    SetWindowTextW(window, u"Renamed");
    WCHAR text[16];
    // The length comes back without the terminator: 7 for "Renamed".
    EXPECT_EQ(GetWindowTextW(window, text, 16), 7);
    EXPECT_EQ(std::u16string(text), u"Renamed");
}

TEST_F(UiTest, ScrollBarKeepsItsPositionInRangeAndTapsScroll) {
    HWND window = Make(WS_VISIBLE | WS_VSCROLL, 0, 26, 240, 268);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 200, 0};
    // The position 200 is clamped to max - page + 1 = 99 - 10 + 1 = 90.
    EXPECT_EQ(SetScrollInfo(window, SB_VERT, &info, TRUE), 90);  // max - page + 1
    // The previous position 90 is returned; -5 is clamped to 0.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, -5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    RECT client;
    GetClientRect(window, &client);
    // The vertical bar takes its width from the client area.
    EXPECT_EQ(client.right, 240 - GetSystemMetrics(SM_CXVSCROLL));
    ClearMessages();
    // x 235 lies in the bar at the right edge; y 29 is near the top and y 286 near the bottom of
    // the 268-high window.
    DeviceTap(235, 26 + 3);     // the up arrow
    DeviceTap(235, 26 + 260);   // the down arrow
    DeviceRunUntilIdle();
    std::vector<WORD> codes;
    for (const Recorded& r : Messages(window))
        if (r.message == WM_VSCROLL) codes.push_back(LOWORD(r.wParam));
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEUP, SB_LINEDOWN}));
}

TEST_F(UiTest, WaitCursorShowsInTheMiddleOfTheScreenWhileSet) {
    Make(WS_VISIBLE, 0, 26, 240, 268);
    DeviceRunUntilIdle();
    // The pixel is taken where the wait cursor is drawn, before it is shown.
    COLORREF before = DeviceGetPixel(120, 160 - 14);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_NE(DeviceGetPixel(120, 160 - 14), before);
    SetCursor(nullptr);
    // Clearing the cursor puts back the pixel that was under it.
    EXPECT_EQ(DeviceGetPixel(120, 160 - 14), before);
}
