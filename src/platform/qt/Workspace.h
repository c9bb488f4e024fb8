#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::Workspace {

// The program a text names: the path of an executable file, or the name of
// a program found on the search path. Nothing when it names neither.
std::optional<std::filesystem::path> fullPathForApplication(const std::string& text);

// Starts the program on its own, without arguments and never through a
// shell; it keeps running when this process ends. False when it could not
// be started.
bool launchApplication(const std::filesystem::path& program);

}  // namespace platform::Workspace
