/*
 * Paints a picture onto the form and turns the timer messages of a utility window into OnTimer
 * calls.
 */
#include "ui/ExtCtrls.h"

namespace wendrel::ui {

void TImage::Paint() {
    const TBitmap& bmp = Picture.Bitmap();
    if (bmp.Empty()) return;
    const TColor key = Transparent ? bmp.Canvas().Pixel(0, bmp.Height() - 1) : 0;
    Canvas().Draw(0, 0, bmp, Transparent, key);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) { window_ = Application->CreateUtilityWindow(this); }

TTimer::~TTimer() {
    // With the application gone there is no platform left to ask.
    if (Application == nullptr) return;
    Application->Platform().StopTimer(window_, 1);
    Application->DestroyUtilityWindow(window_);
}

void TTimer::UpdateTimer() {
    auto& p = Application->Platform();
    // Stopping first means a call here restarts the interval from zero, even for a new handler
    // from SetOnTimer; after a change from 1000 to 200 the next tick waits the full 200.
    p.StopTimer(window_, 1);
    // A refused timer stays off without a word: the caller sees nothing.
    if (enabled_ && interval_ != 0 && onTimer_) p.StartTimer(window_, 1, interval_, nullptr);
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t value) {
    if (value == interval_) return;
    interval_ = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::WndProc(const plat::Message& msg) {
    if (msg.message == plat::kMsgTimer && onTimer_) onTimer_(this);
}

}  // namespace wendrel::ui
