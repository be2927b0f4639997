// The tray icon at the sizes trays show it at: the pixel art at 16 px, and
// at every other size the motif drawn for that size, never 16 px pixels
// enlarged; its looks, with the waves of their band or the muted cross; and
// a picture source's contract (sizes it refuses, each size drawn once).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/PictureSource.h"
#include "support/WavePixels.h"
#include "tray/TrayPicture.h"

namespace wendrel {
namespace {

using plat::PictureSource;

std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

std::size_t DistinctColours(const std::vector<std::uint32_t>& argb) {
    std::set<std::uint32_t> colours;
    for (const std::uint32_t p : argb)
        if (Alpha(p) != 0) colours.insert(p & 0xFFFFFFu);
    return colours.size();
}

TEST(TrayPictureTest, SixteenPixelsIsThePixelArt) {
    const std::vector<std::uint32_t> art = TrayPicture()->Pixels(16);
    ASSERT_EQ(art.size(), 256u);
    const auto at = [&](int x, int y) { return art[static_cast<std::size_t>(y * 16 + x)]; };
    // Drawn pixel by pixel: fully covered or not at all, in its eight colours.
    for (const std::uint32_t p : art) EXPECT_TRUE(Alpha(p) == 0 || Alpha(p) == 255) << std::hex << p;
    EXPECT_EQ(DistinctColours(art), 8u);
    EXPECT_EQ(at(0, 0), 0u);            // transparent, with no colour
    EXPECT_EQ(at(7, 1), 0xFF181838u);   // the outline's tip above the cone
    EXPECT_EQ(at(11, 2), 0xFF6070F4u);  // the outer sound wave
    EXPECT_EQ(at(1, 6), 0xFFD6D6FCu);   // the highlight on the magnet
    EXPECT_EQ(at(1, 9), 0xFF343496u);   // the magnet's underside
}

TEST(TrayPictureTest, EveryOtherSizeIsTheMotifDrawnForThatSize) {
    const auto source = TrayPicture();
    const std::size_t artColours = DistinctColours(source->Pixels(16));
    for (const std::int32_t n : {20, 22, 24, 32, 40, 46, 48, 64, 128}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint32_t> px = source->Pixels(n);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(n * n));
        const auto at = [&](double gx, double gy) {  // a point of the 16-unit grid
            return px[static_cast<std::size_t>(static_cast<int>(gy * n / 16) * n + static_cast<int>(gx * n / 16))];
        };
        // Smooth edges: an enlargement of the pixel art has no partly
        // covered pixel, and no more colours than it.
        std::size_t partial = 0;
        for (const std::uint32_t p : px) partial += Alpha(p) > 0 && Alpha(p) < 255;
        EXPECT_GT(partial, static_cast<std::size_t>(n));
        EXPECT_GT(DistinctColours(px), artColours);
        // The motif where the grid puts it: clear corners, the blue-violet
        // magnet at the left, the light cone in the middle.
        EXPECT_EQ(at(0, 0), 0u);
        EXPECT_EQ(at(15.5, 15.5), 0u);
        const std::uint32_t magnet = at(2.5, 9.0);
        EXPECT_EQ(Alpha(magnet), 255u);
        EXPECT_GT(magnet & 0xFF, (magnet >> 16) & 0xFF);
        const std::uint32_t cone = at(5.5, 7.5);
        EXPECT_EQ(Alpha(cone), 255u);
        EXPECT_GT((cone >> 8) & 0xFF, 180u);
    }
}

// Muted, the loudspeaker stays and a red cross stands where the waves
// were, at 16 px in pixel art and at every other size drawn for that size.
TEST(TrayPictureTest, TheMutedPictureSwapsTheWavesForACrossAtEverySize) {
    const auto isRed = [](std::uint32_t p) {
        return Alpha(p) >= 128 && ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80;
    };
    ASSERT_NE(TrayPicture(TrayLook::Muted), TrayPicture(TrayLook::TwoWaves));
    EXPECT_EQ(TrayPicture(TrayLook::Muted), TrayPicture(TrayLook::Muted));  // one source a look: each size drawn once
    for (const std::int32_t n : {16, 20, 22, 24, 32, 46, 48, 64, 128}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint32_t> normal = TrayPicture(TrayLook::TwoWaves)->Pixels(n);
        const std::vector<std::uint32_t> muted = TrayPicture(TrayLook::Muted)->Pixels(n);
        ASSERT_EQ(muted.size(), static_cast<std::size_t>(n * n));
        EXPECT_NE(muted, normal);
        std::size_t red = 0, redBefore = 0;
        for (std::int32_t y = 0; y < n; ++y)
            for (std::int32_t x = 0; x < n; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * n + x);
                // The magnet and the cone, left of the grid's middle, as they were.
                if (x < n / 2) {
                    EXPECT_EQ(muted[i], normal[i]) << x << "," << y;
                }
                red += isRed(muted[i]) && x >= n / 2;
                redBefore += isRed(normal[i]);
            }
        EXPECT_EQ(redBefore, 0u);
        EXPECT_GE(red, static_cast<std::size_t>(n * n / 32));
    }
    // The pixel art: the waves gone, the cross's centre and its corners.
    const std::vector<std::uint32_t> art = TrayPicture(TrayLook::Muted)->Pixels(16);
    const auto at = [&](int x, int y) { return art[static_cast<std::size_t>(y * 16 + x)]; };
    for (const std::uint32_t p : art) EXPECT_TRUE(Alpha(p) == 0 || Alpha(p) == 255) << std::hex << p;
    EXPECT_EQ(at(11, 2), 0u);
    EXPECT_EQ(at(14, 7), 0u);
    for (const auto& [x, y] : {std::pair{11, 7}, {12, 8}, {9, 5}, {14, 5}, {9, 10}, {14, 10}})
        EXPECT_EQ(at(x, y), 0xFFDC2020u) << x << "," << y;
    EXPECT_EQ(at(7, 1), 0xFF181838u);
}

// Each band's loudspeaker has its waves: two, the inner one alone, none,
// at 16 px in pixel art and at every other size drawn for that size; the
// loudspeaker itself, left of the waves, is the same in every look.
TEST(TrayPictureTest, EachBandsPictureHasItsWavesAtEverySize) {
    const struct {
        TrayLook look;
        bool inner, outer;
    } looks[] = {{TrayLook::TwoWaves, true, true}, {TrayLook::OneWave, true, false}, {TrayLook::NoWave, false, false}};
    for (const std::int32_t n : {16, 20, 22, 24, 32, 46, 48, 64, 128}) {
        const std::vector<std::uint32_t> two = TrayPicture(TrayLook::TwoWaves)->Pixels(n);
        for (const auto& l : looks) {
            SCOPED_TRACE(::testing::Message() << n << " px, look " << static_cast<int>(l.look));
            const std::vector<std::uint32_t> px = TrayPicture(l.look)->Pixels(n);
            ASSERT_EQ(px.size(), static_cast<std::size_t>(n * n));
            const testing::WavePixels waves = testing::CountWaves(px, n);
            // A wave a few pixels long at 16 px, and longer as the picture
            // grows; a wave left out leaves not one of its pixels.
            EXPECT_GE(waves.inner, l.inner ? n / 4 : 0);
            EXPECT_LE(waves.inner, l.inner ? n * n : 0);
            EXPECT_GE(waves.outer, l.outer ? n / 2 : 0);
            EXPECT_LE(waves.outer, l.outer ? n * n : 0);
            for (std::int32_t y = 0; y < n; ++y)
                for (std::int32_t x = 0; x < n / 2; ++x)
                    ASSERT_EQ(px[static_cast<std::size_t>(y * n + x)], two[static_cast<std::size_t>(y * n + x)])
                        << x << "," << y;
        }
    }
    // The pixel art, pixel by pixel where the waves are: the inner wave's
    // columns 9 and 10, the outer one's 11 to 14.
    const auto at = [](TrayLook look, int x, int y) {
        return TrayPicture(look)->Pixels(16)[static_cast<std::size_t>(y * 16 + x)];
    };
    constexpr std::uint32_t kWave = 0xFF6070F4u;
    for (const auto& [x, y] : {std::pair{9, 5}, {10, 6}, {10, 9}, {9, 10}}) {
        EXPECT_EQ(at(TrayLook::TwoWaves, x, y), kWave) << x << "," << y;
        EXPECT_EQ(at(TrayLook::OneWave, x, y), kWave) << x << "," << y;
        EXPECT_EQ(at(TrayLook::NoWave, x, y), 0u) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{11, 2}, {13, 4}, {14, 6}, {14, 9}, {13, 11}, {11, 13}}) {
        EXPECT_EQ(at(TrayLook::TwoWaves, x, y), kWave) << x << "," << y;
        EXPECT_EQ(at(TrayLook::OneWave, x, y), 0u) << x << "," << y;
        EXPECT_EQ(at(TrayLook::NoWave, x, y), 0u) << x << "," << y;
    }
}

// Draws a grey of its size's value, counting the drawings.
class CountingSource final : public PictureSource {
public:
    mutable int drawings = 0;
    bool wrongSize = false;

protected:
    std::vector<std::uint32_t> Draw(std::int32_t size) const override {
        ++drawings;
        return std::vector<std::uint32_t>(static_cast<std::size_t>(size * size) - (wrongSize ? 1 : 0),
                                          0xFF000000u | static_cast<std::uint32_t>(size));
    }
};

TEST(PictureSourceTest, EachSizeIsDrawnOnceAndOnlySizesItCanShowAreDrawn) {
    CountingSource source;
    EXPECT_EQ(source.Pixels(24).size(), 576u);
    EXPECT_EQ(source.Pixels(24).size(), 576u);
    EXPECT_EQ(source.drawings, 1);
    for (const std::int32_t refused : {0, -16, PictureSource::kMaxSide + 1})
        EXPECT_TRUE(source.Pixels(refused).empty());
    EXPECT_EQ(source.drawings, 1);
    EXPECT_EQ(source.Pixels(PictureSource::kMaxSide).size(), 65536u);

    // A flood of sizes keeps only a few drawings, and an evicted size comes back right.
    for (std::int32_t n = 1; n <= 40; ++n)
        ASSERT_EQ(source.Pixels(n).front(), 0xFF000000u | static_cast<std::uint32_t>(n));
    EXPECT_EQ(source.Pixels(3).size(), 9u);

    // A drawing that does not fill its size is no picture.
    CountingSource broken;
    broken.wrongSize = true;
    EXPECT_TRUE(broken.Pixels(16).empty());
}

TEST(PictureSourceTest, AnIconWithoutASourceHasItsOnePictureAtItsOwnSizeOnly) {
    plat::IconImage icon;
    icon.width = icon.height = 16;
    icon.argb.assign(256, 0xFF112233u);
    EXPECT_EQ(plat::IconPixels(icon, 16), icon.argb);
    EXPECT_TRUE(plat::IconPixels(icon, 24).empty());
    icon.argb.pop_back();
    EXPECT_TRUE(plat::IconPixels(icon, 16).empty());
}

}  // namespace
}  // namespace wendrel
