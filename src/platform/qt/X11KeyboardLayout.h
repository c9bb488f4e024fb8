#pragma once

#include <cstddef>
#include <optional>

#include "platform/KeyboardLayoutNames.h"

namespace platform {

// The names of the local keyboard layout as the X server keeps them (what
// setxkbmap or the desktop set); nothing where the application does not run
// on X11 or the server keeps none.
std::optional<KeyboardLayoutNames> x11KeyboardLayoutNames();

// The five NUL-separated names of the server's property; missing names are
// empty.
KeyboardLayoutNames parseXkbRulesNames(const char* bytes, size_t length);

}  // namespace platform
