// The desktop's font description as GTK writes it, read into what we ask
// fontconfig for.
#include "platform/linux/x11/FontName.h"

#include <gtest/gtest.h>

namespace wendrel::plat::x11 {
namespace {

TEST(FontNameTest, ReadsFamilyStyleAndSize) {
    const struct {
        const char* description;
        FontRequest want;
    } cases[] = {
        {"DejaVu Serif 14", {"DejaVu Serif", 14}},
        {"Cantarell 11", {"Cantarell", 11}},
        {"Cantarell, 11", {"Cantarell", 11}},
        {"Noto Sans,Ubuntu 10.5", {"Noto Sans,Ubuntu", 10.5}},
        {"Noto Sans Bold Italic 9", {"Noto Sans", 9, false, 200, 100}},
        {"ubuntu medium 11", {"ubuntu", 11, false, 100}},
        {"Sans Semi-Bold Condensed 10", {"Sans", 10, false, 180, 0, 75}},
        {"Monospace 12px", {"Monospace", 12, true}},
        {"Bold 10", {"sans-serif", 10, false, 200}},  // styles with no family: the default one
        {"  Liberation   Sans   8  ", {"Liberation   Sans", 8}},
        {"Source Code Pro", {"Source Code Pro", FontRequest::kDefaultPoints}},
        {"Font 3000", {"Font", FontRequest::kDefaultPoints}},  // a size out of all reason
        {"Font 0", {"Font", FontRequest::kDefaultPoints}},
        {"Font 1e3", {"Font 1e3", FontRequest::kDefaultPoints}},  // no size at all
        {"Font 12pt", {"Font 12pt", FontRequest::kDefaultPoints}},
        {"", {}},
        {"12", {"sans-serif", 12}},
    };
    for (const auto& c : cases) {
        const FontRequest got = ParseFontName(c.description);
        EXPECT_EQ(got.family, c.want.family) << '"' << c.description << '"';
        EXPECT_DOUBLE_EQ(got.size, c.want.size) << c.description;
        EXPECT_EQ(got.pixels, c.want.pixels) << c.description;
        EXPECT_EQ(got.weight, c.want.weight) << c.description;
        EXPECT_EQ(got.slant, c.want.slant) << c.description;
        EXPECT_EQ(got.width, c.want.width) << c.description;
    }
}

TEST(FontNameTest, PixelSizeFollowsTheDpiWithinBounds) {
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 9").PixelSize(96), 12);
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 9").PixelSize(192), 24);
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 14").PixelSize(144), 28);
    // Pixels are pixels whatever the DPI.
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 15px").PixelSize(192), 15);
    // No glyph of megabytes, none too small to read.
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 999").PixelSize(960), 256);
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 1px").PixelSize(96), 4);
    EXPECT_DOUBLE_EQ(ParseFontName("Sans 10").PixelSize(0), 4);
}

}  // namespace
}  // namespace wendrel::plat::x11
