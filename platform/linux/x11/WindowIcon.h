// The application's icon on a window of ours that a task bar shows
// (_NET_WM_ICON): the picture at each size a task bar, a title bar and a
// window switcher ask for, drawn for that size, not one size scaled.
#pragma once

#include "platform/PictureSource.h"
#include "platform/Platform.h"
#include "platform/linux/x11/Connection.h"

#include <vector>

namespace wendrel::plat::x11 {

// The sizes a window offers: a title bar's, a task bar's, a switcher's.
inline constexpr std::int32_t kWindowIconSides[] = {16, 32, 48};

// _NET_WM_ICON's value: for each size the icon can be drawn at, its width,
// its height and its pixels, 0xAARRGGBB with straight alpha, row by row, in
// one long each (Xlib's form of a 32-bit property).  Empty for no picture.
std::vector<long> WindowIconValue(const IconImage& icon);

// Sets the value on the window; an empty one sets nothing.
void SetWindowIcon(const Connection& x, Window w, const std::vector<long>& value);

}  // namespace wendrel::plat::x11
