// Draws the tray icon (see TrayPicture.h).
#include "tray/TrayPicture.h"

#include "res/MotifDrawing.h"
#include "res/Resources.h"
#include "res/TrayIconArt.h"
#include "ui/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace wendrel {

namespace {

// The size the pixel art was drawn for: a smooth drawing turns to mush there.
constexpr std::int32_t kPixelArtSize = trayart::kSize;
constexpr std::uint32_t kMagenta = 0xFF00FFu;  // the pixel art's transparent pixels

std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | b;
}

// A look's pixel art, from its rows: only the two-wave one is shipped as a
// bitmap, which the Windows resources carry too.
std::vector<std::uint32_t> PixelArt(const char* const (&rows)[trayart::kSize]) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kPixelArtSize * kPixelArtSize), 0);
    for (int y = 0; y < kPixelArtSize; ++y)
        for (int x = 0; x < kPixelArtSize; ++x) {
            skin::Rgb c;
            if (trayart::ColourOf(rows[y][x], c))
                argb[static_cast<std::size_t>(y * kPixelArtSize + x)] = Argb(255, c.r, c.g, c.b);
        }
    return argb;
}

int WavesOf(TrayLook look) {
    switch (look) {
    case TrayLook::NoWave: return 0;
    case TrayLook::OneWave: return 1;
    default: return 2;
    }
}

class TrayPictureSource final : public plat::PictureSource {
public:
    explicit TrayPictureSource(TrayLook look) : look_(look) {}

protected:
    std::vector<std::uint32_t> Draw(std::int32_t size) const override {
        if (size == kPixelArtSize) {
            switch (look_) {
            case TrayLook::NoWave: return PixelArt(trayart::kSilentSpeaker);
            case TrayLook::OneWave: return PixelArt(trayart::kOneWaveSpeaker);
            case TrayLook::Muted: return PixelArt(trayart::kMutedSpeaker);
            case TrayLook::TwoWaves: break;
            }
            try {
                return ui::KeyedToArgb(ui::DecodeBmp(wendrel_trayicon_bmp, wendrel_trayicon_bmp_size), kMagenta);
            } catch (const ui::ImageError&) {
                return {};  // cannot happen to the embedded picture; no picture rather than a crash
            }
        }
        // 4 x 4 samples a pixel: a quarter of the shipped icons' time, and
        // the item draws six sizes of a look the first time a host asks.
        const std::vector<motif::Rgba> drawn = motif::renderMotif(size, 4, look_ == TrayLook::Muted, WavesOf(look_));
        std::vector<std::uint32_t> argb(drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) argb[i] = Argb(drawn[i].a, drawn[i].r, drawn[i].g, drawn[i].b);
        return argb;
    }

private:
    TrayLook look_;
};

}  // namespace

std::shared_ptr<const plat::PictureSource> TrayPicture(TrayLook look) {
    static const std::shared_ptr<const plat::PictureSource> looks[] = {
        std::make_shared<const TrayPictureSource>(TrayLook::NoWave),
        std::make_shared<const TrayPictureSource>(TrayLook::OneWave),
        std::make_shared<const TrayPictureSource>(TrayLook::TwoWaves),
        std::make_shared<const TrayPictureSource>(TrayLook::Muted),
    };
    const auto index = static_cast<std::size_t>(look);
    return looks[index < std::size(looks) ? index : static_cast<std::size_t>(TrayLook::TwoWaves)];
}

}  // namespace wendrel
