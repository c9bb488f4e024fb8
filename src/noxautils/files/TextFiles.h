#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace noxa {

// A UTF-8 file's text, logged either way; nullopt when it cannot be read or
// is not UTF-8.
std::optional<std::string> verboseStringWithContentOfFile(const std::filesystem::path& path);
// Writes the text atomically, logged either way.
bool verboseWriteToFile(std::string_view text, const std::filesystem::path& path);

}  // namespace noxa
