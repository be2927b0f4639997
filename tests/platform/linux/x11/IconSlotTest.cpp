// The XEmbed icon's slot: the picture drawn for the size the tray gives,
// centred, through a clip of its opaque pixels, or, for a tray that
// composites, every pixel with its alpha and the rest of the window clear;
// with the waves of the level's band; and the slot asked of a tray deeper
// than the icon.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/PictureSource.h"
#include "platform/linux/x11/IconSlot.h"
#include "support/WavePixels.h"
#include "tray/TrayPicture.h"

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
        const PlacedIcon placed = PlaceIcon(icon, c.width, c.height, IconDrawing::Opaque);
        ASSERT_EQ(placed.side, c.side);
        EXPECT_EQ(placed.x, c.x);
        EXPECT_EQ(placed.y, c.y);
        // Drawn at the slot's size (the colour names the size), with no alpha left in it.
        ASSERT_EQ(placed.pixels.size(), static_cast<std::size_t>(c.side * c.side));
        EXPECT_EQ(placed.pixels[0], static_cast<std::uint32_t>(c.side));
        EXPECT_EQ(placed.pixels[static_cast<std::size_t>(c.side - 1)], static_cast<std::uint32_t>(c.side));
    }
    EXPECT_EQ(PlaceIcon(icon, 0, 16, IconDrawing::Opaque).side, 0);
}

TEST(IconSlotTest, TheClipHoldsThePixelsAtLeastHalfCovered) {
    const int n = 22;
    const PlacedIcon placed = PlaceIcon(HalfIcon(), n, n, IconDrawing::Opaque);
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
    const PlacedIcon big = PlaceIcon(icon, 46, 46, IconDrawing::Opaque);
    EXPECT_EQ(big.side, 16);
    EXPECT_EQ(big.x, 15);
    EXPECT_EQ(big.y, 15);
    EXPECT_EQ(PlaceIcon(icon, 12, 12, IconDrawing::Opaque).side, 0);
}

TEST(IconSlotTest, ForACompositingTrayEachPixelIsPremultipliedByItsAlpha) {
    const struct {
        std::uint32_t straight, premultiplied;
    } cases[] = {
        {0x80FF0000u, 0x80800000u},                              // half-covered red
        {0x00FFFFFFu, 0u},                                       // clear, whatever colour it carries
        {0x00000000u, 0u},          {0xFF123456u, 0xFF123456u},  // opaque: as it is
        {0x40FF8000u, 0x40402000u},                              // rounded to nearest
        {0x01FFFFFFu, 0x01010101u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.straight);
        EXPECT_EQ(Premultiplied(c.straight), c.premultiplied);
    }

    // The whole picture so, its clear half included, and no clip.
    const int n = 22;
    const PlacedIcon placed = PlaceIcon(HalfIcon(), n, n, IconDrawing::Alpha);
    ASSERT_EQ(placed.side, n);
    EXPECT_TRUE(placed.opaque.empty());
    const std::vector<std::uint32_t> straight = HalfPicture().Pixels(n);
    ASSERT_EQ(placed.pixels.size(), straight.size());
    for (std::size_t i = 0; i < straight.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed.pixels[i], Premultiplied(straight[i]));
    }
    EXPECT_EQ(placed.pixels[static_cast<std::size_t>(n / 2)], 0u) << "a clear pixel";
    EXPECT_EQ(placed.pixels[static_cast<std::size_t>(n - 1)], 0x80000000u | ((n * 0x80u + 127) / 255));
}

// How often each pixel of a real window of width x height is written: the
// bands cleared as XClearArea does (0: to the window's edge), then the
// picture.
std::vector<int> Writes(const PlacedIcon& placed, int width, int height) {
    std::vector<int> writes(static_cast<std::size_t>(width * height), 0);
    const auto paint = [&](int x0, int y0, int w, int h) {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x)
                ++writes[static_cast<std::size_t>(y * width + x)];
    };
    for (const XRectangle& band : AroundPicture(placed))
        paint(band.x, band.y, band.width ? band.width : width - band.x, band.height ? band.height : height - band.y);
    paint(placed.x, placed.y, placed.side, placed.side);
    return writes;
}

TEST(IconSlotTest, ForACompositingTrayTheWindowAroundThePictureIsClearedAndNoPixelWrittenTwice) {
    const struct {
        int claimedWidth, claimedHeight;  // the size drawn for
        int width, height;                // the window the server knows
    } cases[] = {
        {16, 16, 16, 16},     {22, 22, 22, 22}, {16, 46, 16, 46}, {64, 24, 64, 24},
        {300, 280, 300, 280}, {25, 22, 25, 22}, {16, 16, 24, 30},  // a client claimed less than the tray gave
        {46, 46, 22, 22},                                          // or more
    };
    const IconImage icon = HalfIcon();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.claimedWidth << " x " << c.claimedHeight << " in " << c.width << " x " << c.height);
        const PlacedIcon placed = PlaceIcon(icon, c.claimedWidth, c.claimedHeight, IconDrawing::Alpha);
        ASSERT_GT(placed.side, 0);
        const std::vector<int> writes = Writes(placed, c.width, c.height);
        EXPECT_EQ(std::count(writes.begin(), writes.end(), 1), static_cast<long>(writes.size()));
    }

    // No picture, or one beyond X's coordinates: the whole window is cleared.
    IconImage none = icon;
    none.source.reset();
    const PlacedIcon nothing = PlaceIcon(none, 12, 12, IconDrawing::Alpha);
    ASSERT_EQ(nothing.side, 0);
    const PlacedIcon far = PlaceIcon(icon, 65535, 65535, IconDrawing::Alpha);
    ASSERT_EQ(far.side, kMaxIconSide);
    for (const PlacedIcon* placed : {&nothing, &far}) {
        const std::vector<XRectangle> bands = AroundPicture(*placed);
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0].x, 0);
        EXPECT_EQ(bands[0].y, 0);
        EXPECT_EQ(bands[0].width, 0);
        EXPECT_EQ(bands[0].height, 0);
    }
}

// What the slot shows, with straight alpha: drawn opaque, the placed
// picture's colours where its clip lets them through and clear elsewhere;
// drawn with alpha, each pixel's colour taken back out of its alpha.
std::vector<std::uint32_t> Shown(const PlacedIcon& placed, IconDrawing drawing) {
    std::vector<std::uint32_t> argb(placed.pixels.size(), 0);
    if (drawing == IconDrawing::Opaque) {
        for (const XRectangle& r : placed.opaque)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(r.y * placed.side + x);
                argb[i] = 0xFF000000u | placed.pixels[i];
            }
        return argb;
    }
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t p = placed.pixels[i], a = p >> 24;
        if (a == 0) continue;
        const auto straight = [&](int shift) { return std::min(255u, (((p >> shift) & 0xFFu) * 255 + a / 2) / a); };
        argb[i] = a << 24 | straight(16) << 16 | straight(8) << 8 | straight(0);
    }
    return argb;
}

// Each band's picture in slots of every depth: both waves, the inner one,
// none; the muted picture none either.
TEST(IconSlotTest, EachSlotShowsTheWavesOfTheLevelsBand) {
    const struct {
        TrayLook look;
        bool inner, outer;
    } looks[] = {{TrayLook::TwoWaves, true, true},
                 {TrayLook::OneWave, true, false},
                 {TrayLook::NoWave, false, false},
                 {TrayLook::Muted, false, false}};
    for (const IconDrawing drawing : {IconDrawing::Opaque, IconDrawing::Alpha})
        for (const auto& [width, height] : {std::pair{16, 16}, {22, 22}, {24, 24}, {46, 46}, {64, 24}})
            for (const auto& l : looks) {
                SCOPED_TRACE(::testing::Message() << width << " x " << height << ", look " << static_cast<int>(l.look)
                                                  << (drawing == IconDrawing::Alpha ? ", with alpha" : ""));
                IconImage icon;
                icon.source = TrayPicture(l.look);
                const PlacedIcon placed = PlaceIcon(icon, width, height, drawing);
                ASSERT_EQ(placed.side, std::min(width, height));
                const testing::WavePixels waves = testing::CountWaves(Shown(placed, drawing), placed.side);
                EXPECT_EQ(waves.inner > 0, l.inner) << waves.inner;
                EXPECT_EQ(waves.outer > 0, l.outer) << waves.outer;
            }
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
        SCOPED_TRACE(::testing::Message()
                     << (c.vertical ? "vertical " : "horizontal ") << c.width << " x " << c.height);
        const SlotHints got = SlotFor(c.vertical, c.width, c.height);
        EXPECT_EQ(got.width, c.hints.width);
        EXPECT_EQ(got.height, c.hints.height);
    }
}

}  // namespace
}  // namespace wendrel::plat::x11
