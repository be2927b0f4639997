// Pointer tracking on the tray icon: hover shows the level window above the
// pointer, a held button steps the volume at every tick of the 80 ms timer,
// and a middle click (which steps nothing) turns the mute switch.
// A status-notifier host passes on neither: its activation shows the window
// as hover does, its scroll steps the volume as the wheel does (a burst of
// calls written once, see volume/) and shows the window too, and the window
// hides 1.5 s after the host's last call; its secondary activation is the
// middle click.
#include <algorithm>
#include <cstdint>

#include "app/WendrelForm.h"
#include "indicator/LevelScale.h"

namespace wendrel {

using namespace ui;

namespace {

// Lengths at 1x; each is taken times the scale of the monitor it is used on.
constexpr std::int32_t kLeftOffset = 16;
constexpr std::int32_t kGapAbovePointer = 15;
constexpr std::int64_t kHoverRadiusSquared = 300;
constexpr std::int64_t kHoldRadiusSquared = 400;

// The scale of the monitor a press was made on, for the hold's radius; it is
// taken at every press, before the hold that reads it can start.
plat::Scale holdScale;
// When the press that set the hold was handled: a middle release counts as
// a click only this soon after it, the double-click time.
DWORD holdPressTick = 0;
constexpr DWORD kMiddleClickMs = 500;

plat::Scale ScaleAt(TPoint p) {
    std::int32_t dpi = 96;
    GetMonitorAreas(p, nullptr, nullptr, &dpi);
    return plat::Scale::FromDpi(dpi);
}

// In 64 bits: two points of the virtual screen can be further apart than a
// 32-bit square can hold.
std::int64_t DistanceSquared(TPoint a, TPoint b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Whether b is further than the radius (given squared, at 1x) from a, at
// scale s: d^2 > r^2 s^2, in sixteenths so that quarter scales stay exact.
bool Beyond(TPoint a, TPoint b, std::int64_t radiusSquared, plat::Scale s) {
    const std::int64_t q = s.quarters;
    return DistanceSquared(a, b) * 16 > radiusSquared * q * q;
}

// Just above the pointer, as a bottom taskbar wants it; below the pointer
// where that would cross the top of the monitor or of its work area (a tray
// at the top edge), and shifted inside where it would leave the monitor at
// the side (a tray at a panel's end).
TPoint LevelWindowPlace(TPoint pointer, std::int32_t width, std::int32_t height, plat::Scale s) {
    TRect monitor, work;
    GetMonitorAreas(pointer, &monitor, &work);
    TPoint at{pointer.x - s.Of(kLeftOffset), pointer.y - height - s.Of(kGapAbovePointer)};
    if (at.y < std::max(monitor.top, work.top)) at.y = pointer.y + s.Of(kGapAbovePointer);
    if (at.x + width > monitor.right) at.x = monitor.right - width;
    if (at.x < monitor.left) at.x = monitor.left;
    return at;
}

}  // namespace

void TWendrelForm::TrayIcon1MouseMove(TObject*, TShiftState, std::int32_t, std::int32_t) {
    if (Visible()) return;  // HoverPoint keeps where the window appeared
    GetCursorPos(&HoverPoint);
    Hovering = true;
    Timer->SetEnabled(true);
    ShowLevelAt(HoverPoint);
    CaptureTrayWheel(Handle());
    if (GetForegroundWindow() != Application->Handle()) SetForegroundWindow(Application->Handle());
}

void TWendrelForm::ShowLevelAt(TPoint pointer) {
    // The window takes the scale of the monitor it is about to appear on,
    // and its size at that scale decides where it goes.
    const plat::Scale s = ScaleAt(pointer);
    ScaleLevelWindow(*this, s);
    const TPoint at = LevelWindowPlace(pointer, Width(), Height(), s);
    SetLeft(at.x);
    SetTop(at.y);
    ShowDeviceLevel();  // the level of now, whatever changed it while hidden
    Show();
}

void TWendrelForm::TrayIconHostActivate(TObject*, TPoint at) {
    if (!Visible()) {
        ShowLevelAt(at);
        if (GetForegroundWindow() != Application->Handle()) SetForegroundWindow(Application->Handle());
    }
    // From the last call on: a window that hover showed hides by hover's rule.
    if (!Hovering) SetTimer(Handle(), kHostHideTimerId, kHostHideMs, HostHideTimerProc);
}

void TWendrelForm::TrayIconHostScroll(TObject* sender, std::int32_t wheelDelta, TPoint at) {
    TrayIconHostActivate(sender, at);
    HostScrollNotches(wheelDelta, at);  // whole notches step, a remainder waits for the next turn
}

void TWendrelForm::TrayIconHostMenu(TObject*, TPoint at) { TrayMenu->Popup(at.x, at.y); }

void TWendrelForm::TrayIconHostSecondary(TObject*, TPoint) { ToggleMute(); }

void HostHideTimerProc(HWND, UINT, std::uintptr_t, DWORD) {
    KillTimer(WendrelForm->Handle(), kHostHideTimerId);
    if (!Hovering && !Holding) WendrelForm->Hide();
}

void TWendrelForm::TrayIconMouseDown(TObject*, TMouseButton button, TShiftState shift, std::int32_t, std::int32_t) {
    // The press that a left double-click raises after its menu has closed is
    // no press of the user's: its release was used inside the menu, so a
    // hold started here would step the volume up until the pointer moved.
    if (button == mbLeft && shift.contains(ssDouble)) return;
    GetCursorPos(&HoldPoint);
    holdScale = ScaleAt(HoldPoint);
    holdPressTick = GetTickCount();
    Holding = true;
    HoldButton = button;
    Timer->SetEnabled(true);
}

void TWendrelForm::TrayIconMouseUp(TObject*, TMouseButton button, TShiftState, std::int32_t x, std::int32_t y) {
    // A middle click: the hold it set still stands (no tick found the
    // pointer gone, no other button took over), and the release comes near
    // where the press was, and soon.  Under X's pointer grab the release
    // also arrives off the icon, hence its place.
    const bool click = Holding && HoldButton == mbMiddle && button == mbMiddle &&
                       !Beyond(HoldPoint, {x, y}, kHoldRadiusSquared, holdScale) &&
                       GetTickCount() - holdPressTick <= kMiddleClickMs;
    Holding = false;
    if (click) ToggleMute();
}

void TWendrelForm::TimerTimer(TObject*) {
    Timer->SetEnabled(false);
    TPoint p;
    GetCursorPos(&p);
    if (Hovering && Beyond(HoverPoint, p, kHoverRadiusSquared, RLed1->Scale())) {
        Hovering = false;
        Hide();
    }
    if (Holding && Beyond(HoldPoint, p, kHoldRadiusSquared, holdScale)) {
        Holding = false;
        Hide();
    }
    if (Hovering) Timer->SetEnabled(true);
    if (Holding) {
        if (HoldButton == mbLeft)
            VolumeUp();
        else if (HoldButton == mbRight)
            VolumeDown();
        Timer->SetEnabled(true);
    }
}

}  // namespace wendrel
