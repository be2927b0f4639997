// A picture drawn for each size it is shown at, rather than one picture
// scaled: a tray asks for the size its slot has (16 px at 96 dpi, 24 at
// 144, 46 in a tall panel ...) and gets a picture made for that size.  The
// window layer's icon carries a source; each backend asks it for the size
// it needs.  Another look of the same icon (another state of the program) is
// another source.
#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace wendrel::plat {

class PictureSource {
public:
    // The largest side anyone may ask for; a tray's slot can be any size a
    // client claims, and a picture costs its area in pixels.
    static constexpr std::int32_t kMaxSide = 256;

    virtual ~PictureSource() = default;

    // The picture at size x size, 0xAARRGGBB row by row with straight
    // alpha; empty for a size outside 1..kMaxSide or one the source cannot
    // draw.  Each size is drawn once and kept: trays ask again at every
    // exposure and every change of DPI.  A caller that keeps the picture
    // itself (the item keeps its six, in the form it sends them) asks not
    // to keep it here as well.
    std::vector<std::uint32_t> Pixels(std::int32_t size, bool keep = true) const {
        if (size < 1 || size > kMaxSide) return {};
        for (const auto& [side, pixels] : drawn_)
            if (side == size) return pixels;
        std::vector<std::uint32_t> pixels = Draw(size);
        if (pixels.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) return {};
        if (!keep) return pixels;
        // A few sizes are ever in use at once (a tray's slot, the item's
        // list); a flood of sizes from a misbehaving tray keeps no more.
        if (drawn_.size() >= kKept) drawn_.erase(drawn_.begin());
        drawn_.emplace_back(size, pixels);
        return pixels;
    }

protected:
    // The picture drawn for size x size (size in 1..kMaxSide).
    virtual std::vector<std::uint32_t> Draw(std::int32_t size) const = 0;

private:
    static constexpr std::size_t kKept = 8;
    mutable std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> drawn_;
};

// The icon's picture at size x size: its source's drawing for that size;
// without a source, its one picture where that is the size asked for.
// Empty where there is no such picture.
inline std::vector<std::uint32_t> IconPixels(const IconImage& icon, std::int32_t size, bool keep = true) {
    if (icon.source) return icon.source->Pixels(size, keep);
    if (size < 1 || icon.width != size || icon.height != size ||
        icon.argb.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return {};
    return icon.argb;
}

}  // namespace wendrel::plat
