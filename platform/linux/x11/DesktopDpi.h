// The desktop's DPI, as the desktops tell it to X programs: Xft.dpi in the
// X resource database (the RESOURCE_MANAGER property of the root window,
// which Xfce, MATE, Cinnamon and Plasma set); where that is missing,
// GDK_SCALE, a whole-number scale; else 96.  Any client may have put any
// bytes in the property, so nothing here trusts its form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wendrel::plat::x11 {

// Xft.dpi from the resource database's text; none where it is missing or
// not a sensible number.
std::optional<std::int32_t> XftDpi(std::string_view resources);

// The DPI from the resource database's text (none where the property is
// not set) and GDK_SCALE (null where it is not set).
std::int32_t DesktopDpi(std::optional<std::string_view> resources, const char* gdkScale);

}  // namespace wendrel::plat::x11
