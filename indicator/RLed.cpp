#include "indicator/RLed.h"

#include "indicator/RLedMath.h"

#include <algorithm>
#include <vector>

namespace wendrel {

using namespace ui;

TRLed::TRLed(TComponent* owner)
    : TGraphicControl(owner),
      colorLow_(clLime),
      colorHi_(clRed),
      orientation_(trVertical),
      maxValue_(100),
      backColor_(clBlack),
      barSize_(5),
      position_(0),
      breakPos_(35) {
    SetBounds(Left(), Top(), 25, 152);
    UpdateSegmentCount();
    UpdatePercent();
}

TRLed::~TRLed() = default;

void TRLed::UpdateSegmentCount() {
    const std::int32_t axis = orientation_ == trVertical ? Height() : Width();
    // A bar size of 0 would divide by zero: such a bar has no segments.
    segmentCount_ = barSize_ == 0 ? 0 : (axis - scale_.Of(2)) / scale_.Of(barSize_);
}

void TRLed::SetScale(plat::Scale v) {
    if (v == scale_) return;
    scale_ = v;
    UpdateSegmentCount();
    Paint();
}

void TRLed::SetColorLow(TColor v) {
    colorLow_ = v;
    Paint();
}

void TRLed::SetColorHi(TColor v) {
    colorHi_ = v;
    Paint();
}

void TRLed::SetBackColor(TColor v) {
    backColor_ = v;
    Paint();
}

void TRLed::SetMaxValue(std::int32_t v) {
    maxValue_ = v;
    UpdatePercent();
    Paint();
}

void TRLed::SetPosition(std::int32_t v) {
    if (v > maxValue_) return;
    position_ = v;
    UpdatePercent();
    Paint();
}

void TRLed::SetBreakPos(std::uint8_t v) {
    if (v > 100) return;
    breakPos_ = v;
    Paint();
}

void TRLed::SetMuted(bool v) {
    if (v == muted_) return;
    muted_ = v;
    Paint();
}

void TRLed::SetBarSize(std::uint16_t v) {
    const std::int32_t axis = orientation_ == trVertical ? Height() : Width();
    if (static_cast<std::int32_t>(v) >= axis - 4) return;
    barSize_ = v;
    UpdateSegmentCount();
    Paint();
}

void TRLed::SetOrientation(TTrackBarOrientation v) {
    if (v == orientation_) return;
    orientation_ = v;
    if (!HasState(csLoading) && !HasState(csUpdating)) SetBounds(Left(), Top(), Height(), Width());
    Paint();
}

void TRLed::UpdatePercent() {
    // MaxValue 0 gives a percentage of 0: the bar shows nothing lit.
    percent_ = static_cast<std::int32_t>(ExtendedQuotientProduct(position_, maxValue_, 100) & 0xFF);
}

// The whole bar is drawn at every paint, from a picture of the few kinds of
// row it is made of.  Across a vertical bar, a row is background, or a
// segment's colour between the background's margins: one row of each colour
// is drawn aside, and each row of the bar copied from the one it is.  Along
// a horizontal bar, the rows inside the margins all show the segments: that
// row is drawn aside once, and a background row.  The copy writes only the
// pixels that differ and reports their bounds: a step that moves one segment
// tells the window system of that segment's rows alone, and one that moves
// none tells nothing.
void TRLed::Paint() {
    const bool vertical = orientation_ == trVertical;
    const std::int32_t w = Width();
    const std::int32_t h = Height();
    UpdateSegmentCount();

    const std::int64_t n = segmentCount_;
    const std::int64_t b = scale_.Of(barSize_);
    const std::int32_t edge = scale_.Of(2);  // the gap before each segment, and the inset at its sides
    const std::int64_t high = ExtendedQuotientProduct(segmentCount_, 100, breakPos_);
    const std::int32_t percent = percent_;
    const std::int64_t lit = ExtendedQuotientProduct(segmentCount_, 100, percent);

    // Vertical: row 0 the background, then the low zone lit and dimmed, the
    // high zone lit and dimmed.  Horizontal: the background and the row of
    // segments.
    TBitmap kinds(w, vertical ? 5 : 2);
    TCanvas& k = kinds.Canvas();
    k.Brush.Color = backColor_;
    k.FillRect({0, 0, w, kinds.Height()});
    std::vector<std::int32_t> rows(static_cast<std::size_t>(std::max(h, 0)), 0);
    const TColor low = muted_ ? kMutedColor : colorLow_, hi = muted_ ? kMutedColor : colorHi_;
    if (vertical) {
        const TColor colours[] = {low, Dim(low), hi, Dim(hi)};
        for (std::int32_t row = 1; row <= 4; ++row) {
            k.Brush.Color = colours[row - 1];
            k.FillRect({edge, row, w - edge, row + 1});
        }
    } else {
        for (std::int32_t y = edge; y < h - edge; ++y) rows[static_cast<std::size_t>(y)] = 1;
    }
    for (std::int64_t i = 1; i <= n; ++i) {
        const bool inHigh = vertical ? i < high : n - i < high;
        const bool isLit = vertical ? i > n - lit : i <= lit;
        const auto a0 = static_cast<std::int32_t>((i - 1) * b + edge);
        const auto a1 = static_cast<std::int32_t>(i * b);
        if (vertical) {
            const std::int32_t kind = 1 + (inHigh ? 2 : 0) + (isLit ? 0 : 1);
            for (std::int32_t y = std::max(a0, 0); y < std::min(a1, h); ++y) rows[static_cast<std::size_t>(y)] = kind;
        } else {
            const TColor zone = inHigh ? hi : low;
            k.Brush.Color = isLit ? zone : Dim(zone);
            k.FillRect({a0, 1, a1, 2});
        }
    }
    Canvas().CopyRows({0, 0, w, h}, kinds, rows);
}

}  // namespace wendrel
