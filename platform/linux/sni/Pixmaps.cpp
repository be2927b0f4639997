// The icon's pictures in the byte order IconPixmap carries (see Pixmaps.h).
#include "platform/linux/sni/Pixmaps.h"

#include "platform/PictureSource.h"

#include <utility>

namespace wendrel::plat::sni {

std::vector<StatusPixmap> StatusPixmapsOf(const IconImage& icon) {
    std::vector<StatusPixmap> out;
    for (const std::int32_t size : kStatusPixmapSizes) {
        const std::vector<std::uint32_t> pixels = IconPixels(icon, size, false);  // kept below, as sent
        // A size without a picture is left out, so the result can be shorter than the list of
        // sizes, or empty.
        if (pixels.empty()) continue;
        StatusPixmap p{size, size, {}};
        p.argb.reserve(pixels.size() * 4);
        // Shifting gives the same bytes on any machine: 0x80FF2010 goes out as 80 FF 20 10, and
        // 0x00FF2010 as four zeros.
        for (const std::uint32_t px : pixels)
            // Network order, A first; a transparent pixel carries no colour.
            for (const int shift : {24, 16, 8, 0})
                p.argb.push_back(static_cast<std::uint8_t>((px >> 24) == 0 ? 0u : (px >> shift) & 0xFFu));
        out.push_back(std::move(p));
    }
    return out;
}

bool SameLook(const IconImage& a, const IconImage& b) {
    if (a.source || b.source) return a.source == b.source;
    return a.width == b.width && a.height == b.height && a.argb == b.argb;
}

// The reference holds only until the next call, which may redraw the loose pixmaps or move the
// looks.
const std::vector<StatusPixmap>& KeptPixmaps::Of(const IconImage& icon) {
    if (!icon.source) {
        if (!looseKept_ || !SameLook(icon, loose_)) {
            loose_ = icon;
            loosePixmaps_ = StatusPixmapsOf(icon);
            looseKept_ = true;
        }
        return loosePixmaps_;
    }
    for (const Look& look : looks_)
        if (look.source == icon.source) return look.pixmaps;
    // The look added first goes, however lately it was used: after A, B, C and D, a fifth drops A.
    if (looks_.size() >= kLooks) looks_.erase(looks_.begin());
    // Holding the source keeps its address from being reused by another, which would then match
    // the wrong pixmaps.
    looks_.push_back({icon.source, StatusPixmapsOf(icon)});
    return looks_.back().pixmaps;
}

}  // namespace wendrel::plat::sni
