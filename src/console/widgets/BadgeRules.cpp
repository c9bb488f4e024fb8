/*
 * Turns a count into badge text, capping it; for example, 12 gives "9+".
 */
#include "console/widgets/BadgeRules.h"

namespace console {

std::optional<std::string> badgeText(int64_t count) {
    if (count < 1) return std::nullopt;
    if (count > 9) return "9+";
    return std::to_string(count);
}

}  // namespace console
