// The level window's make-up: skin, LED bar, shape and hint.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendrel {

class TWendrelForm;

// The skin's four-line hint: name, copyright, contact and web address.
extern const char* const kSkinHint;

// Builds the window shape from the skin and hands it to the window.
void ApplySkinShape(TWendrelForm& form);

}  // namespace wendrel
