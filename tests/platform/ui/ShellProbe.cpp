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
//   platform_shell_probe dialog MODULE FOLDER
//                                   runs MODULE's full-screen dialog 9
//                                   with the soft keys of menu bar 101 and
//                                   the back key overridden, checks that
//                                   the backend shows what was composed,
//                                   drives it by the back key, the popup
//                                   key, a soft key and the ok button,
//                                   printing what the dialog heard; exits
//                                   0 when it ended by the ok button
//                                   (FOLDER takes its screen pictures)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Win32.h"
#include "platform/ui/Device.h"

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

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// What the backend shows, read back from it, against the composed screen.
std::string g_folder;

bool BackendShowsTheScreen() {
    std::string shown = g_folder + "/shown.png", composed = g_folder + "/composed.png";
    std::vector<DWORD> a, b;
    int wa = 0, ha = 0, wb = 0, hb = 0;
    bool same = DeviceSaveScreen(shown.c_str(), TRUE) && DeviceSaveScreen(composed.c_str(), FALSE) &&
                DeviceLoadPng(shown.c_str(), a, wa, ha) && DeviceLoadPng(composed.c_str(), b, wb, hb) && wa == wb &&
                ha == hb && a == b;
    std::remove(shown.c_str());
    std::remove(composed.c_str());
    return same;
}

INT_PTR CALLBACK FullScreenDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
        SHMENUBARINFO bar{};
        bar.cbSize = sizeof bar;
        bar.hwndParent = dialog;
        bar.nToolBarId = 101;
        bar.hInstRes = reinterpret_cast<HINSTANCE>(lParam);
        if (!SHCreateMenuBar(&bar)) Say("no menu bar");
        SendMessageW(bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK,
                     MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
        return TRUE;
    }
    case WM_COMMAND:
        std::printf("command %d\n", int(LOWORD(wParam)));
        std::fflush(stdout);
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
        return TRUE;
    case WM_HOTKEY:
        if (HIWORD(lParam) == VK_TBACK && (LOWORD(lParam) & MOD_KEYUP)) Say("back");
        return TRUE;
    default: return FALSE;
    }
}

// Each time the dialog's loop has nothing left to do, the next step: what
// a user does, one thing at a time.
void NextStep(HWND dialog, void*) {
    static int step = 0;
    switch (step++) {
    case 0: {
        RECT r{};
        GetWindowRect(dialog, &r);
        std::printf("shown %ld %ld %s\n", long(r.top), long(r.bottom), BackendShowsTheScreen() ? "same" : "differs");
        std::fflush(stdout);
        DeviceKey(VK_TBACK);
        break;
    }
    case 1:
        // The right soft key's popup, its first entry chosen by keys.
        DeviceKey(VK_F2);
        DeviceKey(VK_DOWN);
        DeviceKey(VK_RETURN);
        break;
    case 2: DeviceKey(VK_F1); break;
    case 3: {
        // The ok button at the navigation bar's right end.
        SIZE screen = DeviceScreenSize();
        DeviceTap(screen.cx - 14, 12);
        break;
    }
    default: break;
    }
}

int RunDialog(const char* module) {
    std::string path = module;
    HMODULE resources = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    if (!resources) return 7;
    HWND main = MakeWindow(u"Probe");
    DeviceSetModalIdleHook(NextStep, nullptr);
    INT_PTR result = DialogBoxParamW(resources, MAKEINTRESOURCEW(9), main, FullScreenDialog,
                                     reinterpret_cast<LPARAM>(resources));
    DeviceSetModalIdleHook(nullptr, nullptr);
    std::printf("ended %d\n", int(result));
    std::fflush(stdout);
    DestroyWindow(main);
    return result == IDOK ? 0 : 8;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    // Nothing here may hang a test run.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::_Exit(5);
    }).detach();
    if (std::strcmp(mode, "dialog") == 0 && argc > 3) {
        g_folder = argv[3];
        return RunDialog(argv[2]);
    }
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
