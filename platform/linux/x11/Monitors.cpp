// The monitor a point is on (see Monitors.h).  RandR's monitors and
// Xinerama's heads are asked for with their requests sent through Xlib
// itself, not through libXrandr and libXinerama: loading those libraries
// cost about 90 KiB of memory of our own for two requests.
#include "platform/linux/x11/Monitors.h"

#include "platform/linux/x11/DesktopDpi.h"
#include "platform/linux/x11/MonitorChoice.h"
#include "platform/linux/x11/XErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/extensions/panoramiXproto.h>
#include <X11/extensions/randrproto.h>

#include <cstdlib>

namespace wendrel::plat::x11 {

namespace {

// A reply longer than this (in 4-byte units) is read and dropped: no
// layout of monitors comes near it.
constexpr unsigned long kMaxReplyWords = 16 * 1024;

// The extension's major opcode, asked once: what a server has does not
// change while it runs.  Zero where it has none.
int Opcode(Display* d, const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(d, name, &opcode, &event, &error) ? opcode : 0;
}

// The reply's extra data after its 32 bytes, or nothing where there is
// none, it is too long or the request failed.  Called with the display
// locked, right after the request went out.
bool ReadReply(Display* d, xReply* reply, std::vector<std::uint8_t>& extra) {
    if (!_XReply(d, reply, 0, xFalse)) return false;
    const unsigned long words = reply->generic.length;
    if (words > kMaxReplyWords) {
        _XEatDataWords(d, words);
        return false;
    }
    extra.resize(words * 4);
    if (words) _XRead(d, reinterpret_cast<char*>(extra.data()), static_cast<long>(words * 4));
    return true;
}

// (Xlib's request macros name the display dpy.)

// Whether the server speaks RandR 1.5, which brought monitors.  The client
// must say which version it speaks before it asks anything else.
bool SpeaksRandr15(Display* dpy, int opcode) {
    LockDisplay(dpy);
    xRRQueryVersionReq* req = nullptr;
    GetReq(RRQueryVersion, req);
    req->reqType = static_cast<CARD8>(opcode);
    req->randrReqType = X_RRQueryVersion;
    req->majorVersion = 1;
    req->minorVersion = 5;
    xRRQueryVersionReply rep{};
    const bool ok = _XReply(dpy, reinterpret_cast<xReply*>(&rep), 0, xTrue);
    UnlockDisplay(dpy);
    SyncHandle();
    return ok && (rep.majorVersion > 1 || (rep.majorVersion == 1 && rep.minorVersion >= 5));
}

std::vector<Rect> RandrMonitors(const Connection& x) {
    Display* dpy = x.display();
    static const int opcode = Opcode(dpy, "RANDR");
    static const bool speaks15 = opcode && SpeaksRandr15(dpy, opcode);
    if (!speaks15) return {};
    const ErrorTrap trap(dpy);
    LockDisplay(dpy);
    xRRGetMonitorsReq* req = nullptr;
    GetReq(RRGetMonitors, req);
    req->reqType = static_cast<CARD8>(opcode);
    req->randrReqType = X_RRGetMonitors;
    req->window = static_cast<CARD32>(x.root());
    req->get_active = xTrue;
    xRRGetMonitorsReply rep{};
    std::vector<std::uint8_t> extra;
    const bool ok = ReadReply(dpy, reinterpret_cast<xReply*>(&rep), extra);
    UnlockDisplay(dpy);
    SyncHandle();
    if (!ok || trap.Failed()) return {};
    return RandrMonitorsFrom(extra, rep.nmonitors);
}

std::vector<Rect> XineramaHeads(const Connection& x) {
    Display* dpy = x.display();
    static const int opcode = Opcode(dpy, "XINERAMA");
    if (!opcode) return {};
    const ErrorTrap trap(dpy);
    LockDisplay(dpy);
    xXineramaIsActiveReq* active = nullptr;
    GetReq(XineramaIsActive, active);
    active->reqType = static_cast<CARD8>(opcode);
    active->panoramiXReqType = X_XineramaIsActive;
    xXineramaIsActiveReply isActive{};
    bool ok = _XReply(dpy, reinterpret_cast<xReply*>(&isActive), 0, xTrue) && isActive.state;
    xXineramaQueryScreensReply rep{};
    std::vector<std::uint8_t> extra;
    if (ok) {
        xXineramaQueryScreensReq* req = nullptr;
        GetReq(XineramaQueryScreens, req);
        req->reqType = static_cast<CARD8>(opcode);
        req->panoramiXReqType = X_XineramaQueryScreens;
        ok = ReadReply(dpy, reinterpret_cast<xReply*>(&rep), extra);
    }
    UnlockDisplay(dpy);
    SyncHandle();
    if (!ok || trap.Failed()) return {};
    return XineramaHeadsFrom(extra, rep.number);
}

}  // namespace

Point PointerOnScreen(const Connection& x) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(x.display(), x.root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return {};
    return {rootX, rootY};
}

Rect CurrentScreen(const Connection& x) {
    Window root = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(x.display(), x.root(), &root, &left, &top, &width, &height, &border, &depth) && width && height)
        return Rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    return Rect{0, 0, x.ScreenWidth(), x.ScreenHeight()};
}

MonitorArea MonitorAt(const Connection& x, Point p) {
    MonitorArea area;
    area.monitor = ChooseMonitor(p, RandrMonitors(x), XineramaHeads(x), CurrentScreen(x));
    const Atoms& atoms = x.atoms();
    // The work area the window manager keeps clear of panels' struts, as
    // the current desktop's entry of _NET_WORKAREA; on a desktop of several
    // monitors it spans them all, so it is cut to the one we place on.
    const std::vector<long> work = x.ReadProperty(x.root(), atoms.netWorkarea, XA_CARDINAL, 32, 4 * 64).items;
    const std::vector<long> current = x.ReadProperty(x.root(), atoms.netCurrentDesktop, XA_CARDINAL, 32, 1).items;
    area.work = WorkOn(area.monitor, DesktopWorkArea(work, current));
    // The resource database is at most a few KiB; 256 KiB bounds what a
    // stray client could make us copy.
    const PropertyValue resources = x.ReadProperty(x.root(), XA_RESOURCE_MANAGER, XA_STRING, 8, 64 * 1024);
    area.dpi = DesktopDpi(resources.found ? std::optional<std::string_view>(resources.bytes) : std::nullopt,
                          std::getenv("GDK_SCALE"));
    return area;
}

}  // namespace wendrel::plat::x11
