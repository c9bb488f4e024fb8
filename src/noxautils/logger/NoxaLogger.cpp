/*
 * Connects spdlog to the daily log-file manager. Each message is formatted under the sink's lock
 * and handed to the manager as a whole line. The other functions find the logs folder for an
 * application path and build a logger from that sink, plus an optional stderr echo. Setup creates
 * the manager, subscribes it to wake and clock notices, and only then installs the logger as the
 * default.
 */
#include "noxautils/logger/NoxaLogger.h"

#include <mutex>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "noxautils/logger/NoxaLogsFormatter.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SystemTimeNotices.h"

namespace noxa {

namespace {

// Hands each formatted line to the log-file manager; error lines wait until
// they are written. No lock is held while waiting, so a line logged from
// the manager's own queue cannot block it.
class NoxaLogSink final : public spdlog::sinks::sink {
public:
    NoxaLogSink(std::shared_ptr<NoxaLogFileManager> manager, std::unique_ptr<spdlog::formatter> formatter)
        : manager_(std::move(manager)), formatter_(std::move(formatter)) {}

    void log(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t line;
        {
            // The lock is needed because set_formatter can swap the formatter while another thread
            // formats; the write happens after the lock is released.
            std::lock_guard lock(formatterMutex_);
            formatter_->format(message, line);
        }
        // Only err and critical wait: a warn line returns at once, an error line returns once
        // written.
        manager_->write(std::string(line.data(), line.size()), message.level >= spdlog::level::err);
    }
    void flush() override { manager_->flush(); }
    void set_pattern(const std::string& pattern) override {
        set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
    }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
        std::lock_guard lock(formatterMutex_);
        formatter_ = std::move(formatter);
    }

private:
    const std::shared_ptr<NoxaLogFileManager> manager_;
    std::mutex formatterMutex_;
    std::unique_ptr<spdlog::formatter> formatter_;
};

}  // namespace

std::filesystem::path NoxaLogsBaseFolder() { return platform::Paths::logs(); }

std::filesystem::path NoxaLogsFolderForAppPath(std::string_view appPath) {
    // Leading, trailing and doubled slashes add no empty folders.
    std::filesystem::path folder = NoxaLogsBaseFolder();
    // For "/Farlink//Viewer/" the parts are "Farlink", "Viewer" and a trailing empty one, giving
    // base/Farlink/Viewer.
    for (const auto& part : std::filesystem::path(appPath).relative_path()) {
        if (!part.empty()) folder /= part;
    }
    return folder;
}

std::shared_ptr<spdlog::logger> makeNoxaLogger(std::shared_ptr<NoxaLogFileManager> manager, NoxaLoggerOptions options) {
    std::vector<spdlog::sink_ptr> sinks{
        std::make_shared<NoxaLogSink>(std::move(manager), std::make_unique<NoxaLogsFormatter>(options.logPid))};
    // The echo keeps spdlog's default pattern; only the file sink uses NoxaLogsFormatter.
    if (options.needConsoleLogging) sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    auto logger = std::make_shared<spdlog::logger>("noxa", sinks.begin(), sinks.end());
    // The level mask of noxa::log decides which lines are written.
    logger->set_level(spdlog::level::trace);
    return logger;
}

std::shared_ptr<NoxaLogFileManager> initDefaultNoxaLoggerForAppPath(std::string_view appPath, std::string_view appName,
                                                                    NoxaLoggerOptions options) {
    auto manager = NoxaLogFileManager::create(NoxaLogsFolderForAppPath(appPath), std::string(appName), platform::Clock::shared(),
                                              platform::MainQueue::shared());
    manager->observe(platform::SystemTimeNotices::shared());
    // The sink holds its own reference, so the manager lives as long as the default logger even if
    // the caller drops the returned pointer.
    spdlog::set_default_logger(makeNoxaLogger(manager, options));
    return manager;
}

}  // namespace noxa
