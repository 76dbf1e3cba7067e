/*
 * Checks MessageBoxW on the device: the answer it returns, the record each box leaves, and the
 * owner's state during and after the box. An answer queued in advance is taken as soon as the box
 * opens. A modal idle hook stands in for the user, reading the screen and pressing keys while the
 * box is up. A box opened on a worker thread stays open until the test thread queues an answer.
 */
#include "UiFixture.h"
#include "platform/ui/Device.h"

TEST_F(UiTest, MessageBoxTakesTheQueuedAnswerAndIsRecorded) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    // The answer is queued first because MessageBoxW does not return until the box has an answer.
    DeviceQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxW(owner, u"Delete the contact?", u"Zavo", MB_YESNO | MB_ICONQUESTION), IDNO);
    auto shown = DeviceShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].caption, u"Zavo");
    EXPECT_EQ(shown[0].text, u"Delete the contact?");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_TRUE(IsWindowEnabled(owner));  // given back when the box ends
    EXPECT_EQ(GetActiveWindow(), owner);
}

// The hook acts as the user: it looks at the screen while the box shows,
// then presses keys.
struct Seen {
    COLORREF caption = 0;
    bool ownerDisabled = false;
    int calls = 0;
};

TEST_F(UiTest, MessageBoxIsDrawnOverItsOwnerAndAnswersKeys) {
    HWND owner = Make(WS_VISIBLE, 0, 26, 240, 268);
    // The hook lambda captures nothing, so it reaches test state only through statics. They are
    // reset here because statics outlive a single run of the test.
    static Seen seen;
    seen = Seen{};
    static HWND s_owner;
    s_owner = owner;
    DeviceSetModalIdleHook(
        [](HWND box, void*) {
            // The hook can be called more than once while the box is up, so only the first call
            // looks at the screen and presses keys.
            if (seen.calls++ > 0) return;
            RECT r;
            GetWindowRect(box, &r);
            // A point 3 pixels inside the box's top-left corner lies in its caption. Matching
            // COLOR_ACTIVECAPTION shows the box is drawn on top as the active window.
            seen.caption = DeviceGetPixel(r.left + 3, r.top + 3);
            seen.ownerDisabled = !IsWindowEnabled(s_owner);
            DeviceKey(VK_RIGHT);   // from OK to Cancel
            DeviceKey(VK_RETURN);
        },
        nullptr);
    EXPECT_EQ(MessageBoxW(owner, u"Sign-in failed", u"Error", MB_OKCANCEL | MB_ICONSTOP), IDCANCEL);
    EXPECT_EQ(seen.caption, GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(seen.ownerDisabled);
    // The hook is shared device state, so it is cleared here to keep it out of later tests.
    DeviceSetModalIdleHook(nullptr, nullptr);
}

TEST_F(UiTest, MessageBoxFromAWorkerIsAnsweredFromTheTestThread) {
    struct Job {
        int result = 0;
    } job;
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            static_cast<Job*>(p)->result = MessageBoxW(nullptr, u"Update?", u"Zavo", MB_YESNO);
            return 0;
        },
        &job, 0, nullptr);
    // The worker's box waits until an answer arrives.
    while (DeviceShownMessageBoxes().empty() && WaitForSingleObject(worker, 10) == WAIT_TIMEOUT) {
        // The loop checks every 10 ms. It queues IDYES once a window of the box's class exists,
        // and also stops if the worker ends or a box is recorded.
        if (FindWindowW(u"ZavoMessageBox", nullptr)) {
            DeviceQueueMessageBoxAnswer(IDYES);
            break;
        }
    }
    ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
    CloseHandle(worker);
    EXPECT_EQ(job.result, IDYES);
}
