// The Linux desktop backend: a thin facade over its parts, each a class that
// owns its state.  It implements Platform.h by handing each call to the part
// that does it, and routes X events to the part whose window they concern.
//
//   x11/    the X connection and atoms, native windows, the pointer, the
//           XEmbed tray icon, hot keys, our own popups (menu, message box,
//           tips) and their text;
//   sound   the default sink's level through the sound server's native
//           protocol (pulse/, a library of its own with no X in it);
//   item    the status-notifier item on the session bus, over libdbus loaded
//           at run time (sni/: StatusItem and its menu, StatusMenu);
//   portal  in a Wayland session, the hot keys as the desktop portal's global
//           shortcuts, on the same libdbus (portal/: GlobalShortcuts), with
//           X grabs where no portal offers them;
//   here    the loop (EventLoop: queue, timers, one poll() over every
//           EventSource), the tray icon's choice between XEmbed and the item
//           (TrayIcon, by the rule in TrayRule), and children started to
//           open documents (Children).
//
// Everything runs on the one GUI thread; an idle program sleeps in one
// poll() with no timeout until someone acts.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Children.h"
#include "platform/linux/EventLoop.h"
#include "platform/linux/Sources.h"
#include "platform/linux/TrayIcon.h"
#include "platform/linux/portal/PortalHotKeys.h"
#include "platform/linux/pulse/MasterVolume.h"
#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/HotKeys.h"
#include "platform/linux/x11/Monitors.h"
#include "platform/linux/x11/Pointer.h"
#include "platform/linux/x11/Popups.h"
#include "platform/linux/x11/Tray.h"
#include "platform/linux/x11/Windows.h"

#include <memory>
#include <string>
#include <vector>

namespace wendrel::plat::lnx {

class LinuxPlatform final : public Platform {
public:
    // Null with a reason when there is no X display to talk to.
    static std::unique_ptr<LinuxPlatform> Open(std::string& error);

    void SetDispatcher(Dispatcher dispatcher, void* context) override { loop_.SetDispatcher(dispatcher, context); }
    bool NextMessage(Message& msg) override { return loop_.NextMessage(msg); }
    void Dispatch(const Message& msg) override { loop_.Dispatch(msg); }
    void PostQuit(int exitCode) override { loop_.PostQuit(exitCode); }
    void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        loop_.Post(window, message, wParam, lParam);
    }
    std::uint32_t TickCount() override { return loop_.TickCount(); }

    Handle CreateNativeWindow(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                              Handle owner) override {
        return windows_.Create(kind, title, bounds, style, owner);
    }
    void DestroyNativeWindow(Handle window) override;
    void ShowNativeWindow(Handle window, ShowCommand command) override { windows_.Show(window, command); }
    bool IsNativeWindowVisible(Handle window) override { return windows_.IsVisible(window); }
    void SetNativeWindowBounds(Handle window, Rect bounds) override { windows_.SetBounds(window, bounds); }
    void SetNativeWindowTitle(Handle window, const std::string& title) override { windows_.SetTitle(window, title); }
    bool SetNativeWindowShape(Handle window, const Shape* shape, bool redraw) override {
        return windows_.SetShape(window, shape, redraw);
    }
    void Present(Handle window, const PixelView& surface, Rect changed) override {
        windows_.Present(window, surface, changed);
    }
    void SetFocusWindow(Handle window) override { windows_.SetFocus(window); }
    Handle ForegroundWindow() override { return windows_.Foreground(); }
    bool MakeForegroundWindow(Handle window) override { return windows_.MakeForeground(window); }
    Point CursorPos() override { return pointer_.Position(); }
    MonitorArea MonitorAt(Point p) override { return x11::MonitorAt(*x_, p); }
    void CaptureWheel(Handle window) override { windows_.CaptureWheel(window); }

    bool StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) override {
        return loop_.StartTimer(window, id, intervalMs, proc);
    }
    bool StopTimer(Handle window, std::uintptr_t id) override { return loop_.StopTimer(window, id); }

    bool GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override {
        if (!windows_.Exists(window)) return false;
        return wayland_ ? portalKeys_.Grab(window, id, modifiers, key) : hotKeys_.Grab(window, id, modifiers, key);
    }
    bool ReleaseHotKey(Handle window, std::int32_t id) override {
        return wayland_ ? portalKeys_.Release(window, id) : hotKeys_.Release(window, id);
    }

    bool TrayAdd(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) override {
        return trayIcon_.Add(window, id, icon, tip);
    }
    bool TrayModify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) override {
        return trayIcon_.Modify(window, id, icon, tip);
    }
    bool TrayRemove(Handle window, std::uint32_t id) override { return trayIcon_.Remove(window, id); }
    bool TraySetTip(Handle window, std::uint32_t id, const TrayTip& tip) override {
        return trayIcon_.SetTip(window, id, tip);
    }
    void TraySetMenu(Handle, std::uint32_t, const std::vector<MenuEntry>& entries) override {
        trayIcon_.SetMenu(entries);
    }

    void SetApplicationIcon(const IconImage& icon) override { popups_.SetApplicationIcon(icon); }
    void ShowHintWindow(Point screenPos, const std::string& text) override { popups_.ShowHint(screenPos, text); }
    void HideHintWindow() override { popups_.HideHint(); }

    std::uint32_t TrackMenu(Handle owner, const std::vector<MenuEntry>& entries, Point at) override;
    int ShowMessageBox(Handle, const std::string& text, const std::string& caption, std::uint32_t flags) override {
        return popups_.ShowMessageBox(text, caption, flags);
    }

    bool ShellOpen(Handle, const std::string& verb, const std::string& file) override {
        return children_.OpenDocument(verb, file);
    }
    std::string HelpDocument() override;

    bool VolumeRead(VolumeLevel& level) override { return volume_.Read(level); }
    void WatchVolume(Handle window) override { volumeWatcher_ = window; }
    bool VolumeWrite(std::uint32_t word) override { return volume_.Write(word); }
    bool MuteWrite(bool muted) override { return volume_.WriteMute(muted); }

private:
    explicit LinuxPlatform(std::unique_ptr<x11::Connection> x);
    // Hands one X event to the part whose window it concerns.
    void Route(XEvent& ev);
    // The sound server's level or default sink changed.
    void PostVolumeChanged();

    // Declared in the order they are made; each part is given the ones above it.
    std::unique_ptr<x11::Connection> x_;
    x11::Pointer pointer_;
    EventLoop loop_;
    x11::NativeWindows windows_;
    x11::HotKeys hotKeys_;
    bool wayland_;
    portal::PortalHotKeys portalKeys_;
    x11::Popups popups_;
    x11::XEmbedTray xembed_;
    TrayIcon trayIcon_;
    Children children_;
    pulse::MasterVolume volume_;
    Handle volumeWatcher_ = 0;
    SoundSource soundSource_;
    BusSource busSource_;
    PortalSource portalSource_;
};

}  // namespace wendrel::plat::lnx
