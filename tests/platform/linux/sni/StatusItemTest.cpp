// The status-notifier item's pure parts: the icon's pictures as IconPixmap
// carries them.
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

// The item sends NewIcon only when its pixmaps change: the muted icon's
// differ from the normal one's at every size, in the same sizes.
TEST(StatusPixmaps, TheMutedIconChangesEveryPixmap) {
    IconImage muted;
    muted.source = TrayPicture(true);
    const auto normal = StatusPixmapsOf(ProgramIcon());
    const auto mutedPixmaps = StatusPixmapsOf(muted);
    ASSERT_EQ(mutedPixmaps.size(), normal.size());
    for (std::size_t i = 0; i < normal.size(); ++i) {
        EXPECT_EQ(mutedPixmaps[i].width, normal[i].width);
        EXPECT_NE(mutedPixmaps[i].argb, normal[i].argb) << normal[i].width;
    }
    EXPECT_EQ(StatusPixmapsOf(muted), mutedPixmaps);  // the same icon again: no change, no NewIcon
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
