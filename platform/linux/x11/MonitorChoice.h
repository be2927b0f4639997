// Which monitor a point is on, from the lists the X server gives: RandR's
// monitors and Xinerama's heads.  Kept apart from X so that the choice can be
// tried on any layout.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wendrel::plat::x11 {

// The monitor under p, the nearest where none holds it.  RandR's monitors
// where they tell the layout; Xinerama's heads where it reports more of them
// or none of RandR's holds p (Xephyr with +xinerama shows one RandR monitor
// and two heads).  The screen where neither says anything usable.
Rect ChooseMonitor(Point p, const std::vector<Rect>& randr, const std::vector<Rect>& xinerama, Rect screen);

// The monitors of a RandR GetMonitors reply's data (count records of 24
// bytes, each followed by its outputs), and the heads of a Xinerama
// QueryScreens reply's data (count records of 8 bytes), in our own byte
// order, in which the server answers every client.  Records the data does
// not hold are not made up; an empty monitor is left out.
std::vector<Rect> RandrMonitorsFrom(const std::vector<std::uint8_t>& data, std::uint32_t count);
std::vector<Rect> XineramaHeadsFrom(const std::vector<std::uint8_t>& data, std::uint32_t count);

// The current desktop's entry of _NET_WORKAREA (items as Xlib gives them,
// 32-bit values in longs); none where the property is short or empty.
std::optional<Rect> DesktopWorkArea(const std::vector<long>& workarea, const std::vector<long>& currentDesktop);

// The part of the desktop's work area on the monitor; the whole monitor
// where there is none or it misses the monitor.
Rect WorkOn(Rect monitor, const std::optional<Rect>& work);

}  // namespace wendrel::plat::x11
