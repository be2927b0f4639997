// The two step operations every volume input ends in, and the wheel and
// hot-key bindings that call them.
#include "app/WendrelForm.h"
#include "volume/VolumeMath.h"

namespace wendrel {

using namespace ui;

namespace {

std::int32_t RightChannel(std::uint32_t word) { return static_cast<std::int32_t>(word >> 16); }

// Every step starts from the level the default device has now, so that a
// change made elsewhere (another mixer, a media key, a new device) is never
// undone by a step from a stale copy.  Where the level is not known, the
// copy serves.  True when the device stands above the top of the range.
bool TakeDeviceLevel() {
    bool aboveFull = false;
    if (ReadMasterVolume(&CurrentVolume, &aboveFull) != MMSYSERR_NOERROR) return false;
    return aboveFull;
}

}  // namespace

void TWendrelForm::VolumeUp() {
    if (TakeDeviceLevel()) {
        // Above 100 % a step up would lower it: leave the device alone.
        RLed1->SetPosition(RightChannel(CurrentVolume));
        return;
    }
    CurrentVolume = StepVolumeUp(CurrentVolume, VolumeStep);
    waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
    RLed1->SetPosition(RightChannel(CurrentVolume));
}

void TWendrelForm::VolumeDown() {
    // Above 100 % the word holds the top of the range, so this goes one step
    // below 100 %.
    TakeDeviceLevel();
    CurrentVolume = StepVolumeDown(CurrentVolume, VolumeStep);
    waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
    RLed1->SetPosition(RightChannel(CurrentVolume));
}

void TWendrelForm::ShowDeviceLevel() {
    TakeDeviceLevel();
    const std::int32_t right = RightChannel(CurrentVolume);
    if (RLed1->Position() != right) RLed1->SetPosition(right);
}

void TWendrelForm::VolumeWatchChange(TObject*) { ShowDeviceLevel(); }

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
