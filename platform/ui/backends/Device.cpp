// The device interface: the backend chosen at first use, and the input,
// time and screen functions that tests and tools drive the device with.
#include <cstdlib>
#include <cstring>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Trace.h"
#include "platform/ui/Device.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Shell.h"
#include "platform/ui/backends/Backend.h"
#include "platform/ui/backends/Png.h"
#include "platform/ui/backends/SoundRecord.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/shell/ShellState.h"
#include "platform/ui/wm/MessageQueue.h"

namespace platform::ui {

// Chosen once, on the first call, and thread-safe by the rules for function-local statics.
// ZAVO_BACKEND set to exactly "sdl" asks for SDL2, and any other value asks for headless. When
// ZAVO_BACKEND is unset, SDL2 is chosen only when DISPLAY or WAYLAND_DISPLAY is set. If SDL2 fails
// to open, the headless backend is used instead of giving up.
Backend& CurrentBackend() {
    static Backend* backend = [] {
        const char* chosen = std::getenv("ZAVO_BACKEND");
        bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        // For example, with ZAVO_BACKEND unset and DISPLAY set, wantSdl is true; with ZAVO_BACKEND
        // set to "headless" it is false, whatever DISPLAY holds.
        bool wantSdl = chosen ? std::strcmp(chosen, "sdl") == 0 : display;
        if (wantSdl) {
            if (auto sdl = MakeSdlBackend()) return sdl.release();
            OutputDebugStringW(u"SDL2 could not open a window; running headless\n");
        }
        return MakeHeadlessBackend().release();
    }();  // lives until the process ends
    return *backend;
}

}  // namespace platform::ui

using namespace platform::ui;

DeviceBackend GetDeviceBackend() { return CurrentBackend().Kind(); }

void DeviceStylusDown(int x, int y) { PushInput(RawInput{InputKind::StylusDown, x, y, 0}); }
void DeviceStylusMove(int x, int y) { PushInput(RawInput{InputKind::StylusMove, x, y, 0}); }
void DeviceStylusUp(int x, int y) { PushInput(RawInput{InputKind::StylusUp, x, y, 0}); }

// Down and up go into the queue with no Wait between them, so the press lasts no time and is never
// taken as a hold.
void DeviceTap(int x, int y) {
    DeviceStylusDown(x, y);
    DeviceStylusUp(x, y);
}

// The Wait between down and up lasts 100 ms past SHRG_HOLD_MILLISECONDS, so the press outlasts
// that threshold by a clear margin.
void DeviceTapAndHold(int x, int y) {
    DeviceStylusDown(x, y);
    PushInput(RawInput{InputKind::Wait, x, y, SHRG_HOLD_MILLISECONDS + 100});
    DeviceStylusUp(x, y);
}

void DeviceKeyDown(UINT virtualKey) { PushInput(RawInput{InputKind::KeyDown, 0, 0, virtualKey}); }
void DeviceKeyUp(UINT virtualKey) { PushInput(RawInput{InputKind::KeyUp, 0, 0, virtualKey}); }

void DeviceKey(UINT virtualKey) {
    DeviceKeyDown(virtualKey);
    DeviceKeyUp(virtualKey);
}

// A null text pushes nothing. Each UTF-16 code unit becomes one Character input, so a surrogate
// pair arrives as two.
void DeviceType(LPCWSTR text) {
    for (int i = 0; text && text[i]; ++i) PushInput(RawInput{InputKind::Character, 0, 0, UINT(text[i])});
}

// A zero advance queues nothing.
void DeviceAdvanceTime(DWORD milliseconds) {
    if (milliseconds) PushInput(RawInput{InputKind::Wait, 0, 0, milliseconds});
}

DWORD DeviceTime() { return Now(); }

// Drains the calling thread's queue without blocking and returns how many messages it dispatched;
// a WM_QUIT is not counted.
int DeviceRunUntilIdle() {
    int dispatched = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit belongs to the program's own loop: keep it there.
            PostQuitMessage(int(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        ++dispatched;
    }
    return dispatched;
}

// Tests the condition, then runs the queue and sleeps 5 ms between tests. The unsigned subtraction
// stays right across a tick-count wraparound. On timeout the condition is tested once more, so one
// met during the last pass still counts. With milliseconds 0, a false first test returns the
// second test at once.
bool DeviceWaitUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= milliseconds) return condition();
        DeviceRunUntilIdle();
        Sleep(5);
    }
    return true;
}

SIZE DeviceScreenSize() { return SIZE{Screen().width, Screen().height}; }

int DeviceDpi() { return Screen().dpi; }

// Composes the whole screen to read a single pixel; coordinates outside it give CLR_INVALID.
COLORREF DeviceGetPixel(int x, int y) {
    Surface screen;
    ComposeScreen(screen);
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return CLR_INVALID;
    return ColourFromPixel(screen.Row(y)[x]);
}

// fromBackend reads back what the backend actually shows; otherwise the screen is composed in
// memory. Either way, the top byte is forced to 0xFF so the PNG is fully opaque.
BOOL DeviceSaveScreen(const char* path, BOOL fromBackend) {
    Surface screen;
    if (fromBackend) {
        if (!CurrentBackend().ReadBack(screen)) return FALSE;
    } else {
        ComposeScreen(screen);
    }
    std::vector<uint32_t> pixels(screen.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = screen.pixels[i] | 0xFF000000u;
    return WritePngFile(path, pixels, screen.width, screen.height) ? TRUE : FALSE;
}

BOOL DeviceLoadPng(const char* path, std::vector<DWORD>& pixels, int& width, int& height) {
    std::vector<uint32_t> read;
    if (!ReadPngFile(path, read, width, height)) return FALSE;
    pixels.assign(read.begin(), read.end());
    return TRUE;
}

BOOL DeviceSavePng(const char* path, const std::vector<DWORD>& pixels, int width, int height) {
    return WritePngFile(path, std::vector<uint32_t>(pixels.begin(), pixels.end()), width, height) ? TRUE : FALSE;
}

// Clears queued input, recorded sounds, shell and input-panel state, the clock and the menu-bar
// failure switch. It then marks the screen changed, so the next Idle redraws it.
void DeviceReset() {
    ClearInput();
    ResetSoundRecord();
    ResetShellState();
    ResetInputPanel();
    ResetClock();
    DeviceFailNextMenuBar(false);
    ScreenChanged();
}
