/*
 * Tracks a paste's progress. The constructor sums every file's size into the total, and
 * setCurrentFile adds the finished file's bytes to loadedBytes_. Each offset update recomputes the
 * fraction and, over windows of at least kMeasurementWindow, projects the remaining time, which
 * formatDuration puts into words. Offsets count only after a file has been made current.
 */
#include "viewer/clipboardfiles/YelmFileTransferProgress.h"

#include <cmath>

namespace viewer {

YelmFileTransferProgress::YelmFileTransferProgress(std::vector<YelmRemoteFileItem> files,
                                                   std::shared_ptr<platform::Clock> clock)
    : files_(std::move(files)), clock_(clock ? std::move(clock) : platform::Clock::system()) {
    // A negative size, meaning a high word of 2^31 or more, counts as 0 so it cannot wrap the
    // total.
    for (const auto& file : files_) totalBytes_ += uint64_t(std::max<int64_t>(file.size(), 0));
}

const std::string& YelmFileTransferProgress::currentFileName() const {
    static const std::string none;
    return current_ ? files_[*current_].name() : none;
}

void YelmFileTransferProgress::setCurrentFile(size_t index) {
    // Returning early for the same index keeps the current file's bytes from being added twice; on
    // the first call current_ is empty and 0 is added.
    if (index >= files_.size() || current_ == index) return;
    current_ = index;
    loadedBytes_ += currentFileProgress_;
    currentFileProgress_ = 0;
}

void YelmFileTransferProgress::offsetUpdatedForCurrentFile(uint64_t bytes) {
    if (!current_) return;
    const auto size = uint64_t(std::max<int64_t>(files_[*current_].size(), 0));
    // Updates add to the file's progress: a 100-byte file at 90 that gets 20 more stops at 100.
    currentFileProgress_ = std::min(currentFileProgress_ + bytes, size);
    // With a total of 0 the fraction stays 0 and no division happens.
    if (totalBytes_ == 0) return;
    fraction_ = double(loadedBytes_ + currentFileProgress_) / double(totalBytes_);

    const auto now = clock_->now();
    if (!speedMeasurementDate_) {
        speedMeasurementDate_ = now;
        progressMeasurement_ = fraction_;
    }
    const double elapsed = std::chrono::duration<double>(now - *speedMeasurementDate_).count();
    if (elapsed < double(kMeasurementWindow.count()) || fraction_ == progressMeasurement_) return;
    // Example: the window opened at 0.2 and reads 0.4 after 10 s, so (1 - 0.4) / 0.2 * 10 = 30 s,
    // shown as "30 seconds".
    const double remaining = (1 - fraction_) / (fraction_ - progressMeasurement_) * elapsed;
    if (const std::string text = formatDuration(remaining); !text.empty()) estimate_ = text;
    // Clearing the start makes the next update open a fresh window.
    speedMeasurementDate_.reset();
}

std::string YelmFileTransferProgress::formatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return {};
    // The cap keeps llround within range; for example, 3665 becomes "1 hour, 1 minute, 5 seconds".
    auto rest = static_cast<uint64_t>(std::llround(std::min(seconds, 1e12)));
    const struct {
        uint64_t size;
        const char* one;
        const char* many;
    } units[] = {{86400, "day", "days"}, {3600, "hour", "hours"}, {60, "minute", "minutes"}, {1, "second", "seconds"}};
    std::string text;
    for (const auto& unit : units) {
        const uint64_t count = rest / unit.size;
        rest %= unit.size;
        if (count == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(count) + " " + (count == 1 ? unit.one : unit.many);
    }
    // Anything under half a second rounds to 0 and reads "0 seconds".
    return text.empty() ? "0 seconds" : text;
}

}  // namespace viewer
