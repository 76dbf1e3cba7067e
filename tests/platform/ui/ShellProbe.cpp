// A small program that the process-level shell tests start: a run that
// holds the single-instance mutex, a second run that finds the first, and
// a run whose window is closed from the desktop.
//
//   platform_shell_probe instance   first run: prints "ready", then
//                                   "activated" and exits 0 once a later
//                                   run brings its window to the front;
//                                   a later run exits 3 when it did so
//   platform_shell_probe hold       holds the mutex until killed
//   platform_shell_probe close      prints "ready"; closing the window
//                                   prints "saved" and exits with 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Win32.h"

namespace {

bool g_ready = false;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (g_ready && LOWORD(wParam) != WA_INACTIVE) {
            std::printf("activated\n");
            std::fflush(stdout);
            PostQuitMessage(0);
        }
        return 0;
    case WM_CLOSE:
        // Where the program saves its settings.
        std::printf("saved\n");
        std::fflush(stdout);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND MakeWindow(LPCWSTR title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"ZavoProbeWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, u"ZavoProbeWindow", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

int Loop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

void Ready() {
    // Draw once, so that a desktop window exists before anyone acts on it.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    g_ready = true;
    std::printf("ready\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    // Nothing here may hang a test run.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::_Exit(5);
    }).detach();
    if (std::strcmp(mode, "close") == 0) {
        MakeWindow(u"Probe");
        Ready();
        return Loop();
    }
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"ZavoProbe");
    if (!mutex) return 6;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        HWND first = FindWindowW(u"ZavoProbeWindow", u"Probe");
        return first && SetForegroundWindow(first) ? 3 : 4;
    }
    if (std::strcmp(mode, "hold") == 0) {
        Ready();
        while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    MakeWindow(u"Probe");
    MakeWindow(u"Other");  // in front, so that the main window can be brought back
    Ready();
    int code = Loop();
    CloseHandle(mutex);
    return code;
}
