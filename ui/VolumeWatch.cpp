#include "ui/VolumeWatch.h"

namespace wendrel::ui {

TVolumeWatch::TVolumeWatch(TComponent* owner) : TComponent(owner) {
    auto& p = Application->Platform();
    window_ = p.CreateNativeWindow(plat::WindowKind::Utility, "", {}, {}, 0);
    Application->RegisterWindow(window_, this);
}

TVolumeWatch::~TVolumeWatch() {
    if (Application == nullptr) return;
    auto& p = Application->Platform();
    p.WatchVolume(0);
    Application->UnregisterWindow(window_);
    p.DestroyNativeWindow(window_);
}

void TVolumeWatch::Loaded() {
    TComponent::Loaded();
    Application->Platform().WatchVolume(window_);
}

void TVolumeWatch::WndProc(const plat::Message& msg) {
    if (msg.message == plat::kMsgVolumeChanged && OnChange) OnChange(this);
}

}  // namespace wendrel::ui
