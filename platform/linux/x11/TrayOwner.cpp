// Telling the tray's owner apart (see TrayOwner.h).  The owner's window is
// asked first what it is; a host may own the selection through a bare
// window that says nothing (KDE Plasma's proxy does), and then the X server
// is asked which process made it, through the X-Resource extension.
// libXRes is loaded for that alone, so a program docked in a tray whose
// window names itself never maps it.
#include "platform/linux/x11/TrayOwner.h"

#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/XErrors.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <type_traits>

namespace wendrel::plat::x11 {

namespace {

// Enough of a property for any name; longer ones are cut, not refused.
constexpr long kMaxPropertyLongs = 256;

// Each non-empty string of a text property (WM_CLASS holds two, each ended
// by a NUL), one a line.
void AddNames(std::string& names, const std::string& value) {
    const char* text = value.data();
    const std::size_t count = value.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        if (i < count && text[i] != '\0') continue;
        if (i > start) names.append(text + start, i - start) += '\n';
        start = i + 1;
    }
}

TrayOwnerSelf ReadSelf(const Connection& x, Window w) {
    TrayOwnerSelf self;
    const Atoms& atoms = x.atoms();
    // Any type: a name may be STRING, COMPOUND_TEXT or UTF8_STRING, and the
    // hosts' names are plain ASCII in each.
    AddNames(self.names, x.ReadProperty(w, XA_WM_NAME, AnyPropertyType, 8, kMaxPropertyLongs).bytes);
    AddNames(self.names, x.ReadProperty(w, atoms.netWmName, atoms.utf8String, 8, kMaxPropertyLongs).bytes);
    AddNames(self.names, x.ReadProperty(w, XA_WM_CLASS, AnyPropertyType, 8, kMaxPropertyLongs).bytes);
    const std::vector<long> pid = x.ReadProperty(w, atoms.netWmPid, XA_CARDINAL, 32, 1).items;
    if (!pid.empty()) self.pid = pid[0];
    return self;
}

// The X-Resource calls we make, resolved once libXRes is loaded.
struct XResCalls {
    decltype(&::XResQueryExtension) queryExtension = nullptr;
    decltype(&::XResQueryVersion) queryVersion = nullptr;
    decltype(&::XResQueryClientIds) queryClientIds = nullptr;
    decltype(&::XResGetClientPid) getClientPid = nullptr;
    decltype(&::XResClientIdsDestroy) clientIdsDestroy = nullptr;
};

// Loaded at the first need and kept for the life of the process: the
// library hooks the closing of each display it has spoken on.  Null where
// the library or one of its calls is missing; that is not tried again.
const XResCalls* LoadXRes() {
    static const XResCalls* loaded = []() -> const XResCalls* {
        void* lib = dlopen("libXRes.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static XResCalls calls;
        auto resolve = [lib](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(lib, name));
            return call != nullptr;
        };
        if (!resolve(calls.queryExtension, "XResQueryExtension") || !resolve(calls.queryVersion, "XResQueryVersion") ||
            !resolve(calls.queryClientIds, "XResQueryClientIds") || !resolve(calls.getClientPid, "XResGetClientPid") ||
            !resolve(calls.clientIdsDestroy, "XResClientIdsDestroy")) {
            dlclose(lib);  // no display has met it yet
            return nullptr;
        }
        return &calls;
    }();
    return loaded;
}

bool WindowExists(Display* d, Window w) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    return XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

// The process of the client that made window `w`, as the X server knows it
// (from the socket the client came on); 0 where the server cannot say: no
// libXRes, no X-Resource 1.2, a client from another machine, or the window
// gone.
long ServerPid(Display* d, Window w) {
    const XResCalls* xres = LoadXRes();
    if (!xres) return 0;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!xres->queryExtension(d, &eventBase, &errorBase) || !xres->queryVersion(d, &major, &minor) || major < 1 ||
        (major == 1 && minor < 2))
        return 0;
    // The window's id names its client: the server takes the client bits.
    XResClientIdSpec wanted{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    long pid = 0;
    if (xres->queryClientIds(d, 1, &wanted, &count, &ids) == Success && ids) {
        for (long i = 0; i < count && pid <= 0; ++i) pid = xres->getClientPid(&ids[i]);
        xres->clientIdsDestroy(count, ids);
    }
    // Were the window gone, its client's number could have passed to
    // another client meanwhile; still there after the answer, it is that
    // answer's.
    if (pid <= 0 || !WindowExists(d, w)) return 0;
    return pid;
}

}  // namespace

TrayOwnerKind TrayOwnerKindOfNames(const std::string& names) {
    std::string lower;
    for (char c : names)
        if (c != '-' && c != '_' && c != ' ') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        const char* name;  // as written with no separator, in lower case
        TrayOwnerKind kind;
    } known[] = {
        {"xembedsniproxy", TrayOwnerKind::SniProxy},
        {"gnomeshell", TrayOwnerKind::GnomeShell},
        {"lxqtpanel", TrayOwnerKind::LxqtPanel},
    };
    for (const auto& k : known)
        if (lower.find(k.name) != std::string::npos) return k.kind;
    return TrayOwnerKind::Tray;
}

TrayOwnerKind ClassifyTrayOwner(const TrayOwnerSelf& self, const std::function<long()>& serverPid,
                                const std::function<std::string(long)>& processName) {
    if (const TrayOwnerKind named = TrayOwnerKindOfNames(self.names); named != TrayOwnerKind::Tray) return named;
    if (self.pid > 0) return TrayOwnerKindOfNames(processName(self.pid));
    // A window that says something of itself and names no known host is
    // an ordinary tray's; only one that says nothing at all is looked up.
    if (!self.names.empty()) return TrayOwnerKind::Tray;
    const long pid = serverPid();
    return pid > 0 ? TrayOwnerKindOfNames(processName(pid)) : TrayOwnerKind::Tray;
}

std::string ProcessName(long pid) {
    if (pid <= 0) return {};
    // Plain read(): the C++ streams would bring half a megabyte of locale
    // code into the program.
    const int fd = open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0) return {};
    std::string name(buffer, static_cast<std::size_t>(n));
    if (name.back() == '\n') name.pop_back();
    return name;
}

TrayOwnerKind ClassifyTrayOwnerWindow(const Connection& x, Window owner) {
    if (!owner) return TrayOwnerKind::NoTray;
    Display* d = x.display();
    // The owner may go at any moment (a tray host ending); what it said
    // before going counts for nothing.
    ErrorTrap trap(d);
    const TrayOwnerSelf self = ReadSelf(x, owner);
    if (trap.Failed()) return TrayOwnerKind::Tray;
    return ClassifyTrayOwner(
        self, [&] { return ServerPid(d, owner); }, ProcessName);
}

}  // namespace wendrel::plat::x11
