// The tray icon's slot as it changes (see TraySlot.h).
#include "platform/linux/x11/TraySlot.h"

namespace wendrel::plat::x11 {

void TraySlot::Reset(bool verticalTray) {
    *this = TraySlot{};
    verticalTray_ = verticalTray;
}

void TraySlot::OnExpose(int count) {
    if (count == 0) drawDue_ = true;
}

void TraySlot::OnConfigure(int width, int height, bool sent) {
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        drawDue_ = true;
    }
    if (!sent) {
        slotWidth_ = width;
        slotHeight_ = height;
    }
}

TraySlot::Due TraySlot::TakeDue() {
    if (!drawDue_) return {};
    drawDue_ = false;
    // A tray deeper than our slot: ask for a square as deep as it is, and
    // draw what we have meanwhile.
    const SlotHints wanted = SlotFor(verticalTray_, slotWidth_, slotHeight_);
    const bool ask = wanted != hints_;
    hints_ = wanted;
    return Due{true, ask};
}

}  // namespace wendrel::plat::x11
