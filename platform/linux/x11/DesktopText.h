// The text our popups are drawn with, chosen as each one opens: the
// desktop's font (the one its settings manager names, XSettings.h, else
// fontconfig's match for sans-serif) at its size for the desktop's DPI,
// through FreeType; the core font where that cannot be had (the libraries
// or every font missing, fontconfig's caches not yet built).
//
// The libraries are loaded at the first popup, and the font is matched
// again only when the desktop names another; a popup at another DPI only
// sets another size.
#pragma once

#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/CoreText.h"
#include "platform/linux/x11/FontFiles.h"
#include "platform/linux/x11/FontName.h"
#include "platform/linux/x11/FreeTypeText.h"

#include <memory>
#include <optional>
#include <string>

namespace wendrel::plat::x11 {

class DesktopText {
public:
    explicit DesktopText(Connection& x) : x_(x), core_(std::make_shared<CoreText>(x)) {}

    // The text of a popup opening now at that DPI; it stays as it is for
    // as long as the popup keeps it.
    std::shared_ptr<PopupText> For(int dpi);

private:
    // The desktop's font through FreeType; null with a reason where not.
    std::shared_ptr<PopupText> Desktop(int dpi, std::string& why);
    void Explain(const std::string& why);

    Connection& x_;
    std::shared_ptr<CoreText> core_;
    const FontCalls* calls_ = nullptr;
    bool libsMissing_ = false;
    std::unique_ptr<FontFiles> files_;
    std::shared_ptr<FreeTypeText> fonts_;
    std::optional<FontRequest> matched_;  // what fonts_ were opened for
    std::string explained_;               // the last reason told
};

}  // namespace wendrel::plat::x11
