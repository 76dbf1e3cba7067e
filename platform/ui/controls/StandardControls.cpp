// Registration of the standard control classes.
#include "platform/ui/controls/StandardControls.h"

namespace platform::ui {

void RegisterStandardControls() {
    RegisterStatic();
    RegisterButton();
    RegisterEdit();
    RegisterRichInk();
}

}  // namespace platform::ui
