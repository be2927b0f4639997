// The application's icon as _NET_WM_ICON (see WindowIcon.h).
#include "platform/linux/x11/WindowIcon.h"

#include <X11/Xatom.h>

namespace wendrel::plat::x11 {

std::vector<long> WindowIconValue(const IconImage& icon) {
    std::vector<long> value;
    for (const std::int32_t side : kWindowIconSides) {
        // Not kept by the source: the window keeps the value itself.
        const std::vector<std::uint32_t> pixels = IconPixels(icon, side, false);
        if (pixels.empty()) continue;
        value.push_back(side);
        value.push_back(side);
        for (const std::uint32_t p : pixels) value.push_back(static_cast<long>(p));
    }
    return value;
}

void SetWindowIcon(const Connection& x, Window w, const std::vector<long>& value) {
    if (value.empty()) return;
    Display* d = x.display();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
}

}  // namespace wendrel::plat::x11
