// The volume primitives of the backend: the default sink's level through
// the sound-server client (pulse/MasterVolume.h), and the change messages it posts.
#include "platform/linux/LinuxPlatform.h"

#include <X11/Xatom.h>

namespace wendrel::plat::x11 {

void LinuxPlatform::InitVolume() {
    volume_ = std::make_unique<pulse::MasterVolume>(
        [this] { PostVolumeChanged(); },
        [this] {
            return pulse::ChooseServers(pulse::SystemLookup([this](const char* name) { return RootProperty(name); }));
        });
}

std::optional<std::string> LinuxPlatform::RootProperty(const char* name) {
    Display* d = dpy_.get();
    const Atom property = XInternAtom(d, name, True);
    if (property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> value;
    if (XGetWindowProperty(d, root_, property, 0, 1024, False, XA_STRING, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_STRING && format == 8 && data)
        value = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return value;
}

bool LinuxPlatform::VolumeRead(VolumeLevel& level) { return volume_->Read(level); }
bool LinuxPlatform::VolumeWrite(std::uint32_t word) { return volume_->Write(word); }
void LinuxPlatform::WatchVolume(Handle window) { volumeWatcher_ = window; }

void LinuxPlatform::PostVolumeChanged() {
    if (!volumeWatcher_) return;
    // One message stands for any number of changes: the watcher reads the
    // level when it comes.
    for (const Message& m : queue_)
        if (m.window == volumeWatcher_ && m.message == kMsgVolumeChanged) return;
    PostMsg(volumeWatcher_, kMsgVolumeChanged, 0, 0);
}

}  // namespace wendrel::plat::x11
