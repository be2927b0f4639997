// The level window, the program's one form.  Its handlers live with the
// subsystem they serve: start-up in app/, volume stepping in volume/, the
// window's make-up in indicator/, the tray front end in tray/.
#pragma once

#include <cstdint>
#include <string>

#include "indicator/RLed.h"
#include "tray/TrayLook.h"
#include "ui/AppEvents.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/TrayIcon.h"
#include "ui/VolumeWatch.h"
#include "ui/WinApi.h"
#include "volume/VolumeMath.h"

namespace wendrel {

class TWendrelForm : public ui::TForm {
public:
    explicit TWendrelForm(ui::TComponent* owner);

    ui::TImage* Image1 = nullptr;
    TRLed* RLed1 = nullptr;
    ui::TRxTrayIcon* TrayIcon = nullptr;
    ui::TTimer* Timer = nullptr;
    ui::TPopupMenu* TrayMenu = nullptr;
    ui::TMenuItem* About1 = nullptr;
    ui::TMenuItem* Help1 = nullptr;
    ui::TMenuItem* N1 = nullptr;
    ui::TMenuItem* Exit1 = nullptr;
    ui::TApplicationEvents* ApplicationEvents1 = nullptr;
    ui::TXPManifest* XPManifest1 = nullptr;
    ui::TVolumeWatch* VolumeWatch = nullptr;

    // The form's stored description: its settings, components and bindings.
    void ReadState() override;

    // Start-up.
    void FormCreate(ui::TObject* sender);
    void FormShow(ui::TObject* sender);
    void FormActivate(ui::TObject* sender);
    void StartHideTimer();

    // Volume stepping.
    void VolumeUp();
    void VolumeDown();
    void FormMouseWheelUp(ui::TObject* sender, ui::TShiftState shift, ui::TPoint mousePos, bool& handled);
    void FormMouseWheelDown(ui::TObject* sender, ui::TShiftState shift, ui::TPoint mousePos, bool& handled);
    void ApplicationEvents1Message(ui::TMsg& msg, bool& handled);
    void VolumeWatchChange(ui::TObject* sender);
    // Takes the device's level into CurrentVolume where it is known, and
    // shows it on the bar.
    void ShowDeviceLevel();
    // Shows CurrentVolume on the bar (where it differs) with the switch and
    // the tip, as TakeDeviceLevel left them.
    void ShowLevelTaken();
    // Takes the device's level (into CurrentVolume) and its mute switch
    // where they are known; true when it stands above the top of the range.
    bool TakeDeviceLevel();
    // The mute switch, as last read: a middle click turns it, a step up
    // turns it off first (a step down leaves it).  Without a switch (the
    // wave mapper, no sound server) neither does anything.
    void ToggleMute();
    void UnmuteForStepUp();
    bool DeviceHasMute() const { return device_.hasMute; }
    bool DeviceMuted() const { return device_.hasMute && device_.muted; }
    // Shows the switch on the bar, and the level and the switch in the
    // tip and in the icon's picture; the bar's position must be shown
    // first, as both read it.
    void ShowMuteAndTip();
    // Shows the level's band and the switch in the icon's picture (see
    // tray/TrayLook.h), for the tip's percentage: sent to the tray only
    // when the band or the switch changes, never for a step inside a band.
    void ShowLookInIcon(std::uint32_t percent);
    // A tray host's scroll: its notches move a level in memory, read from
    // the device once at the burst's first notch, and one commit a little
    // later writes it once and shows it once.  A host may call far faster
    // than a device write and a repaint take.
    void HostScrollNotches(std::int32_t wheelDelta, ui::TPoint at);
    void CommitHostScroll();

    // The level window itself.
    void Image1MouseMove(ui::TObject* sender, ui::TShiftState shift, std::int32_t x, std::int32_t y);

    // The tray front end.
    void TrayIcon1MouseMove(ui::TObject* sender, ui::TShiftState shift, std::int32_t x, std::int32_t y);
    void TrayIconMouseDown(ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, std::int32_t x,
                           std::int32_t y);
    void TrayIconMouseUp(ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, std::int32_t x,
                         std::int32_t y);
    void TimerTimer(ui::TObject* sender);
    // A status-notifier host's calls: no hover, no presses, only these.
    void TrayIconHostActivate(ui::TObject* sender, ui::TPoint at);
    void TrayIconHostScroll(ui::TObject* sender, std::int32_t wheelDelta, ui::TPoint at);
    void TrayIconHostMenu(ui::TObject* sender, ui::TPoint at);
    void TrayIconHostSecondary(ui::TObject* sender, ui::TPoint at);
    // The level window placed for a pointer at the point, and shown.
    void ShowLevelAt(ui::TPoint pointer);
    void WendrelMenu(ui::TObject* sender);
    void About1Click(ui::TObject* sender);
    void Help1Click(ui::TObject* sender);
    void Exit1Click(ui::TObject* sender);

private:
    void StartHostBurst();
    bool hostScrolling_ = false;    // the wheel events come from a host's scroll
    bool hostBurst_ = false;        // notches wait in hostLevel_ for the commit
    bool hostCommitArmed_ = false;  // the commit's timer runs
    PendingLevel hostLevel_;
    // The device as last read or written: above 100 % its own percentage,
    // and its mute switch.
    plat::VolumeLevel device_;
    // The tip last given to the icon, and what it says.
    bool tipShown_ = false;
    std::uint32_t tipPercent_ = 0;
    bool tipMuted_ = false;
    plat::TrayTip tip_;
    TrayLook iconLook_ = TrayLook::TwoWaves;  // the icon's picture: at first the one stored with the form
};

// State shared by the handlers, kept at unit level.
extern TWendrelForm* WendrelForm;
extern std::uint32_t CurrentVolume;
extern std::int32_t VolumeStep;
extern bool Hovering;
extern ui::TPoint HoverPoint;
extern bool Holding;
extern ui::TPoint HoldPoint;
extern ui::TMouseButton HoldButton;
extern std::string Version;

constexpr std::uintptr_t kHideTimerId = 123456;
constexpr std::uint32_t kHideTimerMs = 50;

// Fires once, 50 ms after the first activation: hides the level window.
void HideTimerProc(ui::HWND window, ui::UINT message, std::uintptr_t id, ui::DWORD time);

// A level window shown for a tray host's call hides this long after the
// last one: the host tells of no pointer leaving.
constexpr std::uintptr_t kHostHideTimerId = 123457;
constexpr std::uint32_t kHostHideMs = 1500;
void HostHideTimerProc(ui::HWND window, ui::UINT message, std::uintptr_t id, ui::DWORD time);

// A host's scroll is written this long after its burst's first notch, with
// every notch that came meanwhile: at most a write and a repaint per tick.
constexpr std::uintptr_t kHostCommitTimerId = 123458;
constexpr std::uint32_t kHostCommitMs = 10;
void HostCommitTimerProc(ui::HWND window, ui::UINT message, std::uintptr_t id, ui::DWORD time);

// Puts the unit-level state back to what a fresh run starts with.
void ResetUnitState();

}  // namespace wendrel
