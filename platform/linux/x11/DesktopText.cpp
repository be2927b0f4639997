// Choosing our popups' text (see DesktopText.h).
#include "platform/linux/x11/DesktopText.h"

#include "platform/linux/x11/XSettings.h"

#include <cstdio>

namespace wendrel::plat::x11 {

namespace {

// Gtk/FontName from the running settings manager of the connection's
// screen; none where no manager runs or it names no font.
std::optional<std::string> DesktopFontName(const Connection& x) {
    Display* d = x.display();
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
    const Window owner = XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False));
    if (owner == None) return std::nullopt;
    const Atom settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
    // A few kilobytes on every desktop; far more is no settings list.
    constexpr long kMaxLongs = 64 * 1024;
    const PropertyValue value = x.ReadProperty(owner, settings, settings, 8, kMaxLongs);
    if (!value.found) return std::nullopt;
    std::optional<std::string> font = XSettingsString(value.bytes, "Gtk/FontName");
    if (font && font->empty()) return std::nullopt;
    return font;
}

}  // namespace

std::shared_ptr<PopupText> DesktopText::For(int dpi) {
    std::string why;
    if (std::shared_ptr<PopupText> text = Desktop(dpi, why)) {
        explained_.clear();
        return text;
    }
    Explain(why);
    return core_;
}

std::shared_ptr<PopupText> DesktopText::Desktop(int dpi, std::string& why) {
    if (libsMissing_) return nullptr;
    if (!calls_) {
        calls_ = LoadFontLibs(why);
        if (!calls_) {
            libsMissing_ = true;
            return nullptr;
        }
    }
    if (!files_) {
        files_ = FontFiles::Load(*calls_, why);
        if (!files_) {
            libsMissing_ = true;  // no configuration now is none later
            return nullptr;
        }
    }
    if (!files_->Build(why)) return nullptr;

    // Read at every popup: the font the user chose a moment ago shows in
    // the next one.
    const std::optional<std::string> name = DesktopFontName(x_);
    const FontRequest request = name ? ParseFontName(*name) : FontRequest{};
    const double size = request.PixelSize(dpi);
    if (!fonts_ || matched_ != request) {
        fonts_.reset();
        matched_.reset();
        const std::vector<FontFile>& files = files_->Match(request, size);
        if (files.empty()) {
            why = "fontconfig matches no font";
            return nullptr;
        }
        fonts_ = FreeTypeText::Open(*calls_, files, size, why);
        if (!fonts_) return nullptr;
        matched_ = request;
    }
    return std::make_shared<FreeTypeAtSize>(fonts_, size);
}

void DesktopText::Explain(const std::string& why) {
    if (why == explained_) return;
    explained_ = why;
    std::fprintf(stderr, "wendrel: popups in the core font: %s\n", why.c_str());
}

}  // namespace wendrel::plat::x11
