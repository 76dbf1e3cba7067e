// The headless backend: the screen lives in memory only and time moves
// when the tests say so.
#include "platform/ui/backends/Backend.h"
#include "platform/ui/shell/Screen.h"

namespace platform::ui {

namespace {

class HeadlessBackend : public Backend {
public:
    // The desktop window's close button has no headless counterpart; a
    // signal from outside (kill, Ctrl+C) takes its place.
    HeadlessBackend() { WatchCloseSignals(); }
    DeviceBackend Kind() const override { return DeviceBackend::Headless; }
    bool RealTime() const override { return false; }
    bool Pump() override { return false; }
    void Idle() override {}
    bool ReadBack(Surface& screen) override {
        ComposeScreen(screen);
        return true;
    }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform::ui
