// The status-notifier item's pure parts: the icon's pictures as IconPixmap
// carries them, and each look's kept once drawn.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PictureSource.h"
#include "platform/linux/sni/Pixmaps.h"
#include "tray/TrayPicture.h"

namespace wendrel::plat::sni {
namespace {

IconImage ProgramIcon() {
    IconImage icon;
    icon.source = TrayPicture();
    return icon;
}

TEST(StatusPixmaps, TheProgramsIconComesAtSixSizesSmallestFirstEachDrawnForItsSize) {
    const auto pixmaps = StatusPixmapsOf(ProgramIcon());
    std::vector<std::pair<int, int>> sizes;
    for (const auto& p : pixmaps) {
        sizes.emplace_back(p.width, p.height);
        ASSERT_EQ(p.argb.size(), static_cast<std::size_t>(p.width * p.height * 4));
        std::set<int> alphas;
        for (std::size_t i = 0; i < p.argb.size(); i += 4) alphas.insert(p.argb[i]);  // network order: A first
        EXPECT_TRUE(alphas.count(0) && alphas.count(255)) << p.width;
        // The pixel art is fully covered or not at all; the sizes drawn
        // smoothly have partly covered edges.
        EXPECT_EQ(alphas.size() > 2, p.width != 16) << p.width;
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
}

// The item sends NewIcon when the look changes: each of the program's
// looks (the bands' and the muted one) differs from every other at every
// size, in the same sizes.
TEST(StatusPixmaps, EachLookChangesEveryPixmap) {
    std::vector<std::vector<StatusPixmap>> looks;
    for (const TrayLook look : {TrayLook::NoWave, TrayLook::OneWave, TrayLook::TwoWaves, TrayLook::Muted}) {
        IconImage icon;
        icon.source = TrayPicture(look);
        looks.push_back(StatusPixmapsOf(icon));
        EXPECT_EQ(StatusPixmapsOf(icon), looks.back());  // the same look again: the same pictures
    }
    for (std::size_t a = 0; a < looks.size(); ++a)
        for (std::size_t b = a + 1; b < looks.size(); ++b) {
            ASSERT_EQ(looks[a].size(), looks[b].size());
            for (std::size_t i = 0; i < looks[a].size(); ++i) {
                EXPECT_EQ(looks[a][i].width, looks[b][i].width);
                EXPECT_NE(looks[a][i].argb, looks[b][i].argb) << a << " and " << b << " at " << looks[a][i].width;
            }
        }
}

// One colour for every size, with alpha varying along the first row.
class Swatch final : public PictureSource {
protected:
    std::vector<std::uint32_t> Draw(std::int32_t n) const override {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(n * n), 0x80102030u);
        px[0] = 0x00FFFFFFu;  // clear, whatever colour it claims
        px[1] = 0xFFA1B2C3u;
        return px;
    }
};

TEST(StatusPixmaps, PixelsAreARGBInNetworkOrderAndAClearPixelCarriesNoColour) {
    IconImage icon;
    icon.source = std::make_shared<Swatch>();
    const auto pixmaps = StatusPixmapsOf(icon);
    ASSERT_EQ(pixmaps.size(), std::size(kStatusPixmapSizes));
    const std::vector<std::uint8_t> start(pixmaps[0].argb.begin(), pixmaps[0].argb.begin() + 12);
    EXPECT_EQ(start, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xFF, 0xA1, 0xB2, 0xC3, 0x80, 0x10, 0x20, 0x30}));
}

// Counts its drawings, each size in a shade of its own.
class CountedPicture final : public PictureSource {
public:
    mutable int drawings = 0;

protected:
    std::vector<std::uint32_t> Draw(std::int32_t n) const override {
        ++drawings;
        return std::vector<std::uint32_t>(static_cast<std::size_t>(n * n), 0xFF000000u | static_cast<std::uint32_t>(n));
    }
};

// A scroll down across a band and back up shows two looks by turns: each
// look's six pixmaps are drawn the first time only, and stay its own.
TEST(StatusPixmaps, EachLooksPixmapsAreDrawnOnceAndKept) {
    const auto high = std::make_shared<CountedPicture>(), low = std::make_shared<CountedPicture>();
    IconImage highIcon, lowIcon;
    highIcon.source = high;
    lowIcon.source = low;
    KeptPixmaps kept;
    const std::vector<StatusPixmap> first = kept.Of(highIcon);
    EXPECT_EQ(first, StatusPixmapsOf(highIcon));
    high->drawings = 0;
    kept.Of(lowIcon);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kept.Of(highIcon), first);
        EXPECT_EQ(kept.Of(lowIcon).size(), std::size(kStatusPixmapSizes));
    }
    EXPECT_EQ(high->drawings, 0);
    EXPECT_EQ(low->drawings, 6);

    // Four looks are kept, the program's four; a fifth pushes out the one
    // shown longest ago.
    std::shared_ptr<CountedPicture> pictures[5];
    IconImage icons[5];
    for (int i = 0; i < 5; ++i) icons[i].source = pictures[i] = std::make_shared<CountedPicture>();
    KeptPixmaps four;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4; ++i) four.Of(icons[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pictures[i]->drawings, 6) << i;
    four.Of(icons[4]);
    four.Of(icons[0]);
    four.Of(icons[3]);
    EXPECT_EQ(pictures[0]->drawings, 12);
    EXPECT_EQ(pictures[3]->drawings, 6);

    // One picture without a source: kept while it is the same picture.
    IconImage plain;
    plain.width = plain.height = 16;
    plain.argb.assign(256, 0xFF000000u);
    EXPECT_EQ(kept.Of(plain).size(), 1u);
    plain.argb[0] = 0;
    EXPECT_EQ(kept.Of(plain).front().argb[0], 0u);
    EXPECT_TRUE(SameLook(plain, plain));
    EXPECT_FALSE(SameLook(plain, highIcon));
}

TEST(StatusPixmaps, AnIconWithOnePictureOffersJustThatOne) {
    IconImage icon;
    icon.width = icon.height = 22;
    icon.argb.assign(22 * 22, 0xFF000000u);
    const auto pixmaps = StatusPixmapsOf(icon);
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].width, 22);
    icon.width = 23;  // pixels that do not fit their size: no picture at all
    EXPECT_TRUE(StatusPixmapsOf(icon).empty());
}

}  // namespace
}  // namespace wendrel::plat::sni
