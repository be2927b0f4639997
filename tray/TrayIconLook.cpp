// The icon's picture follows the level's band and the mute switch (see
// WendrelForm.h and TrayLook.h).
#include "app/WendrelForm.h"
#include "tray/TrayPicture.h"

namespace wendrel {

using namespace ui;

void TWendrelForm::ShowLookInIcon(std::uint32_t percent) {
    const TrayLook look = LookFor(percent, DeviceMuted());
    // Every step and every echo of our own write pass here: only a step
    // across a band, or a flip of the switch, may cost a picture sent.
    if (look == iconLook_) return;
    iconLook_ = look;
    TIcon icon;
    icon.LoadFromSource(TrayPicture(look), TrayIcon->Icon.Image().resourceName);
    TrayIcon->SetIcon(icon);
}

}  // namespace wendrel
