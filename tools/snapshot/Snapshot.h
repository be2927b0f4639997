// Renders the level window, or the tray icon, after start-up on the
// simulated platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Scale.h"

namespace wendrel::snapshot {

struct Options {
    std::uint32_t volume = 0;
    std::optional<std::string> skin;
    std::string output;
    plat::Scale scale;   // the monitor's scale the window is drawn for
    bool muted = false;  // the device's mute switch is on
    // Not 0: the tray icon as the program shows it, drawn at icon x icon
    // pixels (1 to kMaxIconSide), instead of the level window.
    std::int32_t icon = 0;
};

constexpr std::int32_t kMaxIconSide = 256;  // the largest a tray's slot is drawn at

// The largest skin taken, a side, and the largest file: such a skin as a
// 32-bit bitmap, with room to spare for its headers and a palette.  Larger
// files are not read to the end, so a device or a runaway file cannot
// exhaust memory.
constexpr std::int32_t kMaxSkinSide = 1024;  // the window shows 26 x 163 of it; this leaves room for any sensible skin
constexpr std::size_t kMaxSkinFileBytes = std::size_t{kMaxSkinSide} * kMaxSkinSide * 4 + 64 * 1024;

// The usage text, the skin's bounds included.
std::string Usage();

// Parses the command line; on error returns nullopt and sets *error.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string* error);

// The window's size at 1x times the scale, RGBA, row-major: alpha 0 outside
// the window's shape, 180 inside.  The icon: its size, with its own alpha.
struct Rgba {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};
// Throws std::runtime_error when the skin cannot be read, has no pixels or
// is larger than the bounds above.
Rgba Render(const Options& options);

// Writes the PNG through a temporary file, so a failure leaves no partial
// file behind.  Throws std::runtime_error on failure.
void WritePng(const Rgba& image, const std::string& path);

}  // namespace wendrel::snapshot
