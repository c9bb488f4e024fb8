#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Where the folders of the original desktop platform live on Linux. Both
// programs use this one mapping, because files under these folders (the
// launch key file, processes.db, logs, recordings, settings) are contracts
// between them. Sub-paths below each folder are kept as the products name
// them ("Farlink/Data/processes.db" stays exactly that below `library()`).
//
//   ~/Library        $XDG_DATA_HOME        (default ~/.local/share)
//   ~/Library/Logs   $XDG_STATE_HOME/Logs  (default ~/.local/state/Logs)
//   /Library         /var/lib
//   /Library/Logs    /var/log
//   ~/Documents      $XDG_DOCUMENTS_DIR    (default ~/Documents)
//   ~/Pictures       $XDG_PICTURES_DIR     (default ~/Pictures)
//   temporary        $TMPDIR               (default /tmp)
//   settings         $XDG_CONFIG_HOME/farlink (default ~/.config/farlink)
//
// Every call reads the environment afresh, so tests can point HOME and the
// XDG variables at a temporary folder.
namespace Paths {

std::filesystem::path home();
std::filesystem::path userLibrary();
std::filesystem::path userLogs();
std::filesystem::path systemLibrary();
std::filesystem::path systemLogs();
// The user's folders, or the system's when the process runs as root.
std::filesystem::path library();
std::filesystem::path logs();
std::filesystem::path documents();
std::filesystem::path pictures();
std::filesystem::path temporary();
std::filesystem::path settings();

// Maps a path written in the original platform's form ("~/Library/Logs/X",
// "/Library/X", "~/Documents/X", "~/X") onto the folders above. Any other
// path is returned unchanged.
std::filesystem::path fromPlatformPath(std::string_view path);

}  // namespace Paths
}  // namespace platform
