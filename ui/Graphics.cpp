#include "ui/Graphics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "ui/ImageCodec.h"

namespace wendrel::ui {

TColor ColorToRGB(TColor c) {
    if ((c & 0xFF000000u) != 0x80000000u) return c & 0x00FFFFFFu;
    // The desktop's current scheme as today's Windows ships it.
    switch (c & 0xFF) {
    case 0x05: return RGB(255, 255, 255);  // window
    case 0x08: return RGB(0, 0, 0);        // window text
    case 0x0F: return RGB(240, 240, 240);  // button face
    default: return RGB(240, 240, 240);
    }
}

void TSurface::SetSize(std::int32_t w, std::int32_t h) {
    width = std::max(0, w);
    height = std::max(0, h);
    // A fresh buffer of the new size: one that shrinks (a form designed wide
    // and cut to its width once made) keeps no room it will never use.
    pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void TCanvas::Attach(TSurface* surface, TPoint origin, TRect clip) {
    surface_ = surface;
    origin_ = origin;
    clip_ = clip;
}

TRect TCanvas::Visible(const TRect& local) const {
    if (surface_ == nullptr) return {};
    TRect r{local.left + origin_.x, local.top + origin_.y, local.right + origin_.x, local.bottom + origin_.y};
    r.left = std::max({r.left, clip_.left, 0});
    r.top = std::max({r.top, clip_.top, 0});
    r.right = std::min({r.right, clip_.right, surface_->width});
    r.bottom = std::min({r.bottom, clip_.bottom, surface_->height});
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
}

void TCanvas::Changed(const TRect& r) const {
    if (OnChange && r.right > r.left && r.bottom > r.top) OnChange(r);
}

void TCanvas::FillRect(const TRect& local) {
    const TRect r = Visible(local);
    if (r.right <= r.left) return;
    const std::uint32_t p = ColorToPixel(ColorToRGB(Brush.Color));
    auto* first = surface_->pixels.data() + static_cast<std::size_t>(r.top) * surface_->width;
    if (r.left == 0 && r.right == surface_->width) {
        // Whole rows are one run of pixels.
        std::fill(first, first + static_cast<std::size_t>(r.bottom - r.top) * surface_->width, p);
    } else {
        for (auto* row = first; row < first + static_cast<std::size_t>(r.bottom - r.top) * surface_->width;
             row += surface_->width)
            std::fill(row + r.left, row + r.right, p);
    }
    Changed(r);
}

namespace {

// Copies a run of pixels to the run at column x of row y, writing only from
// the first pixel that differs to the last, and widens `changed` to them.
void CopyRun(const std::uint32_t* from, std::uint32_t* to, std::int32_t width, std::int32_t x, std::int32_t y,
             TRect& changed) {
    if (width <= 0 || std::memcmp(from, to, static_cast<std::size_t>(width) * sizeof *from) == 0) return;
    std::int32_t first = 0, last = width;
    while (from[first] == to[first]) ++first;
    while (from[last - 1] == to[last - 1]) --last;
    std::copy(from + first, from + last, to + first);
    changed = {std::min(changed.left, x + first), std::min(changed.top, y), std::max(changed.right, x + last), y + 1};
}

}  // namespace

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    if (source.surface_ == nullptr) return;
    const TRect r = Visible(dest);
    if (r.right <= r.left) return;
    // Destination surface x -> source local x, and the same for rows.
    const std::int32_t shiftX = sourceRect.left - dest.left - origin_.x;
    const std::int32_t shiftY = sourceRect.top - dest.top - origin_.y;
    // Only the pixels that differ are written, and only their bounds are
    // reported: a repaint that moves one segment of a bar tells the window
    // system about that segment, and one that changes nothing about nothing.
    TRect changed{r.right, r.bottom, r.left, r.top};
    // The part of the source that the block covers, clipped once: every row
    // of it spans the same columns.
    const TRect s = source.Visible({r.left + shiftX, r.top + shiftY, r.right + shiftX, r.bottom + shiftY});
    if (s.right <= s.left) return;
    const std::int32_t dx = s.left - source.origin_.x - shiftX;
    const std::int32_t width = s.right - s.left;
    for (std::int32_t sy = s.top; sy < s.bottom; ++sy) {
        const std::int32_t y = sy - source.origin_.y - shiftY;
        CopyRun(source.surface_->pixels.data() + static_cast<std::size_t>(sy) * source.surface_->width + s.left,
                surface_->pixels.data() + static_cast<std::size_t>(y) * surface_->width + dx, width, dx, y, changed);
    }
    Changed(changed);
}

void TCanvas::CopyRows(const TRect& dest, const TBitmap& bitmap, const std::vector<std::int32_t>& rows) {
    const TRect r = Visible(dest);
    if (r.right <= r.left) return;
    const TSurface& source = bitmap.Surface();
    const std::int32_t x0 = dest.left + origin_.x;  // where the bitmap's first column goes, on the surface
    const std::int32_t left = std::max(r.left, x0), right = std::min(r.right, x0 + source.width);
    if (right <= left) return;
    TRect changed{right, r.bottom, left, r.top};
    const std::uint32_t* from = source.pixels.data() + (left - x0);
    std::uint32_t* to = surface_->pixels.data() + static_cast<std::size_t>(r.top) * surface_->width + left;
    const auto first = static_cast<std::size_t>(r.top - origin_.y - dest.top);  // the entry of rows for r.top
    const std::size_t count = std::min(rows.size(), first + static_cast<std::size_t>(r.bottom - r.top));
    for (std::size_t i = first; i < count; ++i, to += surface_->width) {
        const std::int32_t row = rows[i];
        if (row >= 0 && row < source.height)
            CopyRun(from + static_cast<std::size_t>(row) * source.width, to, right - left, left,
                    r.top + static_cast<std::int32_t>(i - first), changed);
    }
    Changed(changed);
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap, bool transparent, TColor transparentColor) {
    const TRect r = Visible({x, y, x + bitmap.Width(), y + bitmap.Height()});
    const auto& src = bitmap.Surface();
    const std::uint32_t key = ColorToPixel(ColorToRGB(transparentColor));
    for (std::int32_t sy = r.top; sy < r.bottom; ++sy) {
        for (std::int32_t sx = r.left; sx < r.right; ++sx) {
            const std::int32_t bx = sx - origin_.x - x;
            const std::int32_t by = sy - origin_.y - y;
            const std::uint32_t p = src.pixels[static_cast<std::size_t>(by) * src.width + bx];
            if (transparent && p == key) continue;
            surface_->pixels[static_cast<std::size_t>(sy) * surface_->width + sx] = p;
        }
    }
    Changed(r);
}

TColor TCanvas::Pixel(std::int32_t x, std::int32_t y) const {
    const TRect r = Visible({x, y, x + 1, y + 1});
    if (r.right <= r.left) return CLR_INVALID;
    return PixelToColor(surface_->pixels[static_cast<std::size_t>(r.top) * surface_->width + r.left]);
}

void TBitmap::Reattach() { canvas_.Attach(&surface_, {0, 0}, {0, 0, surface_.width, surface_.height}); }

void TBitmap::SetSize(std::int32_t w, std::int32_t h) {
    surface_.SetSize(w, h);
    Reattach();
}

void TBitmap::CopyFrom(const TBitmap& other) {
    surface_ = other.surface_;
    Reattach();
}

void TBitmap::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
    DecodedImage img = DecodeBmp(data, size);  // throws with a clear message
    surface_.width = img.width;
    surface_.height = img.height;
    surface_.pixels = std::move(img.pixels);
    Reattach();
}

void TIcon::LoadFromBitmapFile(const std::uint8_t* data, std::size_t size, const std::string& resourceName) {
    DecodedImage img = DecodeBmp(data, size);
    image_ = {};
    image_.resourceName = resourceName;
    image_.width = img.width;
    image_.height = img.height;
    image_.argb = KeyedToArgb(img, 0xFF00FFu);
}

void TIcon::LoadFromSource(std::shared_ptr<const plat::PictureSource> source, const std::string& resourceName) {
    constexpr std::int32_t kSmallIcon = 16;
    image_ = {};
    image_.resourceName = resourceName;
    if (source) image_.argb = source->Pixels(kSmallIcon);
    if (!image_.argb.empty()) image_.width = image_.height = kSmallIcon;
    image_.source = std::move(source);
}

bool TIcon::SamePicture(const TIcon& other) const {
    if (image_.source || other.image_.source) return image_.source == other.image_.source;
    return image_.width == other.image_.width && image_.height == other.image_.height &&
           image_.argb == other.image_.argb;
}

}  // namespace wendrel::ui
