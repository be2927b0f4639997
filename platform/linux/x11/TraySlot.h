// The tray icon's slot as it changes: the size the window is drawn for,
// the size the X server says the tray gave, the size hints asked of the
// tray, and whether a drawing is due.  A size is drawn for once the events
// that have come are all handled, for the last size given: any X client may
// send a flood of sizes, and each drawing costs up to a kMaxIconSide square
// of pixels.  Only the server tells the slot truly: a size any client sends
// is drawn for (within kMaxIconSide) but never asked of the tray.  Plain
// values in, so that the rules can be tried without X.
#pragma once

#include "platform/linux/x11/IconSlot.h"

namespace wendrel::plat::x11 {

class TraySlot {
public:
    // A fresh icon window in a tray that runs across the screen, or down it:
    // the smallest slot, asked for, and nothing due yet.  How deep the tray
    // is shows only in the slot it gives.
    void Reset(bool verticalTray);

    void OnExpose(int count);
    // `sent`: the event came from a client (XSendEvent), not the server.
    void OnConfigure(int width, int height, bool sent);

    // What the changes since the last call ask for: a drawing, and, before
    // it, asking the tray for a deeper (or shallower) slot.
    struct Due {
        bool draw = false;
        bool askHints = false;
        friend bool operator==(const Due&, const Due&) = default;
    };
    Due TakeDue();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Whether a point of the window (its own coordinates) is on the icon.
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    const SlotHints& Hints() const { return hints_; }

private:
    int width_ = kSmallestIconSide, height_ = kSmallestIconSide;          // drawn for
    int slotWidth_ = kSmallestIconSide, slotHeight_ = kSmallestIconSide;  // as the server last said
    bool verticalTray_ = false;
    SlotHints hints_;  // asked of the tray
    bool drawDue_ = false;
};

}  // namespace wendrel::plat::x11
