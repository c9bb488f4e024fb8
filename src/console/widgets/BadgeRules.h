#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

// The count badge's text: the count for 1 to 9, "9+" above; none (nothing
// drawn) below 1.
std::optional<std::string> badgeText(int64_t count);

// The badge's natural side: its font's point size plus 6.
inline double badgeIntrinsicSide(double fontPointSize) { return fontPointSize + 6; }

}  // namespace console
