// Ending the program from outside: the desktop window's close button (SDL2)
// and, on the headless device, SIGTERM or SIGINT. Either way the program's
// main window gets WM_CLOSE, so it saves and ends its run itself instead of
// being cut off with its settings unsaved.
//
// A signal handler may do almost nothing: it writes the signal's number to
// a pipe (write is async-signal-safe). A thread of ours reads the pipe and
// posts the close, which is safe from any thread. After the first signal
// the default action is back, so a second one ends a program whose close
// hangs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/ui/backends/Backend.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/wm/WindowManager.h"

namespace platform::ui {

namespace {

int g_closePipe[2] = {-1, -1};
bool g_watched[2] = {false, false};  // SIGTERM, SIGINT
constexpr int kWatchedSignals[2] = {SIGTERM, SIGINT};

void OnCloseSignal(int number) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(number);
    ssize_t written = write(g_closePipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a close request
    errno = saved;
}

void RestoreDefaults() {
    for (int i = 0; i < 2; ++i)
        if (g_watched[i]) signal(kWatchedSignals[i], SIG_DFL);
}

void WatchPipe() {
    while (true) {
        unsigned char number = 0;
        ssize_t got = read(g_closePipe[0], &number, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return;
        RestoreDefaults();
        HWND main = ProgramMainWindow();
        // No window to close: the signal does what it would have done.
        if (!main || !PostMessageW(main, WM_CLOSE, 0, 0)) raise(number);
    }
}

}  // namespace

HWND ProgramMainWindow() {
    HWND main = nullptr;
    std::lock_guard<std::mutex> guard(Wm().lock);
    uintptr_t oldest = UINTPTR_MAX;
    for (HWND handle : Wm().topLevels) {
        Window* window = Locked(handle);
        if (!window || window->destroying || window->owner || (window->exStyle & kExNoActivate)) continue;
        if (reinterpret_cast<uintptr_t>(handle) < oldest) oldest = reinterpret_cast<uintptr_t>(handle), main = handle;
    }
    return main;
}

void CloseProgram() {
    HWND main = ProgramMainWindow();
    if (!main || !PostMessageW(main, WM_CLOSE, 0, 0)) PostQuitMessage(0);
}

void WatchCloseSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A signal someone else handles or ignores (a shell starting us in
        // the background ignores SIGINT) stays theirs.
        bool any = false;
        for (int i = 0; i < 2; ++i) {
            struct sigaction current {};
            g_watched[i] = sigaction(kWatchedSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
                           !(current.sa_flags & SA_SIGINFO);
            any = any || g_watched[i];
        }
        if (!any || pipe2(g_closePipe, O_CLOEXEC) != 0) return;
        // The handler must never block on a full pipe.
        fcntl(g_closePipe[1], F_SETFL, fcntl(g_closePipe[1], F_GETFL) | O_NONBLOCK);
        std::thread(WatchPipe).detach();
        for (int i = 0; i < 2; ++i) {
            if (!g_watched[i]) continue;
            struct sigaction action {};
            action.sa_handler = OnCloseSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(kWatchedSignals[i], &action, nullptr);
        }
    });
}

}  // namespace platform::ui
