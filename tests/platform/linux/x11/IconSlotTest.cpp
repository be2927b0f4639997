// The XEmbed icon's slot: the picture drawn for the size the tray gives,
// centred, through a clip of its opaque pixels; and the slot asked of a
// tray deeper than the icon.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/PictureSource.h"
#include "platform/linux/x11/IconSlot.h"

namespace wendrel::plat::x11 {
namespace {

// At size n: the left half opaque in a colour that names n, the right half
// clear; the top right pixel half covered (shown), the bottom left pixel
// just under half (not shown).
class HalfPicture final : public PictureSource {
protected:
    std::vector<std::uint32_t> Draw(std::int32_t n) const override {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(n * n), 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n / 2; ++x)
                px[static_cast<std::size_t>(y * n + x)] = 0xFF000000u | static_cast<std::uint32_t>(n);
        px[static_cast<std::size_t>(n - 1)] = 0x80000000u | static_cast<std::uint32_t>(n);
        px[static_cast<std::size_t>((n - 1) * n)] = 0x7F000000u | static_cast<std::uint32_t>(n);
        return px;
    }
};

IconImage HalfIcon() {
    IconImage icon;
    icon.source = std::make_shared<HalfPicture>();
    icon.argb = icon.source->Pixels(16);
    icon.width = icon.height = 16;
    return icon;
}

TEST(IconSlotTest, ThePictureIsTheLargestSquareThatFitsDrawnForItsSizeAndCentred) {
    const struct {
        int width, height;
        int side, x, y;
    } cases[] = {
        {16, 16, 16, 0, 0}, {22, 22, 22, 0, 0},  {24, 24, 24, 0, 0},  {32, 32, 32, 0, 0}, {46, 46, 46, 0, 0},
        {64, 64, 64, 0, 0}, {16, 46, 16, 0, 15}, {64, 24, 24, 20, 0}, {12, 12, 12, 0, 0}, {300, 280, 256, 22, 12},
    };
    const IconImage icon = HalfIcon();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const PlacedIcon placed = PlaceIcon(icon, c.width, c.height);
        ASSERT_EQ(placed.side, c.side);
        EXPECT_EQ(placed.x, c.x);
        EXPECT_EQ(placed.y, c.y);
        // Drawn at the slot's size (the colour names the size), with no alpha left in it.
        ASSERT_EQ(placed.rgb.size(), static_cast<std::size_t>(c.side * c.side));
        EXPECT_EQ(placed.rgb[0], static_cast<std::uint32_t>(c.side));
        EXPECT_EQ(placed.rgb[static_cast<std::size_t>(c.side - 1)], static_cast<std::uint32_t>(c.side));
    }
    EXPECT_EQ(PlaceIcon(icon, 0, 16).side, 0);
}

TEST(IconSlotTest, TheClipHoldsThePixelsAtLeastHalfCovered) {
    const int n = 22;
    const PlacedIcon placed = PlaceIcon(HalfIcon(), n, n);
    std::vector<XRectangle> expected;
    expected.push_back({0, 0, n / 2, 1});
    expected.push_back({n - 1, 0, 1, 1});
    for (short y = 1; y < n - 1; ++y) expected.push_back({0, y, n / 2, 1});
    expected.push_back({1, n - 1, n / 2 - 1, 1});
    ASSERT_EQ(placed.opaque.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed.opaque[i].x, expected[i].x);
        EXPECT_EQ(placed.opaque[i].y, expected[i].y);
        EXPECT_EQ(placed.opaque[i].width, expected[i].width);
        EXPECT_EQ(placed.opaque[i].height, expected[i].height);
    }
}

TEST(IconSlotTest, AnIconWithOnePictureShowsItCentredWhereItFits) {
    IconImage icon = HalfIcon();
    icon.source.reset();
    const PlacedIcon big = PlaceIcon(icon, 46, 46);
    EXPECT_EQ(big.side, 16);
    EXPECT_EQ(big.x, 15);
    EXPECT_EQ(big.y, 15);
    EXPECT_EQ(PlaceIcon(icon, 12, 12).side, 0);
}

TEST(IconSlotTest, TheSlotAskedForIsAsWideAsTheTrayIsDeep) {
    const struct {
        bool vertical;
        int width, height;
        SlotHints hints;
    } cases[] = {
        {false, 16, 46, {46, 16}},    {false, 46, 46, {46, 16}}, {false, 16, 16, {16, 16}}, {false, 16, 8, {16, 16}},
        {false, 16, 5000, {256, 16}}, {true, 46, 16, {16, 46}},  {true, 30, 30, {16, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.width << " x " << c.height);
        const SlotHints got = SlotFor(c.vertical, c.width, c.height);
        EXPECT_EQ(got.width, c.hints.width);
        EXPECT_EQ(got.height, c.hints.height);
    }
}

}  // namespace
}  // namespace wendrel::plat::x11
