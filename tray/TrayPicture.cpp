// Draws the tray icon (see TrayPicture.h).
#include "tray/TrayPicture.h"

#include "res/MotifDrawing.h"
#include "res/Resources.h"
#include "ui/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel {

namespace {

// The size the pixel art was drawn for: a smooth drawing turns to mush there.
constexpr std::int32_t kPixelArtSize = 16;
constexpr std::uint32_t kMagenta = 0xFF00FFu;  // the pixel art's transparent pixels

class TrayPictureSource final : public plat::PictureSource {
protected:
    std::vector<std::uint32_t> Draw(std::int32_t size) const override {
        if (size == kPixelArtSize) {
            try {
                return ui::KeyedToArgb(ui::DecodeBmp(wendrel_trayicon_bmp, wendrel_trayicon_bmp_size), kMagenta);
            } catch (const ui::ImageError&) {
                return {};  // cannot happen to the embedded picture; no picture rather than a crash
            }
        }
        // 4 x 4 samples a pixel: a quarter of the shipped icons' time, and
        // the item draws six sizes while the program starts.
        const std::vector<motif::Rgba> drawn = motif::renderMotif(size, 4);
        std::vector<std::uint32_t> argb(drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const motif::Rgba p = drawn[i];
            argb[i] = static_cast<std::uint32_t>(p.a) << 24 | static_cast<std::uint32_t>(p.r) << 16 |
                      static_cast<std::uint32_t>(p.g) << 8 | p.b;
        }
        return argb;
    }
};

}  // namespace

std::shared_ptr<const plat::PictureSource> TrayPicture() { return std::make_shared<const TrayPictureSource>(); }

}  // namespace wendrel
