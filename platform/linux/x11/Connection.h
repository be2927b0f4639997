// The X connection: the display and the facts of its screen, the atoms the
// backend speaks, the few rules every window of ours follows (its identity,
// its type), one way to read a window property, and the connection's part
// in the loop: Xlib is flushed before the wait, and events Xlib has already
// queued are handled before it.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/EventSource.h"
#include "platform/linux/x11/Pixels.h"
#include "platform/linux/x11/XHandles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wendrel::plat::x11 {

struct Atoms {
    Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmWindowType, typeDialog, typeTooltip, typePopupMenu,
        typeUtility, netWmState, stateAbove, stateSkipTaskbar, stateSkipPager, stateModal, netWmWindowOpacity, xembed,
        xembedInfo, trayOpcode, traySelection, manager, netWorkarea, netCurrentDesktop, netWmPid;
};

// A property's items as the server gave them: bytes for format 8, longs
// (Xlib's way of carrying 32-bit items) for format 32.
struct PropertyValue {
    bool found = false;  // set, with that type and format (an empty value counts)
    std::string bytes;
    std::vector<long> items;
};

class Connection final : public lnx::EventSource {
public:
    // Null with a reason when there is no usable X display.
    static std::unique_ptr<Connection> Open(std::string& error);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return dpy_.get(); }
    Window root() const { return root_; }
    Visual* visual() const { return visual_; }
    int depth() const { return depth_; }
    const PixelFormat& pixelFormat() const { return pixelFormat_; }
    const Atoms& atoms() const { return atoms_; }
    GC rootGc() const { return gc_.get(); }
    int ScreenWidth() const { return DisplayWidth(dpy_.get(), screen_); }
    int ScreenHeight() const { return DisplayHeight(dpy_.get(), screen_); }
    // The visual's pixel value of a 0x00RRGGBB colour.
    unsigned long Pixel(std::uint32_t rgb) const { return RgbToPixel(visual_, rgb); }
    // Whether the server has the SHAPE extension, asked the first time.
    bool ShapeAvailable();

    // Reads a property of type `type` (AnyPropertyType: whatever it is) and
    // format 8 or 32, at most maxItems items; empty where it is missing or
    // of another type or format.
    PropertyValue ReadProperty(Window w, Atom property, Atom type, int format, long maxItems) const;
    // A STRING property of the root window by name; none where it is not set.
    std::optional<std::string> RootString(const char* name) const;

    // Every window of ours says whose it is: class "wendrel"/"Wendrel", and
    // where it has one, its title in both the legacy and the UTF-8 name.
    void SetIdentity(Window w, const std::string* title) const;
    void SetTitle(Window w, const std::string& title) const;
    void SetWindowType(Window w, Atom type) const;

    // Where X events go once read.
    void SetHandler(std::function<void(XEvent&)> handler) { handler_ = std::move(handler); }

    // The loop's part.
    bool HandleOne() override;
    bool PrepareToWait() override;
    int PollFds(pollfd* fds, int room, std::uint64_t now) override;
    void OnWake(const pollfd* fds, int count) override;

private:
    Connection() = default;
    bool Init(std::string& error);

    DisplayPtr dpy_;
    Atoms atoms_{};
    int screen_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    PixelFormat pixelFormat_;
    XGc gc_;
    enum class ShapeSupport : std::uint8_t { Unknown, Available, Missing } shapeSupport_ = ShapeSupport::Unknown;
    std::function<void(XEvent&)> handler_;
    bool readable_ = false;          // poll saw input that no step has read yet
    unsigned long flushedUpTo_ = 0;  // NextRequest() at the last flush
};

}  // namespace wendrel::plat::x11
