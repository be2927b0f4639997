// The icon's tip, kept to the level and the mute switch the bar shows.
#include "tray/TrayTip.h"

#include <charconv>
#include <string_view>

#include "app/WendrelForm.h"

namespace wendrel {

using namespace ui;

void LevelTip(std::uint32_t percent, bool muted, plat::TrayTip& out) {
    char digits[16];
    const std::string_view number(
        digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, percent).ptr - digits));
    out.line.assign(muted ? "Wendrel: muted (" : "Wendrel: ").append(number).append(muted ? " %)" : " %");
    out.line.append(". Double-click for menu.");
    out.title.assign("Wendrel");
    out.text.assign(muted ? "Muted (" : "").append(number).append(muted ? " %)" : " %");
}

void TWendrelForm::ShowMuteAndTip() {
    RLed1->SetMuted(DeviceMuted());
    // Up to 100 % the bar's own percentage, so that the tip and the bar
    // agree; above it the device's, which the word cannot hold.
    const std::uint32_t barPercent = static_cast<std::uint32_t>(RLed1->Percent());
    const bool above = device_.aboveFull && RLed1->Position() == RLed1->MaxValue() && device_.percent > barPercent;
    const std::uint32_t percent = above ? device_.percent : barPercent;
    // The picture's band from the same percentage: the two always agree.
    ShowLookInIcon(percent);
    // The same tip again (our own write's echo, a read at hover) is not
    // even built.
    if (tipShown_ && tipPercent_ == percent && tipMuted_ == DeviceMuted()) return;
    tipShown_ = true;
    tipPercent_ = percent;
    tipMuted_ = DeviceMuted();
    LevelTip(percent, tipMuted_, tip_);
    TrayIcon->SetHint(tip_.line, tip_.title, tip_.text);
}

}  // namespace wendrel
