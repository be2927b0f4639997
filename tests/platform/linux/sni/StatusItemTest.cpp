// The status-notifier item's pure parts: the embedded pictures as IconPixmap
// carries them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/sni/Pixmaps.h"
#include "res/Resources.h"

namespace wendrel::plat::sni {
namespace {

TEST(StatusPixmaps, TheEmbeddedPicturesComeAtEachSizeWithSomeTransparentAndSomeOpaquePixels) {
    const auto pixmaps = ParseStatusPixmaps(wendrel_statusicon_argb, wendrel_statusicon_argb_size);
    std::vector<std::pair<int, int>> sizes;
    for (const auto& p : pixmaps) {
        sizes.emplace_back(p.width, p.height);
        ASSERT_EQ(p.argb.size(), static_cast<std::size_t>(p.width * p.height * 4));
        std::set<int> alphas;
        for (std::size_t i = 0; i < p.argb.size(); i += 4) alphas.insert(p.argb[i]);  // network order: A first
        EXPECT_TRUE(alphas.count(0) && alphas.count(255)) << p.width;
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{16, 16}, {22, 22}, {24, 24}, {32, 32}}));
}

TEST(StatusPixmaps, ARecordThatDoesNotFitEndsTheList) {
    // One whole 1 x 1 picture, then a header that promises more than follows.
    const std::vector<std::uint8_t> data{0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 1, 2, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0xFF};
    const auto pixmaps = ParseStatusPixmaps(data.data(), data.size());
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].argb, (std::vector<std::uint8_t>{0xFF, 1, 2, 3}));
    EXPECT_TRUE(ParseStatusPixmaps(data.data(), 7).empty());
    // A picture claiming an absurd size is no picture.
    const std::vector<std::uint8_t> huge{0x7F, 0, 0, 0, 0x7F, 0, 0, 0};
    EXPECT_TRUE(ParseStatusPixmaps(huge.data(), huge.size()).empty());
}

}  // namespace
}  // namespace wendrel::plat::sni
