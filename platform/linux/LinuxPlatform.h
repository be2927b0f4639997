// The Linux desktop backend: Xlib with the XShape extension for windows and
// input, the freedesktop system tray (XEmbed) for the icon, and the sound
// server's native protocol (PulseAudio, PipeWire) for the master volume.  Everything runs on the one GUI thread; the X
// connection, the sound server's connection and a self-pipe for SIGCHLD are
// all watched by one poll(), with no timeout while no timer runs, so an
// idle program sleeps until someone acts.
//
// The methods are spread over files by concern: EventLoop.cpp, Windows.cpp,
// Tray.cpp, HotKeys.cpp, Menu.cpp, MessageBox.cpp, Hint.cpp, Shell.cpp,
// Volume.cpp; the volume device is the sound-server client's (pulse/MasterVolume.h).
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Pixels.h"
#include "platform/linux/StatusItem.h"
#include "platform/linux/XHandles.h"
#include "platform/linux/pulse/MasterVolume.h"

#include <sys/types.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace wendrel::plat::x11 {

// Lines of a text separated by CR LF, CR alone or LF alone.
std::vector<std::string> SplitLines(const std::string& text);

class LinuxPlatform final : public Platform {
public:
    // Null with a reason when there is no X display to talk to.
    static std::unique_ptr<LinuxPlatform> Open(std::string& error);
    ~LinuxPlatform() override;

    void SetDispatcher(Dispatcher dispatcher, void* context) override;
    bool NextMessage(Message& msg) override;
    void Dispatch(const Message& msg) override;
    void PostQuit(int exitCode) override;
    void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::uint32_t TickCount() override;

    Handle CreateNativeWindow(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                              Handle owner) override;
    void DestroyNativeWindow(Handle window) override;
    void ShowNativeWindow(Handle window, ShowCommand command) override;
    bool IsNativeWindowVisible(Handle window) override;
    void SetNativeWindowBounds(Handle window, Rect bounds) override;
    void SetNativeWindowTitle(Handle window, const std::string& title) override;
    bool SetNativeWindowShape(Handle window, const Shape* shape, bool redraw) override;
    void Present(Handle window, const PixelView& surface, Rect changed) override;
    void SetFocusWindow(Handle window) override;
    Handle ForegroundWindow() override;
    bool MakeForegroundWindow(Handle window) override;
    Point CursorPos() override;
    MonitorArea MonitorAt(Point p) override;
    void CaptureWheel(Handle window) override;

    bool StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) override;
    bool StopTimer(Handle window, std::uintptr_t id) override;

    bool GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override;
    bool ReleaseHotKey(Handle window, std::int32_t id) override;

    bool TrayAdd(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) override;
    bool TrayModify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) override;
    bool TrayRemove(Handle window, std::uint32_t id) override;
    void TraySetMenu(Handle window, std::uint32_t id, const std::vector<MenuEntry>& entries) override;

    void ShowHintWindow(Point screenPos, const std::string& text) override;
    void HideHintWindow() override;

    std::uint32_t TrackMenu(Handle owner, const std::vector<MenuEntry>& entries, Point at) override;
    int ShowMessageBox(Handle owner, const std::string& text, const std::string& caption, std::uint32_t flags) override;

    bool ShellOpen(Handle owner, const std::string& verb, const std::string& file) override;
    std::string HelpDocument() override;

    bool VolumeRead(VolumeLevel& level) override;
    void WatchVolume(Handle window) override;
    bool VolumeWrite(std::uint32_t word) override;

private:
    // The folder that holds the running executable, with a trailing separator.
    static std::string ExecutableDir();

    LinuxPlatform() = default;
    bool Init(std::string& error);

    struct Atoms {
        Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmWindowType, typeDialog, typeTooltip,
            typePopupMenu, typeUtility, netWmState, stateAbove, stateSkipTaskbar, stateSkipPager, stateModal,
            netWmWindowOpacity, xembed, xembedInfo, trayOpcode, traySelection, manager, netWorkarea, netCurrentDesktop,
            netWmPid;
    };

    // --- loop and timers (EventLoop.cpp)
    struct Timer {
        Handle window;
        std::uintptr_t id;
        std::uint32_t interval;
        TimerProc proc;
        std::uint64_t due;  // milliseconds, monotonic
    };
    static std::uint64_t NowMs();
    void HandleXEvent(XEvent& ev);
    bool TakeDueTimer(Message& msg);
    void WaitForInput();
    // One step of a loop: a message to dispatch, the quit, or something
    // handled inline (an X event, a callback in a wait) after which the
    // caller re-checks what it waits for.
    enum class Step { Message, Quit, Handled };
    Step NextStep(Message& msg);
    void PostMsg(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void SendMsg(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // Runs the loop, dispatching every message, until done() or quit;
    // done() is re-checked after every step.
    void ModalLoop(const std::function<bool()>& done);

    // --- windows (Windows.cpp)
    struct NativeWindow {
        WindowKind kind = WindowKind::Utility;
        std::string title;
        Rect bounds;
        bool visible = false;
        FormStyle style;
        Handle owner = 0;
        XWindow xwin;  // only the form has one on X
    };
    NativeWindow* Find(Handle h);
    Handle FindByXWindow(Window w) const;
    // Whether the server has the SHAPE extension, asked the first time a
    // window is shaped.
    bool ShapeAvailable();
    void RealizeForm(NativeWindow& w);
    // The window layer keeps the pixels: an area X lost is asked of it
    // again, one kMsgPaint at a time.
    void RequestPaint(Handle h);
    void HandleFormEvent(Handle h, XEvent& ev);
    void Activate(Handle h);

    // --- tray icon (Tray.cpp)
    struct TrayIcon {
        bool added = false;
        Handle target = 0;
        std::uint32_t id = 0;
        IconImage icon;
        std::string tip;
        XWindow win;
        Window manager = 0;
        int width = 16, height = 16;
        // double-click detection
        unsigned lastButton = 0;
        Time lastPressTime = 0;
        int lastPressX = 0, lastPressY = 0;
        bool lastWasDouble = false;
        // The tip, as a system tray shows it on Windows: once the pointer has
        // rested on the icon, until it leaves or presses.
        std::uint64_t tipDue = 0;  // 0: not armed
        XWindow tipWin;
        std::vector<std::string> tipLines;
    };
    Window TrayManager();
    // Shows the icon where it is best seen: docked in a real XEmbed tray,
    // else as a status-notifier item, else docked in whatever tray there is.
    bool ShowTrayIcon();
    bool IsProxyTray(Window manager);
    bool EnterStatusItem();
    void LeaveStatusItem();
    // Docks a fresh icon window in the tray that `manager` owns (0: none).
    bool Dock(Window manager);
    void DrawTrayIcon();
    void HandleTrayEvent(XEvent& ev);
    void HandleTrayManagerEvent(XEvent& ev);
    // The icon window is about to go: the pointer is no longer known to be in it.
    void ForgetTrayWindow();
    void ArmTrayTip();
    void CancelTrayTip();
    // Shows the tip when its time has come; true when it did.
    bool ShowTrayTipIfDue();

    // --- the status-notifier item's calls (StatusHost.cpp)
    void OnHostActivate(Point at);
    void OnHostMenu(Point at, std::uint32_t command);
    void OnHostScroll(std::int32_t delta);
    // The point a host call concerns: the one it gave, else the pointer
    // where X can tell it, else the last point a host gave, else the screen
    // corner nearest the panel.
    Point HostPoint(Point given);
    Point PanelCorner();
    void PostTrayHost(std::uint32_t what, std::uintptr_t wParam, Point at);

    // --- hot keys (HotKeys.cpp)
    struct HotKey {
        Handle window;
        std::int32_t id;
        KeyCode code;
        unsigned modifiers;
    };
    unsigned NumLockMask();
    unsigned LockVariants(unsigned index);
    void HandleKeyPress(const XKeyEvent& ev);
    // Under a Wayland compositor says once, on standard error, how far the
    // hot keys reach there.
    void NoteWaylandSession();

    // --- menu, message box, hint: our own small windows (Menu.cpp, MessageBox.cpp, Hint.cpp)
    XFontStruct* Font();
    unsigned long Pixel(std::uint32_t rgb) const;
    void DrawText(Drawable d, GC gc, int x, int baseline, const std::string& s);
    int TextWidth(const std::string& s);
    // An override-redirect window for a popup of ours, events routed to handler.
    XWindow MakePopupWindow(int x, int y, int width, int height, long events, std::function<void(XEvent&)> handler);
    // A tooltip-style window with lines of text, kept inside the screen.
    XWindow MakeTextPopup(Point at, const std::vector<std::string>& lines);
    Point TextPopupSize(const std::vector<std::string>& lines);  // width, height
    int ScreenWidth() const { return DisplayWidth(dpy_.get(), screen_); }
    int ScreenHeight() const { return DisplayHeight(dpy_.get(), screen_); }

    // --- volume (Volume.cpp)
    void InitVolume();
    // Tells the watching window that the level or the default sink changed.
    void PostVolumeChanged();
    // A string property of the root window; none where it is not set.
    std::optional<std::string> RootProperty(const char* name);

    // --- children (Shell.cpp)
    bool InitChildReaping();
    void ReapChildren();

    DisplayPtr dpy_;
    Atoms atoms_{};
    int screen_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    PixelFormat pixelFormat_;
    enum class ShapeSupport : std::uint8_t { Unknown, Available, Missing } shapeSupport_ = ShapeSupport::Unknown;

    Dispatcher dispatcher_ = nullptr;
    void* dispatcherContext_ = nullptr;
    std::deque<Message> queue_;
    bool quit_ = false;
    int exitCode_ = 0;
    std::vector<Timer> timers_;
    std::uint64_t startMs_ = 0;
    bool xReadable_ = false;         // poll saw input on the X connection that no step has read yet
    unsigned long flushedUpTo_ = 0;  // NextRequest() at the last flush
    Point lastPointer_;
    // Our window the pointer is in, entered normally and not left since: X
    // reports every move inside it.  0 when the pointer is elsewhere.
    Window pointerIn_ = 0;

    Fd childPipeRead_, childPipeWrite_;
    std::vector<pid_t> children_;

    std::unordered_map<Handle, std::unique_ptr<NativeWindow>> windows_;
    Handle nextHandle_ = 0x100;
    Handle active_ = 0;
    Handle focus_ = 0;

    TrayIcon tray_;
    enum class TrayMode : std::uint8_t { Off, Docked, Item } trayMode_ = TrayMode::Off;
    std::unique_ptr<StatusItem> status_;
    bool statusFailed_ = false;  // told once why there is no item
    std::vector<MenuEntry> trayMenu_;
    std::uint32_t hostMenuChoice_ = 0;  // answered by the next TrackMenu
    Point hostPoint_;
    bool hostPointKnown_ = false;
    // In a Wayland session X sees the pointer only over X windows, never
    // over the panel a host draws.
    bool pointerReadable_ = true;
    // The window that wheel turns over the tray icon reach (CaptureWheel),
    // until it is hidden or destroyed; 0 for none.
    Handle wheelCapture_ = 0;

    std::vector<HotKey> hotKeys_;
    unsigned numLockMask_ = 0;  // 0 until first asked for
    bool waylandNoted_ = false;

    // Our own popups' windows see their X events through these.
    std::unordered_map<Window, std::function<void(XEvent&)>> popupHandlers_;
    XWindow hint_;
    std::vector<std::string> hintLines_;
    XFontOwner font_;
    XGc gc_;

    std::unique_ptr<pulse::MasterVolume> volume_;
    Handle volumeWatcher_ = 0;
};

}  // namespace wendrel::plat::x11
