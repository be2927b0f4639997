#include "indicator/RLed.h"

#include "indicator/RLedMath.h"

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

void TRLed::Paint() {
    const std::int32_t w = Width();
    const std::int32_t h = Height();
    TBitmap bitmap(w, h);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = backColor_;
    c.FillRect({0, 0, w, h});
    UpdateSegmentCount();

    const std::int64_t n = segmentCount_;
    const std::int64_t b = scale_.Of(barSize_);
    const std::int32_t edge = scale_.Of(2);  // the gap before each segment, and the inset at its sides
    const std::int64_t high = ExtendedQuotientProduct(segmentCount_, 100, breakPos_);
    const std::int32_t percent = percent_;
    const std::int64_t lit = ExtendedQuotientProduct(segmentCount_, 100, percent);
    const bool vertical = orientation_ == trVertical;

    for (std::int64_t i = 1; i <= n; ++i) {
        const bool inHigh = vertical ? i < high : n - i < high;
        const bool isLit = vertical ? i > n - lit : i <= lit;
        const TColor zone = muted_ ? kMutedColor : inHigh ? colorHi_ : colorLow_;
        c.Brush.Color = isLit ? zone : Dim(zone);
        const auto a0 = static_cast<std::int32_t>((i - 1) * b + edge);
        const auto a1 = static_cast<std::int32_t>(i * b);
        c.FillRect(vertical ? TRect{edge, a0, w - edge, a1} : TRect{a0, edge, a1, h - edge});
    }
    Canvas().CopyRect({0, 0, w, h}, c, {0, 0, w, h});
}

}  // namespace wendrel
