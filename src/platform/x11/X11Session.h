#pragma once

#include <cstdlib>
#include <string_view>

namespace platform::x11 {

// Whether the desktop is a Wayland session. An X11 display may still open
// there (XWayland), but it neither shows the other programs' windows to a
// grab nor lets posted input reach them, so capture and injection count as
// unavailable.
inline bool isWaylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') return true;
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type != nullptr && std::string_view(type) == "wayland";
}

}  // namespace platform::x11
