// Inside the platform layer: registration of the standard control classes.
#pragma once

namespace platform::ui {

// Registers STATIC, BUTTON, EDIT and the rich-ink class; called once when
// the window system starts.
void RegisterStandardControls();

// One per control file.
void RegisterStatic();
void RegisterButton();
void RegisterEdit();
void RegisterRichInk();

}  // namespace platform::ui
