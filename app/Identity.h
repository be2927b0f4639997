// Who we are: the texts of the skin's hint and the About box.
#pragma once

namespace wendrel {

inline constexpr const char* kProductName = "Wendrel";
inline constexpr const char* kCopyrightLine = "Copyright (C) 2026 Wendrel developers";
inline constexpr const char* kContactAddress = "wendrel@example.org";
inline constexpr const char* kWebAddress = "https://wendrel.example.org/";

}  // namespace wendrel
