// The device's mute switch: turned by a middle click on the icon (or a
// host's secondary activation), and off before a step up, as the desktops'
// own volume controls do; a step down leaves it as it is.
#include "app/WendrelForm.h"

namespace wendrel {

using namespace ui;

void TWendrelForm::ToggleMute() {
    // From the switch as it is now: a media key may have turned it since.
    TakeDeviceLevel();
    if (!device_.hasMute) return;
    const bool muted = !device_.muted;
    if (SetMasterMute(muted) != MMSYSERR_NOERROR) return;
    device_.muted = muted;
    ShowLevelTaken();  // the level read with the switch, too
}

void TWendrelForm::UnmuteForStepUp() {
    if (!DeviceMuted()) return;
    // Refused: the step still goes ahead, and the bar keeps telling the truth.
    if (SetMasterMute(false) == MMSYSERR_NOERROR) device_.muted = false;
}

}  // namespace wendrel
