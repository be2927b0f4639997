// The facade's own work: making the parts, routing X events, and the few
// calls that need more than one part.
#include "platform/linux/LinuxPlatform.h"

#include "platform/Native.h"
#include "platform/linux/InstallLayout.h"
#include "platform/linux/Session.h"
#include "platform/linux/x11/KeyboardRepeat.h"

#include <cstdio>
#include <cstdlib>

namespace wendrel::plat {

std::unique_ptr<Platform> MakeNativePlatform() {
    std::string error;
    auto p = lnx::LinuxPlatform::Open(error);
    if (!p) {
        std::fprintf(stderr, "wendrel: %s\n", error.c_str());
        return nullptr;
    }
    return p;
}

}  // namespace wendrel::plat

namespace wendrel::plat::lnx {

std::unique_ptr<LinuxPlatform> LinuxPlatform::Open(std::string& error) {
    std::unique_ptr<x11::Connection> x = x11::Connection::Open(error);
    if (!x) return nullptr;
    std::unique_ptr<LinuxPlatform> p(new LinuxPlatform(std::move(x)));
    if (!p->children_.Init()) {
        error = "cannot set up child process reaping";
        return nullptr;
    }
    return p;
}

LinuxPlatform::LinuxPlatform(std::unique_ptr<x11::Connection> x)
    : x_(std::move(x)),
      pointer_(*x_),
      loop_([this] { return pointer_.Last(); }),
      windows_(*x_, pointer_, loop_),
      hotKeys_(*x_, loop_),
      wayland_(IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))),
      portalKeys_(loop_,
                  portal::KeyGrabs{[this](Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
                                       return hotKeys_.Grab(window, id, modifiers, key);
                                   },
                                   [this](Handle window, std::int32_t id) { return hotKeys_.Release(window, id); }},
                  [this] { return x11::KeyboardRepeat(*x_); }),
      popups_(*x_, loop_, [this](const XKeyEvent& key) { hotKeys_.HandleKeyPress(key); }),
      xembed_(*x_, pointer_, popups_, windows_, loop_),
      trayIcon_(xembed_, loop_,
                TrayIcon::Desktop{[this] { return pointer_.Position(); },
                                  [this] { return x11::MonitorAt(*x_, pointer_.Position()); },
                                  IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))}),
      volume_([this] { PostVolumeChanged(); },
              [this] {
                  return pulse::ChooseServers(
                      pulse::SystemLookup([this](const char* name) { return x_->RootString(name); }));
              }),
      soundSource_(volume_),
      busSource_([this] { return trayIcon_.Item(); }),
      portalSource_(portalKeys_) {
    x_->SetHandler([this](XEvent& ev) { Route(ev); });
    // X first: its queued events are handled before anything else, and it
    // is flushed before the others are.
    loop_.AddSource(*x_);
    loop_.AddSource(soundSource_);
    loop_.AddSource(children_);
    loop_.AddSource(busSource_);
    loop_.AddSource(portalSource_);
    loop_.AddSource(xembed_);
}

void LinuxPlatform::DestroyNativeWindow(Handle window) {
    if (!windows_.Exists(window)) return;
    windows_.Destroy(window);
    loop_.ForgetWindow(window);
    if (volumeWatcher_ == window) volumeWatcher_ = 0;
}

std::uint32_t LinuxPlatform::TrackMenu(Handle, const std::vector<MenuEntry>& entries, Point at) {
    // The user has already chosen in a status-notifier host's own menu.
    if (const std::uint32_t chosen = trayIcon_.TakeHostChoice(); chosen != 0) {
        for (const MenuEntry& e : entries)
            if (e.command == chosen && !e.IsSeparator()) return chosen;
        return 0;
    }
    return popups_.TrackMenu(entries, at);
}

std::string LinuxPlatform::HelpDocument() { return HelpDocumentFor(ExecutableDir()); }

void LinuxPlatform::PostVolumeChanged() {
    // One message stands for any number of changes: the watcher reads the
    // level when it comes.
    if (volumeWatcher_) loop_.PostOnce(volumeWatcher_, kMsgVolumeChanged);
}

void LinuxPlatform::Route(XEvent& ev) {
    if (ev.type == MappingNotify) {
        XRefreshKeyboardMapping(&ev.xmapping);
        return;
    }
    const Window target = ev.xany.window;
    const Window icon = xembed_.IconWindow();
    const bool onIcon = icon && target == icon;
    // Only an entry asks whose window it is: every other event of the
    // pointer's is the same to it wherever it happens.
    pointer_.Track(ev, ev.type == EnterNotify && (onIcon || windows_.FindByXWindow(target) != 0));
    if (popups_.HandleEvent(ev)) return;
    if (onIcon) {
        xembed_.HandleIconEvent(ev);
        return;
    }
    if (target == x_->root() || (xembed_.Manager() && target == xembed_.Manager())) {
        if (ev.type == KeyPress)
            hotKeys_.HandleKeyPress(ev.xkey);
        else
            trayIcon_.OnTrayNews(xembed_.HandleManagerEvent(ev));
        return;
    }
    if (const Handle form = windows_.FindByXWindow(target)) windows_.HandleEvent(form, ev);
}

}  // namespace wendrel::plat::lnx
