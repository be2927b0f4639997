/*
 * Has the platform post volume changes to a hidden window, where each becomes an OnChange, from
 * Loaded until destruction.
 */
#include "ui/VolumeWatch.h"

namespace wendrel::ui {

TVolumeWatch::TVolumeWatch(TComponent* owner) : TComponent(owner) { window_ = Application->CreateUtilityWindow(this); }

TVolumeWatch::~TVolumeWatch() {
    if (Application == nullptr) return;
    // Withdraws the window from the watch before it is destroyed.
    Application->Platform().WatchVolume(0);
    Application->DestroyUtilityWindow(window_);
}

void TVolumeWatch::Loaded() {
    TComponent::Loaded();
    Application->Platform().WatchVolume(window_);
}

void TVolumeWatch::WndProc(const plat::Message& msg) {
    if (msg.message == plat::kMsgVolumeChanged && OnChange) OnChange(this);
}

}  // namespace wendrel::ui
