// A popup's 1x picture put on its window at a scale (see ScaledSurface.h).
#include "platform/linux/x11/ScaledSurface.h"

#include "platform/linux/x11/ScaledPicture.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace wendrel::plat::x11 {

namespace {

struct ImageFree {
    void operator()(XImage* img) const {
        if (img) XDestroyImage(img);
    }
};
using OwnedImage = std::unique_ptr<XImage, ImageFree>;

}  // namespace

ScaledSurface::ScaledSurface(Connection& x, int width, int height, Scale s)
    : x_(x),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      scale_(s),
      pixmap_(x.display(), XCreatePixmap(x.display(), x.root(), static_cast<unsigned>(width_),
                                         static_cast<unsigned>(height_), static_cast<unsigned>(x.depth()))),
      gc_(x.display(), pixmap_.get()) {}

void ScaledSurface::PutOn(Window w, std::optional<std::uint32_t> frame) {
    Display* d = x_.display();
    if (scale_.IsOne()) {
        XCopyArea(d, pixmap_.get(), w, gc_.get(), 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                  0, 0);
        return;
    }
    const OwnedImage from(XGetImage(d, pixmap_.get(), 0, 0, static_cast<unsigned>(width_),
                                    static_cast<unsigned>(height_), AllPlanes, ZPixmap));
    if (!from) return;
    Picture picture{width_, height_, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(from.get(), x, y)));
    Picture scaled = Multiply(picture, scale_);
    if (frame) PaintFrame(scaled, scale_, static_cast<std::uint32_t>(x_.Pixel(*frame)));

    XImagePtr to(XCreateImage(d, x_.visual(), static_cast<unsigned>(x_.depth()), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(scaled.width), static_cast<unsigned>(scaled.height), 32, 0));
    if (!to) return;
    std::vector<char> data(static_cast<std::size_t>(to->bytes_per_line) * static_cast<std::size_t>(scaled.height));
    to->data = data.data();
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x) XPutPixel(to.get(), x, y, scaled.At(x, y));
    XPutImage(d, w, gc_.get(), to.get(), 0, 0, 0, 0, static_cast<unsigned>(scaled.width),
              static_cast<unsigned>(scaled.height));
}

}  // namespace wendrel::plat::x11
