/*
 * Implements the UiTest fixture around one shared message log. SetUp checks for the headless
 * device, resets it, empties the log and registers the "Recorder" class, whose procedure Record
 * appends every message it gets under s_lock and fills the client area with s_paintColour on
 * WM_PAINT. Make creates windows of that class and keeps their handles so TearDown can destroy
 * whichever are still alive, drain the device and clear the cursor. Messages, MessageNumbers and
 * Commands are filtered copies of the same log, so ClearMessages between steps limits what a test
 * sees. TestResources loads the resource library once per process.
 */
#include "UiFixture.h"
#include "platform/ui/Device.h"

#include <algorithm>
#include <string>

std::mutex UiTest::s_lock;
std::vector<Recorded> UiTest::s_messages;
COLORREF UiTest::s_paintColour = RGB(0, 128, 0);

// The message is logged before it is handled, so WM_PAINT and anything DefWindowProcW triggers all
// appear, in arrival order.
LRESULT CALLBACK UiTest::Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        // The lock is held only for the push: std::mutex is not recursive, so holding it across
        // DefWindowProcW would deadlock if that call sent another message back into Record.
        std::lock_guard<std::mutex> guard(s_lock);
        s_messages.push_back(Recorded{window, message, wParam, lParam});
    }
    // WM_PAINT is handled here and never reaches DefWindowProcW; BeginPaint clips drawing to the
    // invalid region, which the invalidation test relies on.
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(s_paintColour);
        FillRect(dc, &client, brush);
        // The brush is created and deleted on every paint, so none are left behind.
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The class is registered with CS_DBLCLKS, which lets the tap tests see a second quick tap as
// WM_LBUTTONDBLCLK.
void UiTest::SetUp() {
    ASSERT_EQ(GetDeviceBackend(), DeviceBackend::Headless);
    DeviceReset();
    ClearMessages();
    // s_paintColour is static and outlives each test, so a colour changed by one test is reset
    // here.
    s_paintColour = RGB(0, 128, 0);
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = Record;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"Recorder";
    RegisterClassW(&windowClass);
}

void UiTest::TearDown() {
    // IsWindow skips handles already gone, for example a child destroyed along with its parent.
    for (HWND window : m_windows)
        if (IsWindow(window)) DestroyWindow(window);
    // Drains whatever the destruction queued; SetCursor(nullptr) removes a wait cursor a test may
    // have left on the screen.
    DeviceRunUntilIdle();
    SetCursor(nullptr);
}

HWND UiTest::Make(DWORD style, int x, int y, int width, int height, HWND parent, UINT id) {
    // A child's control id travels in the HMENU argument, widened through UINT_PTR.
    HWND window = CreateWindowExW(0, u"Recorder", u"Test", style, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, nullptr);
    // Only windows that were created are kept, so a failed Make returns null and leaves nothing
    // for TearDown.
    if (window) m_windows.push_back(window);
    return window;
}

// A null window means every window; the result is a copy taken under the lock, so callers can walk
// it while Record keeps appending.
std::vector<Recorded> UiTest::Messages(HWND window) {
    std::lock_guard<std::mutex> guard(s_lock);
    std::vector<Recorded> out;
    for (const Recorded& r : s_messages)
        if (!window || r.window == window) out.push_back(r);
    return out;
}

// Keeps arrival order and duplicates and drops other kinds; a log of CREATE, SHOWWINDOW, SIZE
// filtered by {CREATE, SIZE} gives {CREATE, SIZE}.
std::vector<UINT> UiTest::MessageNumbers(HWND window, std::initializer_list<UINT> kinds) {
    std::vector<UINT> out;
    for (const Recorded& r : Messages(window))
        if (std::find(kinds.begin(), kinds.end(), r.message) != kinds.end()) out.push_back(r.message);
    return out;
}

void UiTest::ClearMessages() {
    std::lock_guard<std::mutex> guard(s_lock);
    s_messages.clear();
}

std::vector<Command> UiTest::Commands(HWND window) {
    std::vector<Command> out;
    for (const Recorded& r : Messages(window))
        if (r.message == WM_COMMAND) out.push_back(Command{LOWORD(r.wParam), HIWORD(r.wParam)});
    return out;
}

HMODULE TestResources() {
    // The static is initialised once even with several threads; a null result from LoadLibraryW is
    // kept too and not retried.
    static HMODULE module = [] {
        std::string path = std::string(ZAVO_TEST_PROGRAM_DIR) + "/UiTestResources.dll";
        // Each char of the path is widened to one char16_t.
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }();
    return module;
}
