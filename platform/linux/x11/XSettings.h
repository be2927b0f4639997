// The desktop's settings as its settings manager announces them to X
// programs (XSETTINGS): the manager owns the selection _XSETTINGS_S<screen>
// and keeps every setting in one property, _XSETTINGS_SETTINGS, of the
// owner's window.  We read one string of it, the desktop's font
// (Gtk/FontName; DesktopText.cpp reads the property).  Any client may own
// the selection and write any bytes there, so the parser trusts no count or
// length it finds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wendrel::plat::x11 {

// The string setting `name` in the property's bytes; none where the bytes
// are not a whole, well-formed settings list, or the setting is missing or
// not a string.
std::optional<std::string> XSettingsString(std::string_view data, std::string_view name);

}  // namespace wendrel::plat::x11
