#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace noxa {

// The whole content of a file; nullopt with `error` set when it cannot be
// read.
std::optional<std::string> readFileContent(const std::filesystem::path& path, std::error_code& error);

// Writes a new file beside the target and renames it over the target, so a
// reader sees the old content or the new, never a part.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace noxa
