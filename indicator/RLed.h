// The LED bar: a window-less control that shows Position out of MaxValue as
// a bar of segments lit from one end, with a high zone of BreakPos percent
// at the far end.  Unlit segments show a dimmed shade of their zone colour.
// Muted, both zones are grey: lit segments in MutedColor, unlit ones in its
// dimmed shade, so the level still reads and cannot be taken for 0 %.
#pragma once

#include <cstdint>

#include "platform/Scale.h"
#include "ui/Controls.h"

namespace wendrel {

enum class TTrackBarOrientation : std::uint8_t { trHorizontal = 0, trVertical = 1 };
using enum TTrackBarOrientation;

class TRLed : public ui::TGraphicControl {
public:
    explicit TRLed(ui::TComponent* owner);
    ~TRLed() override;

    // Every write that is taken repaints at once, inside the write; one that
    // is refused changes and draws nothing.
    ui::TColor ColorLow() const { return colorLow_; }
    void SetColorLow(ui::TColor v);
    ui::TColor ColorHi() const { return colorHi_; }
    void SetColorHi(ui::TColor v);
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation v);
    std::int32_t MaxValue() const { return maxValue_; }
    void SetMaxValue(std::int32_t v);  // Position is left as it is, even above the new maximum
    ui::TColor BackColor() const { return backColor_; }
    void SetBackColor(ui::TColor v);
    std::uint16_t BarSize() const { return barSize_; }
    void SetBarSize(std::uint16_t v);  // refused unless below the axis length - 4
    std::int32_t Position() const { return position_; }
    void SetPosition(std::int32_t v);  // refused above MaxValue
    std::uint8_t BreakPos() const { return breakPos_; }
    void SetBreakPos(std::uint8_t v);  // refused above 100
    bool Muted() const { return muted_; }
    void SetMuted(bool v);  // repaints only when it changes
    static constexpr ui::TColor kMutedColor = 0xA0A0A0;

    std::int32_t SegmentCount() const { return segmentCount_; }
    // Position out of MaxValue in whole percent, as the bar lights it.
    std::int32_t Percent() const { return percent_; }

    // The scale the bar is drawn at; its bounds are set by its owner.  Its
    // pitch is BarSize x s and its gaps and edges round(2s), so a bar whose
    // bounds are scaled keeps the segment count, and the lit count, it has
    // at 1x.
    plat::Scale Scale() const { return scale_; }
    void SetScale(plat::Scale v);

    void Paint() override;

    // The dimmed shade: each of the three low bytes halved, top byte zero.
    static constexpr ui::TColor Dim(ui::TColor c) {
        return ((c & 0xFFu) >> 1) | ((((c >> 8) & 0xFFu) >> 1) << 8) | ((((c >> 16) & 0xFFu) >> 1) << 16);
    }

private:
    void UpdateSegmentCount();
    void UpdatePercent();

    ui::TColor colorLow_;
    ui::TColor colorHi_;
    TTrackBarOrientation orientation_;
    std::int32_t maxValue_;
    ui::TColor backColor_;
    std::uint16_t barSize_;
    std::int32_t position_;
    std::int32_t percent_ = 0;  // kept with Position and MaxValue: the tip reads it at every step
    std::uint8_t breakPos_;
    bool muted_ = false;
    std::int32_t segmentCount_ = 0;
    plat::Scale scale_;
};

}  // namespace wendrel
