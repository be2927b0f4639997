// Software drawing: 32-bit pixel surfaces, the canvas that draws on them,
// and bitmaps.  What a canvas draws is exactly what reaches the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/PictureSource.h"
#include "platform/Platform.h"
#include "ui/Types.h"

namespace wendrel::ui {

// One 0x00RRGGBB value per pixel, rows top-down.
struct TSurface {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;

    void SetSize(std::int32_t w, std::int32_t h);
    plat::PixelView View() const { return {pixels.data(), width, height}; }
};

constexpr std::uint32_t ColorToPixel(TColor c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
constexpr TColor PixelToColor(std::uint32_t p) {
    return RGB(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p));
}

constexpr TColor CLR_INVALID = 0xFFFFFFFF;

class TBitmap;

// Draws onto a surface through an origin and a clip rectangle: a graphic
// control's canvas is its parent's surface seen through the control's bounds.
class TCanvas {
public:
    struct TBrush {
        TColor Color = clWhite;
    } Brush;

    TCanvas() = default;
    void Attach(TSurface* surface, TPoint origin, TRect clip);
    // Told of every area a drawing call changed, in surface coordinates.
    std::function<void(const TRect&)> OnChange;

    void FillRect(const TRect& r);
    // Plain source copy of a same-sized block; OnChange hears of the part
    // whose pixels it really changed.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    // Copies to each row y of dest a whole row of the bitmap, row
    // rows[y - dest.top], its first column at dest.left: a picture made of a
    // few kinds of row is drawn from one of each.  As with CopyRect, OnChange
    // hears once of the part whose pixels it really changed.
    void CopyRows(const TRect& dest, const TBitmap& bitmap, const std::vector<std::int32_t>& rows);
    // Draws a bitmap pixel for pixel with its top-left at (x, y); with
    // transparent set, pixels of transparentColor are left unpainted.
    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap, bool transparent = false,
              TColor transparentColor = 0);
    // The colour of one pixel, or CLR_INVALID outside the clip rectangle.
    TColor Pixel(std::int32_t x, std::int32_t y) const;

private:
    TRect Visible(const TRect& local) const;  // local rectangle -> clipped surface rectangle
    void Changed(const TRect& r) const;

    TSurface* surface_ = nullptr;
    TPoint origin_;
    TRect clip_;
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(std::int32_t w, std::int32_t h) { SetSize(w, h); }
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetSize(std::int32_t w, std::int32_t h);
    std::int32_t Width() const { return surface_.width; }
    std::int32_t Height() const { return surface_.height; }
    bool Empty() const { return surface_.width == 0 || surface_.height == 0; }
    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }
    const TSurface& Surface() const { return surface_; }

    // Decodes a Windows bitmap (.bmp) file image.  Throws ImageError
    // with a message that says what is wrong when the data is not one.
    void LoadFromMemory(const std::uint8_t* data, std::size_t size);
    void CopyFrom(const TBitmap& other);

private:
    void Reattach();

    TSurface surface_;
    TCanvas canvas_;
};

// A picture for the tray or a window's icon: one bitmap, or a source that
// draws it for each size it is shown at.
class TIcon {
public:
    // Decodes a Windows bitmap; magenta pixels become transparent.  The
    // icon then has that one picture, at that one size.
    void LoadFromBitmapFile(const std::uint8_t* data, std::size_t size, const std::string& resourceName);
    // The icon drawn by `source` at each size a tray shows it at; its 16 px
    // picture stands for it where one picture serves.
    void LoadFromSource(std::shared_ptr<const plat::PictureSource> source, const std::string& resourceName);
    const plat::IconImage& Image() const { return image_; }
    // The same picture at every size: the same source, or without one the
    // same single picture.
    bool SamePicture(const TIcon& other) const;

private:
    plat::IconImage image_;
};

}  // namespace wendrel::ui
