// The item's pictures as IconPixmap carries them, drawn for each size from
// the icon the window layer gives.
#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wendrel::plat::sni {

// One picture of the icon: width, height and ARGB32 pixels in network byte
// order, as IconPixmap carries them.
struct StatusPixmap {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> argb;
    friend bool operator==(const StatusPixmap&, const StatusPixmap&) = default;
};

// The sizes the item offers, smallest first.  Hosts take the smallest that
// covers their icon size times their scale (22 in a 22 px panel, 48 at 2x
// of 24), or scale the largest; each is drawn for its size.
inline constexpr std::int32_t kStatusPixmapSizes[] = {16, 22, 24, 32, 48, 64};

// The icon at each of those sizes it has a picture for.
std::vector<StatusPixmap> StatusPixmapsOf(const IconImage& icon);

// Whether two icons show the same pictures: the same source, or without
// sources the same one picture.
bool SameLook(const IconImage& a, const IconImage& b);

// Each look's pixmaps, drawn the first time they are asked for and kept, as
// sent: the icon changes with the level's band and the mute switch, and a
// scroll across a band and back must not draw six pictures again.  Looks
// are told apart by their source; an icon without one has its one picture,
// kept until another is asked for.
class KeptPixmaps {
public:
    const std::vector<StatusPixmap>& Of(const IconImage& icon);

private:
    // The program has four looks; any more are drawn again as needed.
    static constexpr std::size_t kLooks = 4;
    struct Look {
        std::shared_ptr<const PictureSource> source;
        std::vector<StatusPixmap> pixmaps;
    };
    std::vector<Look> looks_;
    IconImage loose_;  // the last icon without a source, and its pixmaps
    std::vector<StatusPixmap> loosePixmaps_;
    bool looseKept_ = false;
};

}  // namespace wendrel::plat::sni
