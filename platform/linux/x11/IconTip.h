// The tray icon's tip: like a system tray on Windows, it shows once the
// pointer has rested on the icon for kRestMs, until the pointer leaves or
// presses; below and to the right of the pointer, on the pointer's monitor
// and at that monitor's scale.
//
// What it asks of the desktop (the pointer, the monitors, a text popup)
// goes through TipDesktop, and the time is given with each call, so that
// the rules can be tried with neither X nor a clock.
#pragma once

#include "platform/Platform.h"
#include "platform/Scale.h"
#include "platform/linux/Clock.h"

#include <cstdint>
#include <string>

namespace wendrel::plat::x11 {

class TipDesktop {
public:
    virtual Point Cursor() = 0;
    virtual MonitorArea MonitorAt(Point p) = 0;
    // The size of the popup that shows `text` at scale s.
    virtual Point TextSize(const std::string& text, Scale s) = 0;
    // Shows `text` at `at`, kept inside `within`; one popup at a time.
    virtual void Open(Point at, const std::string& text, const Rect& within, Scale s) = 0;
    virtual void Close() = 0;

protected:
    ~TipDesktop() = default;
};

// Where a tip of `size` opens for the pointer at `at` on `monitor`: below
// and to the right of the pointer, as tips go.  Where that does not fit (a
// tray in the screen's corner), to the left of where hover puts the level
// window (16 pixels left of the pointer), so that the tip never covers the
// bar; and up from the monitor's bottom.  Offsets at the scale, as the
// level window's are.
Point PlaceTip(Point at, Point size, const Rect& monitor, Scale s);

class IconTip {
public:
    static constexpr std::uint64_t kRestMs = 500;

    explicit IconTip(TipDesktop& desktop) : desktop_(desktop) {}

    // The text alone: a tip showing now keeps its text until it shows again.
    void SetText(const std::string& text) { text_ = text; }
    // The pointer came onto the icon at `now`; the tip shows at the
    // deadline unless it shows already or is due already.
    void Arm(std::uint64_t now);
    // The pointer left or pressed, or the icon went: no tip, now or due.
    void Cancel();
    std::uint64_t Deadline() const { return due_; }
    // Shows the tip if its deadline has come; true when it opened.  An
    // empty text shows nothing.
    bool ShowIfDue(std::uint64_t now);

private:
    TipDesktop& desktop_;
    std::string text_;
    std::uint64_t due_ = kNoDeadline;
    bool shown_ = false;
};

}  // namespace wendrel::plat::x11
