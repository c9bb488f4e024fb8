/*
 * Writes an application's log lines to one file per local day in a folder, and rolls to a new file
 * at local midnight, after a wake or clock change, or when a file has been open too long. Archived
 * files are gzip-compressed one at a time, oldest first, and old files are pruned by count and
 * disk quota. File work runs on the manager's own queue_; main-queue timers only post work to it;
 * compression runs on a global queue and posts its result back to queue_. The open file
 * (currentFd_, currentPath_) and the compression flags are touched only on queue_, while the
 * timers and observer are guarded by timersMutex_. create arms the timers once shared ownership
 * exists.
 */
#include "noxautils/logger/NoxaLogFileManager.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "noxautils/dates/Dates.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Unicode.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr std::string_view kLogExtension = ".log";
constexpr std::string_view kCompressedLogExtension = ".log.gz";
// gzipFile reads this many bytes per round and drains the compressed output through a buffer of
// half that size.
constexpr size_t kCompressionInputArea = 2048;
constexpr size_t kCompressionOutputArea = 1024;

const DateFormatter& logsDateFormatter() {
    // A function-local static is built once and safely on first use; names carry the local date as
    // yyyy_MM_dd.
    static const DateFormatter formatter("yyyy_MM_dd", DateFormatter::Zone::Local);
    return formatter;
}

// Troubles of the log itself go to the system log, never into the log file.
template <typename... Args>
void reportToSystemLog(fmt::format_string<Args...> format, Args&&... args) {
    // The text is formatted first and passed through "%s", so a percent sign in a path is not read
    // as a syslog directive.
    const std::string text = fmt::format(format, std::forward<Args>(args)...);
    syslog(LOG_ERR, "%s", text.c_str());
}

// Must be called before any other call can change errno.
std::string errnoText() { return std::strerror(errno); }

// Day and attempt from a log file's name after "<app>_", without extension:
// "2024_01_31" or "2024_01_31 2".
void describeFromName(LogFileInfo& info, std::string_view stem) {
    constexpr size_t kDateLength = 10;
    // The first ten characters must parse as a yyyy_MM_dd date; if they do not, the info keeps its
    // defaults.
    const auto date = logsDateFormatter().parse(stem.substr(0, kDateLength));
    if (!date) return;
    unsigned attempt = 1;
    // After the date there must be exactly one blank and an unsigned number filling the rest.
    // "<date> 2" gives attempt 2, while "<date>_2", "<date> 2b" and "<date> " leave both day and
    // attempt unset.
    if (stem.size() > kDateLength) {
        const std::string_view number = stem.substr(kDateLength + 1);
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), attempt);
        if (stem[kDateLength] != ' ' || error != std::errc() || end != number.data() + number.size()) return;
    }
    info.day = localDay(*date);
    info.attempt = attempt;
}

struct FileCloser {
    // Used for the input and for early exits; the output's successful close is checked separately
    // below.
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<FILE, FileCloser>;

// Writes `input` gzip-compressed to `output`; the error text on failure.
std::optional<std::string> gzipFile(const fs::path& input, const fs::path& output) {
    const FilePointer in(std::fopen(input.c_str(), "rb"));
    if (!in) return errnoText();
    FilePointer out(std::fopen(output.c_str(), "wb"));
    if (!out) return errnoText();

    z_stream stream{};
    // windowBits 15+16 asks zlib for a gzip wrapper around a 32 KB window; memLevel 8 is zlib's
    // default.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::string("deflateInit2 failed");
    }
    std::array<unsigned char, kCompressionInputArea> inArea{};
    std::array<unsigned char, kCompressionOutputArea> outArea{};
    std::optional<std::string> failure;
    int status = Z_OK;
    while (!failure && status != Z_STREAM_END) {
        // At the end of the file the read comes up short and sets EOF, which selects Z_FINISH for
        // that last chunk.
        const size_t got = std::fread(inArea.data(), 1, inArea.size(), in.get());
        if (std::ferror(in.get())) {
            failure = errnoText();
            break;
        }
        // Each read's bytes go out with a sync flush; the last with finish.
        const int flush = std::feof(in.get()) ? Z_FINISH : Z_SYNC_FLUSH;
        stream.next_in = inArea.data();
        stream.avail_in = static_cast<uInt>(got);
        // deflate is repeated until it leaves room in the output area, meaning all output for this
        // input has been taken. Example: output of 1500 bytes goes out as 1024 and then 476.
        do {
            stream.next_out = outArea.data();
            stream.avail_out = static_cast<uInt>(outArea.size());
            status = deflate(&stream, flush);
            const size_t produced = outArea.size() - stream.avail_out;
            if (status == Z_STREAM_ERROR || std::fwrite(outArea.data(), 1, produced, out.get()) != produced) {
                failure = status == Z_STREAM_ERROR ? std::string("deflate failed") : errnoText();
                break;
            }
        } while (stream.avail_out == 0);
    }
    // Releases zlib's state on success and failure alike, once initialisation has succeeded.
    deflateEnd(&stream);
    if (failure) return failure;
    // release() keeps FileCloser from closing the file again. fclose writes the buffered tail, so
    // its failure means the archive is incomplete.
    if (std::fclose(out.release()) != 0) return errnoText();
    return std::nullopt;
}

// Compresses one archived log file beside itself; runs on a global queue.
// The compressed file takes its final name before the plain file goes, so
// no moment exists in which the log's content is only in a temporary file.
bool backgroundThread_CompressLogFile(const LogFileInfo& file) {
    // The temporary name starts with "temp-", so isLogFile never lists it as a log file.
    const fs::path temporary = file.tempFilePathByAppendingPathExtension("gz");
    const fs::path compressed = file.path.parent_path() / file.fileNameByAppendingPathExtension("gz");
    std::optional<std::string> failure = gzipFile(file.path, temporary);
    std::error_code error;
    if (!failure) {
        fs::rename(temporary, compressed, error);
        if (!error) fs::remove(file.path, error);
        if (error) failure = error.message();
    }
    if (!failure) return true;
    reportToSystemLog("Compression of {} failed: {}", file.path.string(), *failure);
    // The temporary is removed after any failure; a temporary that does not exist is not an error.
    fs::remove(temporary, error);
    if (error) reportToSystemLog("Failed to clean up {} after failed compression: {}", temporary.string(), error.message());
    return false;
}

}  // namespace

fs::path LogFileInfo::tempFilePathByAppendingPathExtension(std::string_view extension) const {
    // Example: "<app>_<date>.log" gives "temp-<app>_<date>.log.gz" in the same folder.
    return path.parent_path() / fmt::format("temp-{}.{}", fileName(), extension);
}

std::string LogFileInfo::fileNameByAppendingPathExtension(std::string_view extension) const {
    const std::string name = fileName();
    // A name that already ends in the extension is returned unchanged; "x.log" with "gz" becomes
    // "x.log.gz".
    if (path.extension() == fmt::format(".{}", extension)) return name;
    return fmt::format("{}.{}", name, extension);
}

std::shared_ptr<NoxaLogFileManager> NoxaLogFileManager::create(fs::path logsDirectory, std::string appName,
                                                               std::shared_ptr<platform::Clock> clock,
                                                               platform::MainQueue& mainQueue) {
    std::shared_ptr<NoxaLogFileManager> manager(
        new NoxaLogFileManager(std::move(logsDirectory), std::move(appName), std::move(clock), mainQueue));
    // Timers are armed only now: weak_from_this is empty inside the constructor, so scheduleOnMain
    // would return without arming anything and armRollingTimer's task could never reach the
    // manager.
    manager->scheduleOnMain(manager->scanTimer_, kFirstScanDelay, &NoxaLogFileManager::compressNextLogFile);
    manager->setupRollingTimer();
    // The delayed check rolls when the newest file is not from today, which covers days that
    // passed while the program was not running.
    manager->scheduleOnMain(manager->rollCheckTimer_, kFirstRollCheckDelay, &NoxaLogFileManager::checkIfNeedToRoll);
    return manager;
}

NoxaLogFileManager::NoxaLogFileManager(fs::path logsDirectory, std::string appName,
                                       std::shared_ptr<platform::Clock> clock, platform::MainQueue& mainQueue)
    : logsDirectory_(std::move(logsDirectory)),
      appName_(std::move(appName)),
      clock_(std::move(clock)),
      mainQueue_(mainQueue),
      queue_("NoxaLogFileManager", clock_) {
    // After a restart the lines go on in today's file, unless a roll had
    // already closed it.
    queue_.async([this] {
        // Only today's newest plain file is adopted; otherwise the first write creates a new file.
        const auto files = sortedLogFileInfos();
        if (!files.empty() && !files.front().isCompressed() && files.front().day == localDay(clock_->wallNow())) {
            currentPath_ = files.front().path;
        }
    });
}

NoxaLogFileManager::~NoxaLogFileManager() {
    {
        // Cancelled under the lock because observe, armRollingTimer and scheduleOnMain replace
        // these from other threads.
        std::lock_guard lock(timersMutex_);
        rollingTimer_.cancel();
        scanTimer_.cancel();
        rollCheckTimer_.cancel();
        if (notices_ != nullptr) notices_->removeObserver(noticesObserver_);
    }
    // Queued lines still reach the file; nothing posts once the last owner
    // is gone.
    queue_.sync([this] {
        if (currentFd_ >= 0) close(currentFd_);
        currentFd_ = -1;
    });
}

void NoxaLogFileManager::observe(platform::SystemTimeNotices& notices) {
    std::weak_ptr<NoxaLogFileManager> weak = weak_from_this();
    // Only a weak reference is captured, so notices never keep the manager alive, and after it is
    // gone they do nothing.
    const uint64_t id = notices.addObserver([weak](platform::SystemTimeNotices::Notice notice) {
        const auto self = weak.lock();
        if (!self) return;
        // Any notice other than DidWake is treated as a clock change.
        if (notice == platform::SystemTimeNotices::Notice::DidWake) {
            self->receiveWakeNotification();
        } else {
            self->receiveTimeChangeNotification();
        }
    });
    std::lock_guard lock(timersMutex_);
    // A previous registration is removed, leaving one observer per manager.
    if (notices_ != nullptr) notices_->removeObserver(noticesObserver_);
    notices_ = &notices;
    noticesObserver_ = id;
}

void NoxaLogFileManager::write(std::string line, bool wait) {
    if (wait) {
        // The synchronous path can capture the line by reference because the call does not return
        // until the task has run; the asynchronous path moves it into the task.
        queue_.sync([this, &line] { writeOnQueue(line); });
    } else {
        queue_.async([this, line = std::move(line)] { writeOnQueue(line); });
    }
}

void NoxaLogFileManager::flush() {
    // The empty task returns once the queue reaches it, so lines written before the call are done
    // by then.
    queue_.sync([] {});
}

void NoxaLogFileManager::setupRollingTimer() { armRollingTimer(nextLocalMidnight(clock_->wallNow())); }

void NoxaLogFileManager::armRollingTimer(WallTime midnight) {
    // Each midnight is reckoned from the last one, so a timer that fires a
    // moment early does not roll twice, and days of a daylight-saving change
    // keep their real length.
    std::weak_ptr<NoxaLogFileManager> weak = weak_from_this();
    // Clamped to zero when the midnight has already passed, for example after the clock was moved
    // forward, so the roll happens at once.
    const auto delay = std::max(duration_cast<platform::Duration>(midnight - clock_->wallNow()), platform::Duration::zero());
    std::lock_guard lock(timersMutex_);
    // The old timer is cancelled so that only one midnight roll is ever pending.
    rollingTimer_.cancel();
    rollingTimer_ = mainQueue_.after(delay, [weak, midnight] {
        const auto self = weak.lock();
        if (!self) return;
        self->rollLog();
        // The next midnight is reckoned from the one just handled rather than from the current
        // time; a timer firing slightly before midnight would otherwise aim at that same midnight
        // again.
        self->armRollingTimer(nextLocalMidnight(midnight));
    });
}

void NoxaLogFileManager::rollLog() {
    // Rolling on queue_ orders it with the writes queued before it.
    queue_.async([this] { rollOnQueue(); });
}

void NoxaLogFileManager::checkIfNeedToRoll() {
    queue_.async([this] {
        const auto files = sortedLogFileInfos();
        // Rolling closes the file and starts compression work; the next file is created only by
        // the next write.
        if (files.empty() || files.front().day != localDay(clock_->wallNow())) rollOnQueue();
    });
}

void NoxaLogFileManager::receiveWakeNotification() {
    // Main-queue timers run on monotonic time, which stood still during the
    // sleep: the roll timer is set again, as after a clock change.
    setupRollingTimer();
    checkIfNeedToRoll();
}

void NoxaLogFileManager::receiveTimeChangeNotification() {
    log::info("NoxaLogFileManager::receiveTimeChangeNotification - System time was changed!");
    setupRollingTimer();
    checkIfNeedToRoll();
}

void NoxaLogFileManager::compressNextLogFile() {
    queue_.async([this] { compressNextLogFileOnQueue(); });
}

bool NoxaLogFileManager::isLogFile(std::string_view fileName) const {
    const std::string prefix = appName_ + "_";
    // Example with app "viewer": "viewer_<date>.log" passes, while "viewer_.log", "viewer_x.log"
    // and "temp-viewer_<date>.log.gz" do not.
    if (fileName.size() <= prefix.size() || !fileName.starts_with(prefix)) return false;
    if (!fileName.ends_with(kLogExtension) && !fileName.ends_with(kCompressedLogExtension)) return false;
    // The first code point after the prefix must be a decimal digit; invalid UTF-8 refuses the
    // name.
    const auto rest = utf8::decode(fileName.substr(prefix.size()));
    return rest && !rest->empty() && unicode::isDecimalDigit(rest->front());
}

std::vector<LogFileInfo> NoxaLogFileManager::sortedLogFileInfos() const {
    std::vector<LogFileInfo> files;
    std::error_code error;
    // Any error ends the listing with what has been gathered so far, and a missing folder gives an
    // empty list.
    for (fs::directory_iterator it(logsDirectory_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isLogFile(name)) continue;
        LogFileInfo info{it->path()};
        std::string_view stem(name);
        // Removes "<app>_" and ".log" or ".log.gz", leaving "<date>" or "<date> N" for
        // describeFromName.
        stem.remove_prefix(appName_.size() + 1);
        stem.remove_suffix(name.ends_with(kCompressedLogExtension) ? kCompressedLogExtension.size() : kLogExtension.size());
        describeFromName(info, stem);
        files.push_back(std::move(info));
    }
    // Newest day first, then the higher attempt, then the path for a total order. front() is the
    // newest file and back() the oldest.
    std::sort(files.begin(), files.end(), [](const LogFileInfo& a, const LogFileInfo& b) {
        if (a.day != b.day) return a.day > b.day;
        if (a.attempt != b.attempt) return a.attempt > b.attempt;
        return a.path > b.path;
    });
    return files;
}

void NoxaLogFileManager::writeOnQueue(const std::string& line) {
    // Age counts from when this process opened the file: one open for kRollingFrequency is rolled
    // before the line is written.
    if (currentFd_ >= 0 && clock_->wallNow() - currentOpened_ >= kRollingFrequency) rollOnQueue();
    // When no file can be opened or created, the line is dropped.
    if (currentFd_ < 0 && !openCurrentFile()) return;
    for (size_t written = 0; written < line.size();) {
        const ssize_t result = ::write(currentFd_, line.data() + written, line.size() - written);
        // Interrupted calls are retried, and partial writes continue from the offset reached.
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            // Reported once per opened file; the rest of the failing line is dropped.
            if (!currentWriteFailed_) reportToSystemLog("Failed to write to log file {}: {}", currentPath_->string(), errnoText());
            currentWriteFailed_ = true;
            return;
        }
        written += static_cast<size_t>(result);
    }
}

bool NoxaLogFileManager::openCurrentFile() {
    // Cleared so that a newly opened file reports its own first failure.
    currentWriteFailed_ = false;
    if (currentPath_) {
        // Without O_CREAT, a current file deleted meanwhile is not re-created; the path is dropped
        // and a new file is made instead.
        const int fd = open(currentPath_->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            currentFd_ = fd;
            currentOpened_ = clock_->wallNow();
            return true;
        }
        currentPath_.reset();
    }
    return createNewLogFile();
}

bool NoxaLogFileManager::createNewLogFile() {
    std::error_code error;
    // An existing folder is not an error.
    fs::create_directories(logsDirectory_, error);
    if (error) {
        reportToSystemLog("Failed to create log folder {}: {}", logsDirectory_.string(), error.message());
        return false;
    }
    const WallTime now = clock_->wallNow();
    const std::string date = logsDateFormatter().format(now);
    // Never overwrite: a taken name (plain or already compressed) gets a
    // blank and the attempt number before the extension.
    for (unsigned attempt = 1;; ++attempt) {
        const std::string name = attempt == 1 ? fmt::format("{}_{}{}", appName_, date, kLogExtension)
                                              : fmt::format("{}_{} {}{}", appName_, date, attempt, kLogExtension);
        const fs::path path = logsDirectory_ / name;
        // A compressed file of this name means the day's file was already archived, so the next
        // attempt number is tried. Example: with "<app>_<date>.log.gz" present, "<app>_<date>
        // 2.log" is created.
        if (fs::exists(fs::path(path).concat(".gz"), error)) continue;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        // O_EXCL fails with EEXIST when a plain file of this name exists, which also moves on to
        // the next attempt.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            reportToSystemLog("Failed to create log file {}: {}", path.string(), errnoText());
            return false;
        }
        currentPath_ = path;
        currentFd_ = fd;
        currentOpened_ = now;
        // Pruning happens only when a new file is created, after it exists, so the count includes
        // it.
        deleteOldLogFiles();
        return true;
    }
}

void NoxaLogFileManager::rollOnQueue() {
    if (currentFd_ >= 0) close(currentFd_);
    currentFd_ = -1;
    if (currentPath_) {
        const fs::path archived = *currentPath_;
        currentPath_.reset();
        // Archiving happens only when a file was open or adopted; a roll with no file skips it.
        didArchiveLogFile(archived);
    }
    // Scans even after an archive; the scan returns at once if didArchiveLogFile has started a
    // compression.
    compressNextLogFileOnQueue();
}

void NoxaLogFileManager::didArchiveLogFile(const fs::path& path) {
    // Never beside a running compression: the scan that follows it could
    // pick the same file, and both would write one temporary file.
    if (upToDate_ && !isCompressing_) compressLogFile(LogFileInfo{path});
}

void NoxaLogFileManager::compressNextLogFileOnQueue() {
    // Only one compression runs at a time.
    if (isCompressing_) return;
    upToDate_ = false;
    const auto files = sortedLogFileInfos();
    // Walking backward from the end finds the oldest plain file; the file still being written is
    // skipped.
    const auto oldestArchived = std::find_if(files.rbegin(), files.rend(), [this](const LogFileInfo& file) {
        return !file.isCompressed() && file.path != currentPath_;
    });
    // At most one file per scan; compressionDidSucceed starts the next scan, so files are
    // compressed one by one until none is left plain.
    if (oldestArchived != files.rend()) compressLogFile(*oldestArchived);
    upToDate_ = true;
}

void NoxaLogFileManager::compressLogFile(const LogFileInfo& file) {
    // Set on queue_ before the work leaves it, so any scan that runs meanwhile returns.
    isCompressing_ = true;
    std::weak_ptr<NoxaLogFileManager> weak = weak_from_this();
    // The task holds a copy of the file info and only a weak reference to the manager.
    platform::GlobalQueue::async([weak, file] {
        const bool compressed = backgroundThread_CompressLogFile(file);
        if (const auto self = weak.lock()) {
            // The result is handled on queue_, where the compression flags are always changed.
            self->queue_.async([manager = self.get(), compressed] {
                if (compressed) {
                    manager->compressionDidSucceed();
                } else {
                    manager->compressionDidFail();
                }
            });
        }
    });
}

void NoxaLogFileManager::compressionDidSucceed() {
    isCompressing_ = false;
    compressNextLogFileOnQueue();
}

// The failed file stays plain. The retry runs compressNextLogFile, the same scan, which picks the
// oldest plain file again.
void NoxaLogFileManager::compressionDidFail() {
    // The retry is scheduled before the flag clears, so whoever sees the
    // flag clear can count on it.
    scheduleOnMain(scanTimer_, kRetryAfterFailedCompression, &NoxaLogFileManager::compressNextLogFile);
    isCompressing_ = false;
}

void NoxaLogFileManager::deleteOldLogFiles() {
    // Newest first: a file goes when 15 newer ones exist, or when the newer
    // ones and itself exceed the quota. The current file always stays.
    uintmax_t total = 0;
    const auto files = sortedLogFileInfos();
    for (size_t index = 0; index < files.size(); ++index) {
        std::error_code error;
        const uintmax_t size = fs::file_size(files[index].path, error);
        // A file whose size cannot be read counts as zero.
        total += error ? 0 : size;
        // With index > 0 the newest file never goes for the quota alone. Example with a quota of 8
        // MB and sizes 3, 4 and 5 MB: totals are 3, 7 and 12 MB, so the third file goes. The total
        // keeps counting files already removed, so every older file goes too.
        const bool beyondLimits = index >= kMaximumNumberOfLogFiles || (index > 0 && total > kLogFilesDiskQuota);
        if (!beyondLimits || files[index].path == currentPath_) continue;
        fs::remove(files[index].path, error);
        if (error) reportToSystemLog("Failed to delete log file {}: {}", files[index].path.string(), error.message());
    }
}

void NoxaLogFileManager::scheduleOnMain(platform::Timer& slot, seconds delay, void (NoxaLogFileManager::*operation)()) {
    std::weak_ptr<NoxaLogFileManager> weak = weak_from_this();
    // A compression's result can still arrive while the manager is being
    // destroyed (the destructor drains the queue, possibly on the
    // compression's thread once that held the last reference): its owner,
    // and with it the main queue, may be gone by then.
    if (weak.expired()) return;
    std::lock_guard lock(timersMutex_);
    slot.cancel();
    slot = mainQueue_.after(delay, [weak, operation] {
        // The operation runs only while the manager is still alive; otherwise the timer does
        // nothing.
        if (const auto self = weak.lock()) ((*self).*operation)();
    });
}

}  // namespace noxa
