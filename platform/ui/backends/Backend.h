// Inside the platform layer: what shows the device screen and brings its
// input. The headless backend keeps the screen in memory and lives on
// injected time; the SDL2 backend shows it in a window on the desktop.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Device.h"
#include "platform/ui/gdi/Surface.h"

namespace platform::ui {

class Backend {
public:
    virtual ~Backend() = default;
    virtual DeviceBackend Kind() const = 0;
    virtual bool RealTime() const = 0;
    // Moves host input into the raw input queue; true when it added any.
    // Only the thread that runs the screen does anything here.
    virtual bool Pump() = 0;
    // Shows the screen when it changed; called when a thread runs out of
    // messages.
    virtual void Idle() = 0;
    // How long a waiting thread sleeps between polls of a real-time backend.
    virtual int PollMilliseconds() const { return 10; }
    // What the backend shows, read back from it.
    virtual bool ReadBack(Surface& screen) = 0;
    // The desktop's clipboard text, where the backend has a desktop: the
    // platform clipboard writes its text there and reads it back, so text
    // copied in either place pastes in the other.
    virtual bool WriteHostClipboard(const std::u16string&) { return false; }
    virtual bool ReadHostClipboard(std::u16string&) { return false; }
};

Backend& CurrentBackend();
std::unique_ptr<Backend> MakeHeadlessBackend();
// Null when SDL2 cannot open a window.
std::unique_ptr<Backend> MakeSdlBackend();

// The program's main window: its oldest top-level window that no other
// window owns; null when there is none.
HWND ProgramMainWindow();
// The user closes the program: WM_CLOSE to its main window, so that it
// saves and ends its run itself; with no window left the run just ends.
void CloseProgram();
// From now on SIGTERM and SIGINT close the program the same way (once; a
// second signal takes its default action). Signals that already have a
// handler or are ignored are left alone.
void WatchCloseSignals();

}  // namespace platform::ui
