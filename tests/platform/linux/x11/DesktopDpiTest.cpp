// The desktop's DPI from the resource database's text and GDK_SCALE; the
// text is whatever some client put on the root window.
#include "platform/linux/x11/DesktopDpi.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::plat::x11 {
namespace {

TEST(DesktopDpiTest, ReadsXftDpiFromTheResourceDatabase) {
    using namespace std::string_literals;
    const struct {
        std::string resources;
        std::optional<std::int32_t> dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120.0", 120},  // no final newline; a fraction as Xfce writes it
        {"Xft.dpi:\t96.5\n", 97},
        {"  Xft.dpi  :  110  \r\n", 110},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},   // the last one wins
        {"Xft.dpi:\t192\nXft.dpi:\tbig\n", 192},  // a bad later line does not undo a good one
        {"", std::nullopt},
        {"Xft.antialias:\t1\n", std::nullopt},
        {"*dpi:\t192\n", std::nullopt},
        {"Xft.dpix:\t192\n", std::nullopt},
        {"Xft.dpi\t192\n", std::nullopt},
        {"Xft.dpi:\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpi:\t192px\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t99999999999999999999\n", std::nullopt},
        {"Xft.dpi:\t\xff\xfe\n", std::nullopt},
        {"Xft.dpi:\t1\x00\x39\x36\n"s, std::nullopt},
        {"\x00\x01\x02\nXft.dpi:\t168\n"s, 168},
        {std::string(100000, ':') + "\nXft.dpi: 120", 120},
    };
    for (const auto& c : cases) EXPECT_EQ(XftDpi(c.resources), c.dpi) << c.resources.substr(0, 60);
}

TEST(DesktopDpiTest, FallsBackToGdkScaleThenTo96) {
    const struct {
        std::optional<std::string_view> resources;
        const char* gdkScale;
        std::int32_t dpi;
    } cases[] = {
        {"Xft.dpi:\t120\n", "2", 120},  // the desktop's own setting first
        {std::nullopt, "2", 192},
        {"Xft.antialias:\t1\n", "3", 288},
        {"Xft.dpi:\tnonsense\n", "2", 192},
        {std::nullopt, nullptr, 96},
        {std::nullopt, "", 96},
        {std::nullopt, "1.5", 96},  // GTK takes only whole numbers
        {std::nullopt, "0", 96},
        {std::nullopt, "-2", 96},
        {std::nullopt, "99999", 96},
        {std::nullopt, " 2 ", 192},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopDpi(c.resources, c.gdkScale), c.dpi)
            << (c.resources ? *c.resources : "(none)") << " / " << (c.gdkScale ? c.gdkScale : "(unset)");
}

}  // namespace
}  // namespace wendrel::plat::x11
