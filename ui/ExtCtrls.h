// The picture control and the component timer.
#pragma once

#include <memory>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

namespace wendrel::ui {

class TPicture {
public:
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }

private:
    TBitmap bitmap_;
};

// Draws its picture pixel for pixel from its top-left corner: not stretched,
// not centred.  With Transparent set, the picture's bottom-left pixel gives
// the one colour that is left unpainted.
class TImage : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    TPicture Picture;
    bool Transparent = false;
    void Paint() override;
};

// A timer with a hidden window of its own.  Enabling an enabled timer
// changes nothing: the running interval is not restarted.
class TTimer : public TComponent, public TWindowProcedure {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t value);
    TNotifyEvent OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    void WndProc(const plat::Message& msg) override;

private:
    void UpdateTimer();

    plat::Handle window_ = 0;
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
};

}  // namespace wendrel::ui
