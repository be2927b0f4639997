// Start-up: the creation handler's ordered steps, the taskbar button kept
// away, and the one-shot timer that hides the window right after start.
#include "app/WendrelForm.h"
#include "indicator/LevelWindow.h"
#include "volume/VolumeMath.h"

namespace wendrel {

using namespace ui;

void TWendrelForm::FormCreate(TObject*) {
    Application->HintHidePause = 10000;
    Application->HintPause = 500;
    // 26 pixels wide at -60: the start-up show puts nothing on the screen.
    SetLeft(-60);
    SetClientWidth(26);
    TakeDeviceLevel();  // the level, and the mute switch with it
    // The bar refuses a position above its maximum, and the stored one is 100.
    RLed1->SetMaxValue(65535);
    RLed1->SetPosition(static_cast<std::int32_t>(CurrentVolume >> 16));
    ShowMuteAndTip();
    VolumeStep = kVolumeStep;
    ApplySkinShape(*this);
    RegisterHotKey(Application->Handle(), 0, MOD_ALT, VK_SUBTRACT);
    RegisterHotKey(Application->Handle(), 1, MOD_ALT, VK_ADD);
}

void TWendrelForm::FormShow(TObject*) {
    // Showing a form makes the application window visible again each time,
    // and with it a taskbar button: hide it on every show.
    ShowWindow(Application->Handle(), SW_HIDE);
}

void TWendrelForm::FormActivate(TObject*) { StartHideTimer(); }

void TWendrelForm::StartHideTimer() {
    // Without its timer the window would stay shown off-screen for the whole
    // run, and hover, which acts only on a hidden window, would never work.
    if (SetTimer(Handle(), kHideTimerId, kHideTimerMs, HideTimerProc) == 0) Hide();
}

void HideTimerProc(HWND, UINT, std::uintptr_t, DWORD) {
    WendrelForm->Hide();
    KillTimer(WendrelForm->Handle(), kHideTimerId);
}

}  // namespace wendrel
