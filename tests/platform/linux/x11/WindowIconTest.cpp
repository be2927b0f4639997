// The application's icon as _NET_WM_ICON: each size a task bar asks for,
// drawn for that size, as width, height and straight-alpha ARGB pixels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/PictureSource.h"
#include "platform/linux/x11/WindowIcon.h"

namespace wendrel::plat::x11 {
namespace {

// Every pixel names the size it was drawn for, half transparent.
class SizedPicture final : public PictureSource {
protected:
    std::vector<std::uint32_t> Draw(std::int32_t n) const override {
        return std::vector<std::uint32_t>(static_cast<std::size_t>(n * n), 0x80000000u | static_cast<std::uint32_t>(n));
    }
};

TEST(WindowIconTest, OffersEachSizeDrawnForItselfWithStraightAlpha) {
    IconImage icon;
    icon.source = std::make_shared<SizedPicture>();
    const std::vector<long> value = WindowIconValue(icon);

    ASSERT_EQ(value.size(), 3u * 2 + 16 * 16 + 32 * 32 + 48 * 48);
    std::size_t at = 0;
    for (const long side : {16L, 32L, 48L}) {
        EXPECT_EQ(value[at], side);
        EXPECT_EQ(value[at + 1], side);
        const auto n = static_cast<std::size_t>(side * side);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(value[at + 2 + i], 0x80000000L | side) << side;
        at += 2 + n;
    }
}

TEST(WindowIconTest, APictureOfOneSizeOffersThatSizeAloneAndNoPictureNothing) {
    IconImage one;
    one.width = one.height = 16;
    one.argb.assign(16 * 16, 0xFF102030u);
    const std::vector<long> value = WindowIconValue(one);
    ASSERT_EQ(value.size(), 2u + 16 * 16);
    EXPECT_EQ(value[0], 16);
    EXPECT_EQ(value[2], 0xFF102030L);

    EXPECT_TRUE(WindowIconValue(IconImage{}).empty());
}

}  // namespace
}  // namespace wendrel::plat::x11
