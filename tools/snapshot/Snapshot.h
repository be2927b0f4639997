// Renders the level window after start-up on the simulated platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wendrel::snapshot {

struct Options {
    std::uint32_t volume = 0;
    std::optional<std::string> skin;
    std::string output;
};

// Parses the command line; on error returns nullopt and sets *error.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string* error);

// 26 x 163 RGBA, row-major: alpha 0 outside the window's shape, 180 inside.
struct Rgba {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};
// Throws std::runtime_error when the skin cannot be read.
Rgba Render(const Options& options);

// Writes the PNG through a temporary file, so a failure leaves no partial
// file behind.  Throws std::runtime_error on failure.
void WritePng(const Rgba& image, const std::string& path);

}  // namespace wendrel::snapshot
