// The two step operations every volume input ends in, and the wheel and
// hot-key bindings that call them.
#include "app/WendrelForm.h"
#include "volume/VolumeMath.h"

namespace wendrel {

using namespace ui;

void TWendrelForm::VolumeUp() {
    CurrentVolume = StepVolumeUp(CurrentVolume, VolumeStep);
    waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
    RLed1->SetPosition(static_cast<std::int32_t>(CurrentVolume >> 16));
}

void TWendrelForm::VolumeDown() {
    CurrentVolume = StepVolumeDown(CurrentVolume, VolumeStep);
    waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
    RLed1->SetPosition(static_cast<std::int32_t>(CurrentVolume >> 16));
}

void TWendrelForm::FormMouseWheelUp(TObject*, TShiftState, TPoint, bool&) { VolumeUp(); }

void TWendrelForm::FormMouseWheelDown(TObject*, TShiftState, TPoint, bool&) { VolumeDown(); }

void TWendrelForm::ApplicationEvents1Message(TMsg& msg, bool&) {
    if (msg.message != WM_HOTKEY) return;
    if (msg.wParam == 1)
        VolumeUp();
    else
        VolumeDown();
}

}  // namespace wendrel
