#pragma once

#include <filesystem>
#include <string_view>

namespace noxa {

// A name from the other computer that is to become one entry of a local
// folder: not empty, not "." or "..", and without "/", "\" or NUL, so it can
// neither climb out of the folder nor name a subfolder of it.
bool isPlainFileName(std::string_view name);

// Whether `path`, which need not exist yet, resolves (symbolic links
// included) to a place strictly below `folder`. False when either cannot be
// resolved.
bool resolvesInside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace noxa
