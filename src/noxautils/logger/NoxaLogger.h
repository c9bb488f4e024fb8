#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include <spdlog/logger.h>

#include "noxautils/logger/NoxaLogFileManager.h"

namespace noxa {

struct NoxaLoggerOptions {
    // Also echo every line to standard error in spdlog's own format.
    bool needConsoleLogging = false;
    // Put " [pid]" after each line's time stamp (the viewer does).
    bool logPid = false;
};

// The user's Logs folder, or the system's when the process runs as root.
std::filesystem::path NoxaLogsBaseFolder();
// The base folder with the application path's folders below it
// ("/Farlink/Viewer Steerwell/" adds "Farlink" and "Viewer Steerwell").
std::filesystem::path NoxaLogsFolderForAppPath(std::string_view appPath);

// A logger writing through `manager` in the products' line format. Error
// lines are written before the logging call returns, others in the
// background, all in the order they come.
std::shared_ptr<spdlog::logger> makeNoxaLogger(std::shared_ptr<NoxaLogFileManager> manager, NoxaLoggerOptions options);

// Sets up the process's one log, once at start, after the main queue is
// installed: daily files named after `appName` in
// `NoxaLogsFolderForAppPath(appPath)`, written by
// spdlog's default logger, so every noxa::log call lands there. Answers the
// manager, which knows the folder.
std::shared_ptr<NoxaLogFileManager> initDefaultNoxaLoggerForAppPath(std::string_view appPath, std::string_view appName,
                                                                    NoxaLoggerOptions options = {});

}  // namespace noxa
