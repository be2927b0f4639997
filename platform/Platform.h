// The one narrow interface between the window layer and a window system.
//
// A backend translates: it turns these calls into native ones and native
// input into Message records, and it decides nothing the program decides.
// Message identifiers and their parameter packing follow Win32, because the
// window layer's message hook sees them as such and the Windows backend then
// passes native messages on unchanged; the Linux and simulated backends
// produce the same records.
//
// Names deliberately avoid the Win32 API's own identifiers (many of which are
// macros in <windows.h>), so a backend can include both headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wendrel::plat {

using Handle = std::uintptr_t;  // a native window; 0 is "none"

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Left and top included, right and bottom excluded, as Win32 rectangles are.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Message identifiers, with their Win32 values.
enum : std::uint32_t {
    kMsgActivate = 0x0006,   // wParam: 1 the window became active, 0 it lost activation
    kMsgPaint = 0x000F,      // the window's pixels must be presented again
    kMsgClose = 0x0010,      // a close request from the window system
    kMsgQuit = 0x0012,       // ends the message loop; never dispatched
    kMsgTimer = 0x0113,      // wParam: timer id; lParam: the TimerProc, or 0
    kMsgMouseMove = 0x0200,  // lParam: client x (low 16, signed), y (high 16, signed)
    kMsgLButtonDown = 0x0201,
    kMsgLButtonUp = 0x0202,
    kMsgLButtonDblClk = 0x0203,
    kMsgRButtonDown = 0x0204,
    kMsgRButtonUp = 0x0205,
    kMsgRButtonDblClk = 0x0206,
    kMsgMButtonDown = 0x0207,
    kMsgMButtonUp = 0x0208,
    kMsgMButtonDblClk = 0x0209,
    kMsgMouseWheel = 0x020A,         // wParam high 16 bits: signed delta, 120 per notch
    kMsgMouseLeave = 0x02A3,         // the pointer left the window's client area
    kMsgDpiChanged = 0x02E0,         // wParam low 16 bits: the window's new DPI; it is already at its new bounds
    kMsgHotKey = 0x0312,             // wParam: hot-key id
    kMsgVolumeChanged = 0x03D1,      // the master level or the default device changed (as MM_MIXM_CONTROL_CHANGE)
    kMsgTrayIcon = 0x0400 + 1,       // tray callback; wParam: icon id; lParam: a mouse message above
    kMsgTrayRestarted = 0x0400 + 2,  // the tray host came (back): icons must be added again
};

// What a status-notifier host (a panel that draws the icon itself and passes
// on neither hover nor presses) asks of the icon, as kMsgTrayIcon's lParam,
// with the point it concerns in Message.pt: where the host said, or else the
// backend's best knowledge of the pointer.  Values as Win32 numbers the
// corresponding notifications.
enum : std::uint32_t {
    kTrayHostActivate = 0x0400,   // a primary click the host turned into "activate" (NIN_SELECT)
    kTrayHostMenu = 0x007B,       // the host asks for the icon's menu (WM_CONTEXTMENU); see TraySetMenu
    kTrayHostSecondary = 0x0480,  // ours: a middle click the host turned into "secondary activate"
    kTrayHostScroll = 0x020A,     // a wheel turn over the host's icon: wParam high 16 bits its delta in
                                  // wheel units (120 a notch, up positive) whatever the host counts in,
                                  // low 16 the icon id
};

// Key state bits carried in wParam of mouse messages (Win32 MK_*).
enum : std::uint32_t {
    kKeyShift = 0x04,
    kKeyControl = 0x08,
    kKeyAlt = 0x1000,  // ours: Win32 has no MK_ bit for Alt
};

// Hot-key modifiers and keys, with their Win32 values.
enum : std::uint32_t { kModAlt = 0x0001 };
enum : std::uint32_t { kVkAdd = 0x6B, kVkSubtract = 0x6D };

struct Message {
    Handle window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::uint32_t time = 0;  // milliseconds of the platform's tick count
    Point pt;                // cursor position when the message was posted
};

constexpr std::intptr_t PackPoint(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                                      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}
constexpr Point UnpackPoint(std::intptr_t l) {
    const auto u = static_cast<std::uint32_t>(l);
    return {static_cast<std::int16_t>(u & 0xFFFF), static_cast<std::int16_t>(u >> 16)};
}
constexpr std::uintptr_t PackWheel(std::int32_t delta, std::uint32_t keys = 0) {
    return static_cast<std::uintptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) |
                                       (keys & 0xFFFF));
}
constexpr std::int32_t WheelDelta(std::uintptr_t w) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(w) >> 16) & 0xFFFF);
}

// Same shape as Win32's TIMERPROC: window, message, timer id, time.
using TimerProc = void (*)(Handle, std::uint32_t, std::uintptr_t, std::uint32_t);

enum class WindowKind {
    Application,  // hidden top-level window; while visible it carries the taskbar button
    Form,         // frameless popup owned by the application window
    Utility,      // never shown; receives timer and tray messages
};

struct FormStyle {
    bool topmost = false;
    bool layered = false;  // drawn with a constant opacity
    std::uint8_t opacity = 255;
};

enum class ShowCommand {
    Hide,        // SW_HIDE
    Normal,      // SW_SHOWNORMAL: shows and activates
    NoActivate,  // SW_SHOWNOACTIVATE
};

// A finished 32-bit surface: one 0x00RRGGBB value per pixel, rows top-down.
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A window shape: non-overlapping rectangles in window coordinates.
struct Shape {
    std::vector<Rect> rects;
};

class PictureSource;  // PictureSource.h

// The tray icon's picture: resource name for systems that load it from the
// executable, and the same picture as pixels (0xAARRGGBB) for those that
// draw it themselves.  Where it has a source, that draws it afresh for each
// size a tray shows it at (IconPixels in PictureSource.h).
struct IconImage {
    std::string resourceName;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> argb;
    std::shared_ptr<const PictureSource> source;
};

// The icon's tip: the line a shell shows, and the same as a title and a
// text under it, for a host whose tooltips have both (and that opens the
// menu its own way, so the line's advice about it is not for it).  An
// empty title: the line is the title, with no text under it.
struct TrayTip {
    std::string line;
    std::string title;
    std::string text;
    friend bool operator==(const TrayTip&, const TrayTip&) = default;
};

struct MenuEntry {
    std::uint32_t command = 0;  // returned when chosen; 0 marks a separator
    std::string caption;        // "-" for a separator

    // Either mark makes a separator: every backend draws and reports it the same way.
    bool IsSeparator() const { return command == 0 || caption == "-"; }
};

// The master volume as a device reports it.
struct VolumeLevel {
    std::uint32_t word = 0;  // low 16 bits left, high 16 bits right, each 0..65535
    // A channel the word shows lies above the top of the word's range (a
    // sound server that allows more than 100 %); the word then holds 65535
    // for it.
    bool aboveFull = false;
    // The right channel's level in whole percent as the device counts it,
    // 0 where the backend does not say: above 100 % the word cannot tell
    // how far above it lies.
    std::uint32_t percent = 0;
    // Whether the device has a mute switch the backend can read and set,
    // and whether it is on.
    bool hasMute = false;
    bool muted = false;
};

// The monitor that holds a point: its whole rectangle, the part of it that
// panels and taskbars leave to windows, and its pixels per inch (96 at
// 100 %; see Scale.h for what the program makes of it).
struct MonitorArea {
    Rect monitor;
    Rect work;
    std::int32_t dpi = 96;
};

// Message-box flags used by the program (Win32 values).
enum : std::uint32_t { kMbOk = 0x0000, kMbIconInformation = 0x0040 };

// What every backend provides.  All calls are made from the one GUI thread.
class Platform {
public:
    virtual ~Platform() = default;

    // The message loop.  NextMessage blocks until a message is available and
    // returns false for kMsgQuit (a simulated backend also returns false
    // when its script has run out).  Dispatch hands a message to the
    // registered dispatcher, or to the TimerProc carried by a timer message.
    using Dispatcher = void (*)(void* context, const Message&);
    virtual void SetDispatcher(Dispatcher dispatcher, void* context) = 0;
    virtual bool NextMessage(Message& msg) = 0;
    virtual void Dispatch(const Message& msg) = 0;
    virtual void PostQuit(int exitCode) = 0;
    virtual void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual std::uint32_t TickCount() = 0;

    // Windows.
    virtual Handle CreateNativeWindow(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                                      Handle owner) = 0;
    virtual void DestroyNativeWindow(Handle window) = 0;
    virtual void ShowNativeWindow(Handle window, ShowCommand command) = 0;
    virtual bool IsNativeWindowVisible(Handle window) = 0;
    virtual void SetNativeWindowBounds(Handle window, Rect bounds) = 0;
    virtual void SetNativeWindowTitle(Handle window, const std::string& title) = 0;
    // A null shape removes the shape; the backend copies what it needs.
    virtual bool SetNativeWindowShape(Handle window, const Shape* shape, bool redraw) = 0;
    // Puts pixels on screen, with the given area changed since the last call.
    virtual void Present(Handle window, const PixelView& surface, Rect changed) = 0;
    virtual void SetFocusWindow(Handle window) = 0;
    virtual Handle ForegroundWindow() = 0;
    virtual bool MakeForegroundWindow(Handle window) = 0;
    virtual Point CursorPos() = 0;
    // The monitor under the point (the nearest one where none is).
    virtual MonitorArea MonitorAt(Point p) = 0;
    // The window has just been shown because the pointer rests on the tray
    // icon: until it is hidden, wheel turns over the tray reach it, whatever
    // window the desktop would hand them to.  Never in force for a window
    // shown any other way.
    virtual void CaptureWheel(Handle window) = 0;
    // Shift, Ctrl and Alt as kKeyShift | kKeyControl | kKeyAlt, read now.
    virtual std::uint32_t ModifierKeys() { return 0; }

    // Timers: a second set with the same window and id replaces the first.
    // Returns false when the system refuses the timer.
    virtual bool StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) = 0;
    virtual bool StopTimer(Handle window, std::uintptr_t id) = 0;

    // Global hot keys: kMsgHotKey with the id is posted to the window.
    virtual bool GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) = 0;
    virtual bool ReleaseHotKey(Handle window, std::int32_t id) = 0;

    // The notification-area icon.  Raw notifications arrive as
    // kMsgTrayIcon (wParam = id, lParam = mouse message) on the window.
    // A tip comes as long as the window layer lets it be (it cuts it to
    // what a shell takes); a backend shows it as it comes.
    virtual bool TrayAdd(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) = 0;
    virtual bool TrayModify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) = 0;
    virtual bool TrayRemove(Handle window, std::uint32_t id) = 0;
    // Changes the tip alone: the picture is neither drawn again nor sent
    // again, so a tip that follows every step costs a step nothing more.
    virtual bool TraySetTip(Handle window, std::uint32_t id, const TrayTip& tip) = 0;
    // The entries of the icon's menu, for a tray host that draws the menu
    // itself in the desktop's style.  A choice made there arrives as
    // kTrayHostMenu, and the next TrackMenu answers it at once instead of
    // showing a menu.  Systems whose tray draws no menus ignore it.
    virtual void TraySetMenu(Handle window, std::uint32_t id, const std::vector<MenuEntry>& entries) = 0;

    // The application's icon, for the windows of ours that a task bar or a
    // window switcher shows (the message box), drawn for the sizes such a
    // window offers when it is first needed.  A system that takes the icon
    // from the executable's resources ignores it.
    virtual void SetApplicationIcon(const IconImage& /*icon*/) {}

    // A hint (tooltip) window of the application: one at a time.
    virtual void ShowHintWindow(Point screenPos, const std::string& text) = 0;
    virtual void HideHintWindow() = 0;

    // Native modal loops: both keep dispatching messages (through the
    // dispatcher, never through the application's message hook) and return
    // when closed.  TrackMenu returns the chosen command, 0 for none.
    virtual std::uint32_t TrackMenu(Handle owner, const std::vector<MenuEntry>& entries, Point at) = 0;
    virtual int ShowMessageBox(Handle owner, const std::string& text, const std::string& caption,
                               std::uint32_t flags) = 0;

    // Opens a document with the program the desktop associates with it.
    virtual bool ShellOpen(Handle owner, const std::string& verb, const std::string& file) = 0;
    // The program's help document where this system installs it, as a full
    // path for ShellOpen.
    virtual std::string HelpDocument() = 0;

    // The default output device's level now, read without waiting on a
    // server: false when it is not known (no device, no server yet).  The
    // mute switch (hasMute, muted) is filled in either way: a device may
    // tell its switch when its level cannot be read.
    virtual bool VolumeRead(VolumeLevel& level) = 0;
    // Writes the whole word to the default output device as it is at the
    // moment of the call; never waits for the device to apply it.
    virtual bool VolumeWrite(std::uint32_t word) = 0;
    // Turns the default output device's mute switch on or off, without
    // waiting; false where it has none (VolumeLevel::hasMute).
    virtual bool MuteWrite(bool muted) = 0;
    // From now on kMsgVolumeChanged is posted to the window whenever the
    // level, its mute or the default device changes elsewhere: another
    // program (a second copy of this one too), the user in a mixer, a media
    // key, a new default device.  Never for our own VolumeWrite or MuteWrite
    // or the device's echo of them: the program already shows what it
    // wrote.  A window of 0 stops it.
    virtual void WatchVolume(Handle window) = 0;
};

}  // namespace wendrel::plat
