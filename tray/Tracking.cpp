// Pointer tracking on the tray icon: hover shows the level window above the
// pointer, a held button steps the volume at every tick of the 80 ms timer.
#include <cstdint>

#include "app/WendrelForm.h"

namespace wendrel {

using namespace ui;

namespace {

constexpr std::int32_t kLeftOffset = 16;
constexpr std::int32_t kGapAbovePointer = 15;
constexpr std::int64_t kHoverRadiusSquared = 300;
constexpr std::int64_t kHoldRadiusSquared = 400;

// In 64 bits: two points of the virtual screen can be further apart than a
// 32-bit square can hold.
std::int64_t DistanceSquared(TPoint a, TPoint b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

void TWendrelForm::TrayIcon1MouseMove(TObject*, TShiftState, std::int32_t, std::int32_t) {
    if (Visible()) return;  // HoverPoint keeps where the window appeared
    GetCursorPos(&HoverPoint);
    Hovering = true;
    Timer->SetEnabled(true);
    SetLeft(HoverPoint.x - kLeftOffset);
    SetTop(HoverPoint.y - Height() - kGapAbovePointer);
    Show();
    if (GetForegroundWindow() != Application->Handle()) SetForegroundWindow(Application->Handle());
}

void TWendrelForm::TrayIconMouseDown(TObject*, TMouseButton button, TShiftState, std::int32_t, std::int32_t) {
    GetCursorPos(&HoldPoint);
    Holding = true;
    HoldButton = button;
    Timer->SetEnabled(true);
}

void TWendrelForm::TrayIconMouseUp(TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    Holding = false;
}

void TWendrelForm::TimerTimer(TObject*) {
    Timer->SetEnabled(false);
    TPoint p;
    GetCursorPos(&p);
    if (Hovering && DistanceSquared(p, HoverPoint) > kHoverRadiusSquared) {
        Hovering = false;
        Hide();
    }
    if (Holding && DistanceSquared(p, HoldPoint) > kHoldRadiusSquared) {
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
