#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console {

// The picture-name suffix of a new request by its queue kind: "global_new"
// (1), "department_new" (2), "tech_new" (3); none for any other kind.
std::optional<std::string> imageNameSuffixForQueue(uint64_t queue);

// True when both texts are absent, or both present and equal.
bool areContentEqual(const std::optional<std::string>& first, const std::optional<std::string>& second);

// True when `text` equals a member of `strings`; an absent or empty list
// gives false.
bool isEqualToStringAmongStrings(const std::string& text, const std::optional<std::vector<std::string>>& strings);

}  // namespace console
