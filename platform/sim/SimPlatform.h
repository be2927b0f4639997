// The simulated platform: a virtual clock, a message queue, scripted input
// and every effect a user could see, kept where tests can read it.  Its
// semantics are those of the real systems: a native modal loop dispatches
// queued messages itself, a hot key held by another process cannot be
// registered, killed timers leave no stale ticks behind.
//
// Tests drive it through this header; the program never includes it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace wendrel::sim {

using plat::Handle;
using plat::Message;
using plat::Point;
using plat::Rect;

struct SimWindow {
    plat::WindowKind kind = plat::WindowKind::Utility;
    std::string title;
    Rect bounds;
    plat::FormStyle style;
    Handle owner = 0;
    bool visible = false;
    std::optional<plat::Shape> shape;
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // what was last presented, 0x00RRGGBB
    int presents = 0;
    Rect presented;  // the area the last present took
};

struct SimTimer {
    std::uint32_t interval = 0;
    std::uint64_t due = 0;
    plat::TimerProc proc = nullptr;
};

struct SimTrayIcon {
    Handle window = 0;
    std::uint32_t id = 0;
    std::string tip;  // the shell's line
    plat::IconImage icon;
    plat::TrayTip hostTip;   // what a host with titled tooltips shows
    int pictureChanges = 0;  // how often the picture was sent again after the add
    int tipChanges = 0;      // how often the tip alone changed
};

struct SimMenu {
    std::vector<plat::MenuEntry> entries;
    Point at;
    Handle owner = 0;
    std::optional<std::uint32_t> result;  // set when the menu closes
};

struct SimMessageBox {
    Handle owner = 0;
    std::string text, caption;
    std::uint32_t flags = 0;
    bool closed = false;
};

class SimPlatform final : public plat::Platform {
public:
    SimPlatform();
    ~SimPlatform() override;

    // ---------------------------------------------------------- the script
    std::uint64_t Now() const { return now_; }
    // Runs fn from the message loop (the application's own or a modal one)
    // when virtual time reaches t; events of equal time run in order given.
    void At(std::uint64_t t, std::function<void()> fn);
    void After(std::uint64_t dt, std::function<void()> fn) { At(now_ + dt, std::move(fn)); }
    // The loop ends once nothing is due at or before this time; the clock
    // then stands at the horizon.
    void SetHorizon(std::uint64_t t) { horizon_ = t; }
    std::uint64_t Horizon() const { return horizon_; }

    // ----------------------------------------------------------- user input
    // Moves the pointer; a shaped, visible window of ours under it gets
    // kMsgMouseMove in client coordinates, the one it left kMsgMouseLeave.
    void MovePointer(Point p);
    // A raw notification from the tray icon (kMsgMouseMove, kMsgLButtonDown...).
    void TrayNotify(std::uint32_t mouseMessage);
    // Pointer onto the icon at p: cursor moves there, then the notification.
    void HoverTray(Point p);
    // The wheel, delivered to the window that holds the keyboard focus.
    void Wheel(std::int32_t delta);
    // A key combination pressed anywhere: goes to the window that holds it.
    void PressHotKey(std::uint32_t modifiers, std::uint32_t key);
    void SetModifierKeys(std::uint32_t keys) { modifierKeys_ = keys; }
    // The window system asks the window to close.
    void RequestClose(Handle window);
    // Answers to the innermost open menu / message box.
    bool ChooseMenuItem(const std::string& caption);
    bool DismissMenu();
    bool CloseMessageBox();
    // The tray host restarts: every icon is gone until added again.
    void RestartTrayHost();
    // What a status-notifier host sends: a primary click at a point, the
    // menu asked for at a point (with the caption chosen in the host's own
    // menu, or none to have ours shown), a wheel turn in wheel units (120 a
    // notch, up positive), as every backend hands it on.
    void HostActivate(Point at);
    void HostMenu(Point at, const std::string& chosen = "");
    void HostScroll(std::int32_t delta, Point at);
    void HostSecondaryActivate(Point at);

    // ------------------------------------------------------ the world moves
    // Another mixer, a media key or the server itself sets the level of the
    // default device; a watching window hears of it.  percent: what the
    // device says of its level, as a sound server above 100 % does.
    void SetVolumeFromOutside(std::uint32_t word, bool aboveFull = false, std::uint32_t percent = 0);
    // A new default output device, at its own level, takes over.
    void SwitchDefaultDevice(std::uint32_t word, bool aboveFull = false);
    // A media key, another mixer or the server turns the mute switch.
    void SetMuteFromOutside(bool muted);
    // The monitor every point lies on: a tray at the top edge is a work area
    // that starts below a top panel.
    plat::MonitorArea monitor{{0, 0, 1024, 768}, {0, 0, 1024, 728}};

    // -------------------------------------------------------------- faults
    bool failVolumeRead = false;
    bool failVolumeWrite = false;
    bool deviceHasMute = true;  // false: a device (or a fallback) with no mute switch
    bool refuseTimers = false;
    bool refuseShellOpen = false;
    bool refuseForeground = false;
    std::set<std::pair<std::uint32_t, std::uint32_t>> hotKeysHeldElsewhere;  // (modifiers, key)

    // --------------------------------------------------------- observation
    std::uint32_t deviceVolume = 0;   // the sound device's own word
    bool deviceAboveFull = false;     // its level lies above 100 %
    std::uint32_t devicePercent = 0;  // what it says of its level in percent, 0 for nothing
    bool deviceMuted = false;
    std::vector<bool> muteWrites;  // every mute the program wrote
    int defaultDeviceSwitches = 0;
    Handle VolumeWatcher() const { return volumeWatcher_; }
    // The window that wheel turns over the tray reach, 0 for none.
    Handle WheelCapture() const { return wheelCapture_; }
    std::vector<std::uint32_t> volumeWrites;  // every word the program wrote
    int volumeReads = 0;
    std::vector<std::string> effects;  // ordered log of visible effects
    const SimWindow* Window(Handle h) const;
    Handle ApplicationWindow() const;
    Handle FormWindow() const;          // the first form window made
    bool TaskbarButtonVisible() const;  // while the application window is visible
    std::vector<Handle> VisibleWindows() const;
    // Whether the screen point shows a pixel of the window (visible, inside
    // bounds and shape).
    bool WindowCovers(Handle h, Point screen) const;
    std::optional<std::uint32_t> WindowPixel(Handle h, Point client) const;
    const std::map<std::pair<Handle, std::uintptr_t>, SimTimer>& Timers() const { return timers_; }
    std::map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> HotKeysOf(Handle h) const;
    const std::vector<SimTrayIcon>& TrayIcons() const { return trayIcons_; }
    const std::vector<plat::MenuEntry>& TrayMenuEntries() const { return trayMenu_; }
    // The application's icon, as the window layer gave it last.
    const plat::IconImage& ApplicationIcon() const { return applicationIcon_; }
    Handle Foreground() const { return foreground_; }
    Handle Focus() const { return focus_; }
    Point Cursor() const { return cursor_; }
    bool HintVisible() const { return hintVisible_; }
    const std::string& HintText() const { return hintText_; }
    Point HintPos() const { return hintPos_; }
    const std::vector<SimMenu>& Menus() const { return menus_; }               // every menu shown
    const std::vector<SimMessageBox>& MessageBoxes() const { return boxes_; }  // every box shown
    int OpenMenus() const;
    int OpenMessageBoxes() const;
    std::vector<std::pair<std::string, std::string>> shellOpens;  // (verb, file)
    bool modalForcedClosed = false;                               // a modal loop outlived the script
    std::string executableDir = "/opt/wendrel/";

    // ------------------------------------------------------ plat::Platform
    void SetDispatcher(Dispatcher dispatcher, void* context) override;
    bool NextMessage(Message& msg) override;
    void Dispatch(const Message& msg) override;
    void PostQuit(int exitCode) override;
    void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(now_); }
    Handle CreateNativeWindow(plat::WindowKind kind, const std::string& title, Rect bounds,
                              const plat::FormStyle& style, Handle owner) override;
    void DestroyNativeWindow(Handle window) override;
    void ShowNativeWindow(Handle window, plat::ShowCommand command) override;
    bool IsNativeWindowVisible(Handle window) override;
    void SetNativeWindowBounds(Handle window, Rect bounds) override;
    void SetNativeWindowTitle(Handle window, const std::string& title) override;
    bool SetNativeWindowShape(Handle window, const plat::Shape* shape, bool redraw) override;
    void Present(Handle window, const plat::PixelView& surface, Rect changed) override;
    void SetFocusWindow(Handle window) override;
    Handle ForegroundWindow() override { return foreground_; }
    bool MakeForegroundWindow(Handle window) override;
    Point CursorPos() override { return cursor_; }
    plat::MonitorArea MonitorAt(Point) override { return monitor; }
    void CaptureWheel(Handle window) override;
    std::uint32_t ModifierKeys() override { return modifierKeys_; }
    bool StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, plat::TimerProc proc) override;
    bool StopTimer(Handle window, std::uintptr_t id) override;
    bool GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override;
    bool ReleaseHotKey(Handle window, std::int32_t id) override;
    bool TrayAdd(Handle window, std::uint32_t id, const plat::IconImage& icon, const std::string& tip) override;
    bool TrayModify(Handle window, std::uint32_t id, const plat::IconImage& icon, const std::string& tip) override;
    bool TrayRemove(Handle window, std::uint32_t id) override;
    bool TraySetTip(Handle window, std::uint32_t id, const plat::TrayTip& tip) override;
    void TraySetMenu(Handle window, std::uint32_t id, const std::vector<plat::MenuEntry>& entries) override;
    void SetApplicationIcon(const plat::IconImage& icon) override { applicationIcon_ = icon; }
    void ShowHintWindow(Point screenPos, const std::string& text) override;
    void HideHintWindow() override;
    std::uint32_t TrackMenu(Handle owner, const std::vector<plat::MenuEntry>& entries, Point at) override;
    int ShowMessageBox(Handle owner, const std::string& text, const std::string& caption, std::uint32_t flags) override;
    bool ShellOpen(Handle owner, const std::string& verb, const std::string& file) override;
    std::string HelpDocument() override { return executableDir + "WRHelp.chm"; }  // as on Windows
    bool VolumeRead(plat::VolumeLevel& level) override;
    bool VolumeWrite(std::uint32_t word) override;
    bool MuteWrite(bool muted) override;
    void WatchVolume(Handle window) override { volumeWatcher_ = window; }

private:
    struct Scripted {
        std::uint64_t time;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    struct HotKey {
        Handle window;
        std::int32_t id;
        std::uint32_t modifiers, key;
    };

    // Takes the next message, running scripted events and timers as time
    // advances; false when nothing is due before the horizon.
    bool Wait(Message& msg);
    void Send(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void Activate(Handle window);
    Handle TopLevelOf(Handle window) const;
    Handle WindowUnderPointer() const;
    void Log(std::string what) { effects.push_back(std::move(what)); }
    // Runs a native modal loop until done() or the script runs out.
    void ModalLoop(const std::function<bool()>& done);
    void WakeModalLoop();

    Dispatcher dispatcher_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t now_ = 0;
    std::uint64_t horizon_ = 0;
    std::uint64_t seq_ = 0;
    bool quitPosted_ = false;
    std::deque<Message> queue_;
    std::vector<Scripted> script_;
    std::map<Handle, SimWindow> windows_;
    Handle nextHandle_ = 0x100;
    std::map<std::pair<Handle, std::uintptr_t>, SimTimer> timers_;
    std::vector<HotKey> hotKeys_;
    // A message whose point is the one given, not the pointer's.
    void PostAt(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, Point at);
    std::vector<SimTrayIcon> trayIcons_;
    std::vector<plat::MenuEntry> trayMenu_;
    plat::IconImage applicationIcon_;
    std::uint32_t hostMenuChoice_ = 0;  // answered by the next TrackMenu
    Handle foreground_ = 0;
    Handle focus_ = 0;
    Handle pointerWindow_ = 0;
    Handle volumeWatcher_ = 0;
    Handle wheelCapture_ = 0;
    Point cursor_{400, 300};
    std::uint32_t modifierKeys_ = 0;
    bool hintVisible_ = false;
    std::string hintText_;
    Point hintPos_;
    std::vector<SimMenu> menus_;
    std::vector<std::size_t> openMenus_;  // indexes into menus_, innermost last
    std::vector<SimMessageBox> boxes_;
    std::vector<std::size_t> openBoxes_;
};

}  // namespace wendrel::sim
