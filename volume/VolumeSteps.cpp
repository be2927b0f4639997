// The two step operations every volume input ends in, and the wheel and
// hot-key bindings that call them; and a tray host's scroll, whose notches
// step a level in memory that is written once for a burst of calls.
#include <algorithm>

#include "app/WendrelForm.h"
#include "volume/VolumeMath.h"

namespace wendrel {

using namespace ui;

namespace {

std::int32_t RightChannel(std::uint32_t word) { return static_cast<std::int32_t>(word >> 16); }

}  // namespace

// Every step starts from the level the default device has now, so that a
// change made elsewhere (another mixer, a media key, a new device) is never
// undone by a step from a stale copy.  Where the level is not known, the
// copy serves; the mute switch may still be known.
bool TWendrelForm::TakeDeviceLevel() {
    plat::VolumeLevel level;
    if (ReadMasterLevel(&level) != MMSYSERR_NOERROR) {
        device_ = level;  // the switch alone
        return false;
    }
    CurrentVolume = level.word;
    device_ = level;
    return level.aboveFull;
}

void TWendrelForm::VolumeUp() {
    CommitHostScroll();  // a host's notches came first
    const bool aboveFull = TakeDeviceLevel();
    UnmuteForStepUp();
    if (aboveFull) {
        // Above 100 % a step up would lower it: leave the level alone.
        RLed1->SetPosition(RightChannel(CurrentVolume));
        ShowMuteAndTip();
        return;
    }
    CurrentVolume = StepVolumeUp(CurrentVolume, VolumeStep);
    waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
    device_.aboveFull = false;
    RLed1->SetPosition(RightChannel(CurrentVolume));
    ShowMuteAndTip();
}

void TWendrelForm::VolumeDown() {
    CommitHostScroll();
    // Above 100 % the word holds the top of the range, so this goes one step
    // below 100 %.
    TakeDeviceLevel();
    CurrentVolume = StepVolumeDown(CurrentVolume, VolumeStep);
    waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
    device_.aboveFull = false;
    RLed1->SetPosition(RightChannel(CurrentVolume));
    ShowMuteAndTip();
}

void TWendrelForm::HostScrollNotches(std::int32_t wheelDelta, TPoint at) {
    // More whole notches than can still move the level are dropped before
    // the wheel counts them, in whole notches so that its remainder stays.
    // The remainder it holds is not ours to see: up to two notches more may
    // come, and they change nothing.
    const std::int32_t whole = wheelDelta / 120;
    if (whole > 1 || whole < -1) {
        StartHostBurst();
        const bool up = whole > 0;
        const std::int32_t most = up ? whole : -whole;
        const std::int32_t kept = std::min(most, StepsThatMove(hostLevel_, up, VolumeStep, most) + 1);
        wheelDelta = wheelDelta % 120 + (up ? kept : -kept) * 120;
    }
    hostScrolling_ = true;
    MouseWheel(wheelDelta, at);
    hostScrolling_ = false;
    // With no timer to commit it later, the call is written now.
    if (hostBurst_ && !hostCommitArmed_) CommitHostScroll();
}

void TWendrelForm::StartHostBurst() {
    if (hostBurst_) return;
    hostBurst_ = true;
    hostLevel_.aboveFull = TakeDeviceLevel();
    hostLevel_.word = CurrentVolume;
    hostCommitArmed_ = SetTimer(Handle(), kHostCommitTimerId, kHostCommitMs, HostCommitTimerProc) != 0;
}

void TWendrelForm::CommitHostScroll() {
    if (!hostBurst_) return;
    hostBurst_ = false;
    KillTimer(Handle(), kHostCommitTimerId);
    CurrentVolume = hostLevel_.word;
    // Still above 100 %: only steps up came, and they leave the device alone.
    if (!hostLevel_.aboveFull) {
        waveOutSetVolume(WAVE_MAPPER, CurrentVolume);
        device_.aboveFull = false;
    }
    RLed1->SetPosition(RightChannel(CurrentVolume));
    ShowMuteAndTip();
}

void HostCommitTimerProc(HWND, UINT, std::uintptr_t, DWORD) { WendrelForm->CommitHostScroll(); }

void TWendrelForm::ShowDeviceLevel() {
    TakeDeviceLevel();
    ShowLevelTaken();
}

void TWendrelForm::ShowLevelTaken() {
    const std::int32_t right = RightChannel(CurrentVolume);
    if (RLed1->Position() != right) RLed1->SetPosition(right);
    ShowMuteAndTip();
}

void TWendrelForm::VolumeWatchChange(TObject*) { ShowDeviceLevel(); }

void TWendrelForm::FormMouseWheelUp(TObject*, TShiftState, TPoint, bool&) {
    if (!hostScrolling_) return VolumeUp();
    StartHostBurst();
    UnmuteForStepUp();  // shown with the burst's commit
    hostLevel_ = StepPendingLevel(hostLevel_, true, VolumeStep);
}

void TWendrelForm::FormMouseWheelDown(TObject*, TShiftState, TPoint, bool&) {
    if (!hostScrolling_) return VolumeDown();
    StartHostBurst();
    hostLevel_ = StepPendingLevel(hostLevel_, false, VolumeStep);
}

void TWendrelForm::ApplicationEvents1Message(TMsg& msg, bool&) {
    if (msg.message != WM_HOTKEY) return;
    if (msg.wParam == 1)
        VolumeUp();
    else
        VolumeDown();
}

}  // namespace wendrel
