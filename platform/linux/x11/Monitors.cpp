// The monitor a point is on (see Monitors.h).  RandR and Xinerama are
// loaded with dlopen at the first placement, not linked: a start with no
// hover pays nothing for them, and a system without either library still
// places on the whole screen.
#include "platform/linux/x11/Monitors.h"

#include "platform/linux/x11/DesktopDpi.h"
#include "platform/linux/x11/MonitorChoice.h"
#include "platform/linux/x11/XErrors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <cstdlib>
#include <type_traits>

namespace wendrel::plat::x11 {

namespace {

struct RandrCalls {
    decltype(&::XRRQueryExtension) queryExtension = nullptr;
    decltype(&::XRRQueryVersion) queryVersion = nullptr;
    decltype(&::XRRGetMonitors) getMonitors = nullptr;
    decltype(&::XRRFreeMonitors) freeMonitors = nullptr;
};

struct XineramaCalls {
    decltype(&::XineramaIsActive) isActive = nullptr;
    decltype(&::XineramaQueryScreens) queryScreens = nullptr;
};

// Resolves every named call, or none: a library missing one is closed.
template <typename Calls, typename... Members>
const Calls* Load(const char* file, std::pair<Members Calls::*, const char*>... calls) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static Calls loaded;
    const bool all = ([&] {
        loaded.*calls.first =
            reinterpret_cast<std::remove_reference_t<decltype(loaded.*calls.first)>>(dlsym(lib, calls.second));
        return loaded.*calls.first != nullptr;
    }() && ...);
    if (!all) {
        dlclose(lib);  // no display has met it yet
        return nullptr;
    }
    return &loaded;
}

// Loaded at the first need and kept for the life of the process: these
// libraries hook the closing of each display they have spoken on.  Null
// where the library or one of its calls is missing; not tried again.
const RandrCalls* LoadRandr() {
    static const RandrCalls* calls = Load<RandrCalls>(
        "libXrandr.so.2", std::pair{&RandrCalls::queryExtension, "XRRQueryExtension"},
        std::pair{&RandrCalls::queryVersion, "XRRQueryVersion"}, std::pair{&RandrCalls::getMonitors, "XRRGetMonitors"},
        std::pair{&RandrCalls::freeMonitors, "XRRFreeMonitors"});
    return calls;
}

const XineramaCalls* LoadXinerama() {
    static const XineramaCalls* calls =
        Load<XineramaCalls>("libXinerama.so.1", std::pair{&XineramaCalls::isActive, "XineramaIsActive"},
                            std::pair{&XineramaCalls::queryScreens, "XineramaQueryScreens"});
    return calls;
}

// RandR's monitors, where the server speaks RandR 1.5 (an older one would
// refuse the request).  Whether it does is asked once: the extension a
// server has does not change while it runs.
std::vector<Rect> RandrMonitors(const Connection& x) {
    const RandrCalls* rr = LoadRandr();
    if (!rr) return {};
    Display* d = x.display();
    static const bool speaks15 = [&] {
        int event = 0, error = 0, major = 0, minor = 0;
        return rr->queryExtension(d, &event, &error) && rr->queryVersion(d, &major, &minor) &&
               (major > 1 || (major == 1 && minor >= 5));
    }();
    if (!speaks15) return {};
    std::vector<Rect> out;
    const ErrorTrap trap(d);
    int count = 0;
    XRRMonitorInfo* monitors = rr->getMonitors(d, x.root(), True, &count);
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        out.push_back(Rect{m.x, m.y, m.x + m.width, m.y + m.height});
    }
    if (monitors) rr->freeMonitors(monitors);
    if (trap.Failed()) return {};
    return out;
}

std::vector<Rect> XineramaHeads(const Connection& x) {
    const XineramaCalls* xi = LoadXinerama();
    if (!xi) return {};
    Display* d = x.display();
    const ErrorTrap trap(d);
    std::vector<Rect> out;
    if (xi->isActive(d)) {
        int count = 0;
        XineramaScreenInfo* heads = xi->queryScreens(d, &count);
        for (int i = 0; heads && i < count; ++i) {
            const XineramaScreenInfo& h = heads[i];
            out.push_back(Rect{h.x_org, h.y_org, h.x_org + h.width, h.y_org + h.height});
        }
        if (heads) XFree(heads);
    }
    if (trap.Failed()) return {};
    return out;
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
