// The icon's picture follows the mute switch (see WendrelForm.h).
#include "app/WendrelForm.h"
#include "tray/TrayPicture.h"

namespace wendrel {

using namespace ui;

void TWendrelForm::ShowMuteInIcon() {
    const bool muted = DeviceMuted();
    // Every step and every echo of our own write pass here: only a flip of
    // the switch may cost a picture drawn and sent.
    if (muted == iconMuted_) return;
    iconMuted_ = muted;
    TIcon icon;
    icon.LoadFromSource(TrayPicture(muted), TrayIcon->Icon.Image().resourceName);
    TrayIcon->SetIcon(icon);
}

}  // namespace wendrel
