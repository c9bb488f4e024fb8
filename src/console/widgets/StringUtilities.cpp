/*
 * Helpers for picture-name suffixes and comparisons of optional texts.
 */
#include "console/widgets/StringUtilities.h"

#include <algorithm>

namespace console {

std::optional<std::string> imageNameSuffixForQueue(uint64_t queue) {
    switch (queue) {
        case 1: return "global_new";
        case 2: return "department_new";
        case 3: return "tech_new";
        default: return std::nullopt;
    }
}

bool areContentEqual(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    // std::optional's equality gives exactly this rule: two empties are equal, one empty is not,
    // otherwise contents are compared.
    return first == second;
}

bool isEqualToStringAmongStrings(const std::string& text, const std::optional<std::vector<std::string>>& strings) {
    // The comparison is exact and case-sensitive; an empty text matches only an empty member.
    return strings && std::find(strings->begin(), strings->end(), text) != strings->end();
}

}  // namespace console
