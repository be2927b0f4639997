// The icon's tip, kept to the level and the mute switch the bar shows.
#include "tray/TrayTip.h"

#include <string>

#include "app/WendrelForm.h"

namespace wendrel {

using namespace ui;

plat::TrayTip LevelTip(std::uint32_t percent, bool muted) {
    const std::string level = std::to_string(percent) + " %";
    const std::string shown = muted ? "muted (" + level + ")" : level;
    return {"Wendrel: " + shown + ". Double-click for menu.", "Wendrel", muted ? "Muted (" + level + ")" : level};
}

void TWendrelForm::ShowMuteAndTip() {
    RLed1->SetMuted(DeviceMuted());
    // Up to 100 % the bar's own percentage, so that the tip and the bar
    // agree; above it the device's, which the word cannot hold.
    const std::uint32_t barPercent = static_cast<std::uint32_t>(RLed1->Percent());
    const bool above = device_.aboveFull && RLed1->Position() == RLed1->MaxValue() && device_.percent > barPercent;
    const plat::TrayTip tip = LevelTip(above ? device_.percent : barPercent, DeviceMuted());
    TrayIcon->SetHint(tip.line, tip.title, tip.text);
}

}  // namespace wendrel
