// Registration of the list and common controls, and the entry points the
// program calls to make sure they exist.
#include <mutex>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
void RegisterListView();
void RegisterComboBox();
void RegisterListBox();
void RegisterUpDown();
void RegisterTabControl();
void RegisterToolbar();
void RegisterDateTimePicker();
}  // namespace platform::ui::controls

using namespace platform::ui::controls;

void RegisterCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterListView();
        RegisterComboBox();
        RegisterListBox();
        RegisterUpDown();
        RegisterTabControl();
        RegisterToolbar();
        RegisterDateTimePicker();
    });
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    RegisterCommonControls();
    return TRUE;
}

void InitCommonControls() { RegisterCommonControls(); }

BOOL SHInitExtraControls() {
    RegisterCommonControls();
    return TRUE;
}
