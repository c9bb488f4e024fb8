#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/dates/DateFormatter.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/SystemTimeNotices.h"

namespace noxa {

// One log file of the log folder, with what its name tells: the local day
// it was created and, for a further file of the same day, its number
// ("App_2024_01_31 2.log" is attempt 2).
struct LogFileInfo {
    std::filesystem::path path;
    // An impossible day (year 0) when the name holds none: such a file
    // sorts as the oldest.
    std::chrono::year_month_day day{std::chrono::year{0}, std::chrono::month{0}, std::chrono::day{0}};
    unsigned attempt = 1;

    std::string fileName() const { return path.filename().string(); }
    bool isCompressed() const { return path.extension() == ".gz"; }
    // "temp-<file name>.<extension>" beside the file.
    std::filesystem::path tempFilePathByAppendingPathExtension(std::string_view extension) const;
    // The file name with ".<extension>" added, unless it already ends so.
    std::string fileNameByAppendingPathExtension(std::string_view extension) const;
};

// The process's daily log files: one plain-text file a day named
// "<app>_yyyy_MM_dd.log" in the log folder, rolled at local midnight, after
// 24 hours and when the day changed while the computer slept or the clock
// was set; older files compressed to ".log.gz" in the background; at most 15
// files and 20 MiB kept.
//
// Threads: lines are written, files opened, rolled, listed and deleted on
// the manager's own serial queue "NoxaLogFileManager", which owns every
// field below the queue; the roll timer and the delayed scans are timers of
// the main queue that post to it; compression runs on the global queue.
// Public members may be called from any thread.
class NoxaLogFileManager : public std::enable_shared_from_this<NoxaLogFileManager> {
public:
    static constexpr size_t kMaximumNumberOfLogFiles = 15;
    static constexpr uintmax_t kLogFilesDiskQuota = 20 * 1024 * 1024;
    static constexpr std::chrono::seconds kRollingFrequency{24 * 60 * 60};
    static constexpr std::chrono::seconds kFirstScanDelay{5};
    static constexpr std::chrono::seconds kFirstRollCheckDelay{1};
    static constexpr std::chrono::seconds kRetryAfterFailedCompression{900};

    // A manager for the folder: schedules the first compression scan and
    // the first roll check, and arms the roll timer on `mainQueue`, which
    // must outlive the manager. Today's newest plain file, if any, receives
    // the lines again.
    static std::shared_ptr<NoxaLogFileManager> create(std::filesystem::path logsDirectory, std::string appName,
                                                      std::shared_ptr<platform::Clock> clock,
                                                      platform::MainQueue& mainQueue);
    ~NoxaLogFileManager();
    NoxaLogFileManager(const NoxaLogFileManager&) = delete;
    NoxaLogFileManager& operator=(const NoxaLogFileManager&) = delete;

    // Wake and clock notices then roll the log as their handlers below say.
    void observe(platform::SystemTimeNotices& notices);

    const std::filesystem::path& logsDirectory() const { return logsDirectory_; }
    const std::string& appName() const { return appName_; }

    // Appends one formatted line (with its line feed) to the current file,
    // opening or creating the file first. With `wait`, returns once the
    // line is written; lines are written in the order they come.
    void write(std::string line, bool wait);
    // Returns once every line handed over before it is written.
    void flush();

    void setupRollingTimer();
    // Closes the current file now (the next line opens a new one), then
    // scans for files to compress.
    void rollLog();
    // Rolls when the newest log file was not created today, or there is none.
    void checkIfNeedToRoll();
    void receiveWakeNotification();
    void receiveTimeChangeNotification();
    void compressNextLogFile();

    // Whether a file of the folder belongs to this log: "<app>_" followed by
    // a decimal digit, ending in ".log" or ".log.gz".
    bool isLogFile(std::string_view fileName) const;
    // The log files of the folder, newest first.
    std::vector<LogFileInfo> sortedLogFileInfos() const;
    bool isCompressing() const { return isCompressing_; }

private:
    NoxaLogFileManager(std::filesystem::path logsDirectory, std::string appName,
                       std::shared_ptr<platform::Clock> clock, platform::MainQueue& mainQueue);

    void armRollingTimer(WallTime midnight);
    void writeOnQueue(const std::string& line);
    bool openCurrentFile();
    bool createNewLogFile();
    void rollOnQueue();
    void didArchiveLogFile(const std::filesystem::path& path);
    void compressNextLogFileOnQueue();
    void compressLogFile(const LogFileInfo& file);
    void compressionDidSucceed();
    void compressionDidFail();
    void deleteOldLogFiles();
    void scheduleOnMain(platform::Timer& slot, std::chrono::seconds delay, void (NoxaLogFileManager::*operation)());

    const std::filesystem::path logsDirectory_;
    const std::string appName_;
    const std::shared_ptr<platform::Clock> clock_;
    platform::MainQueue& mainQueue_;
    platform::SerialQueue queue_;

    // Owned by the queue.
    std::optional<std::filesystem::path> currentPath_;  // receives lines; may not be open yet
    int currentFd_ = -1;
    WallTime currentOpened_;
    bool currentWriteFailed_ = false;  // reported once per file
    bool upToDate_ = false;

    std::atomic<bool> isCompressing_{false};

    std::mutex timersMutex_;  // guards the timers and the observer below
    platform::Timer rollingTimer_;
    platform::Timer scanTimer_;
    platform::Timer rollCheckTimer_;
    platform::SystemTimeNotices* notices_ = nullptr;
    uint64_t noticesObserver_ = 0;
};

}  // namespace noxa
