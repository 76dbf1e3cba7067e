// Inside the platform layer: DeviceReset forgets the recorded sounds.
#pragma once

namespace platform::ui {

void ResetSoundRecord();

}  // namespace platform::ui
