#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/Clock.h"

namespace platform {
class UserDefaults;
}

namespace console {

// The tidying the classic login window does when it loads: old log files,
// settings that earlier versions kept, and files an update left beside the
// program. Every failure is only logged; the window works whatever
// happened to old files.
namespace LoginHousekeeping {

// Entries of the log folder this many whole days old or more are deleted.
inline constexpr int kMaxLogAgeDays = 16;

// Settings of earlier versions, removed at every start (passwords and
// session keys among them).
inline constexpr std::array<std::string_view, 8> kObsoleteDefaults{"username", "md5passwd", "md5Passwd", "md5Password",
                                                                   "passwd",   "Passwd",    "password",  "loginkey"};

// The user defaults naming an update's leftovers.
inline constexpr const char* kDeleteZipFileKey = "deleteZipFile";
inline constexpr const char* kDeleteTempFileKey = "deleteTempFile";
// The only names an update leaves beside the program.
inline constexpr std::array<std::string_view, 3> kUpdateLeftovers{"MivoConsole.zip", "MivoMacConsole - Temp.app",
                                                                  "farlink-console - Temp.app"};

// The console's log folder: the Logs folder with "Farlink/Console".
std::filesystem::path logFolder();

// When an entry came into being: its birth time where the file system
// keeps one, else its last modification. Links are not followed.
std::optional<platform::WallTime> creationTime(const std::filesystem::path& entry);

// Deletes every entry of `folder` created `kMaxLogAgeDays` days before
// `now` or earlier (whole days, cut). A link is removed, never followed.
void cleanLogFolder(const std::filesystem::path& folder, platform::WallTime now);

// Removes `kObsoleteDefaults` and writes the defaults out.
void removeObsoleteDefaults(platform::UserDefaults& defaults);

// Deletes what an update left in `programFolder`. With either default
// holding the empty text, the known leftover names of the folder go; else
// the items the two defaults name go, but only when each is one of those
// names directly inside the folder; then both defaults become the empty
// text. Links are never deleted or followed.
void removeUpdateLeftovers(platform::UserDefaults& defaults, const std::filesystem::path& programFolder);

}  // namespace LoginHousekeeping

}  // namespace console
