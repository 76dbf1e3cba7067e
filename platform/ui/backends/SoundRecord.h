// Inside the platform layer: DeviceReset forgets the recorded sounds and
// stops what plays.
#pragma once

namespace platform::ui {

void ResetSoundRecord();

}  // namespace platform::ui
