#pragma once

namespace viewer {

// The System tab's text size in pixels (the points of the original
// platform's screens); titles are two larger.
inline constexpr int kSystemInfoTabFontSize = 13;

}  // namespace viewer
