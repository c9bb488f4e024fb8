/*
 * Checks that names and paths received from a peer stay within a local folder.
 */
#include "noxautils/files/PeerPaths.h"

#include <algorithm>
#include <system_error>

namespace noxa {

namespace fs = std::filesystem;

bool isPlainFileName(std::string_view name) {
    // The character set is built with an explicit length of 3 so the NUL character is part of it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool resolvesInside(const fs::path& folder, const fs::path& path) {
    if (folder.empty() || path.empty()) return false;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error) return false;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return false;
    // With folder /a/b: /a/b/c is inside; /a/bc fails because path elements compare whole; /a/b/
    // fails on its empty last element.
    const auto [baseEnd, pathAt] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    // weakly_canonical keeps a trailing separator as an empty last element.
    return baseEnd == base.end() && pathAt != resolved.end() && !pathAt->empty();
}

}  // namespace noxa
