#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "viewer/clipboardfiles/YelmRemoteFileItem.h"

namespace viewer {

// The bookkeeping of a paste's progress window: which file is current,
// the fraction of all bytes done, and an estimate of the time left, made
// over windows of at least 5 seconds in which some progress was made.
//
// Threads: main thread only.
class YelmFileTransferProgress {
public:
    static constexpr std::chrono::seconds kMeasurementWindow{5};

    explicit YelmFileTransferProgress(std::vector<YelmRemoteFileItem> files,
                                      std::shared_ptr<platform::Clock> clock = platform::Clock::shared());

    const std::vector<YelmRemoteFileItem>& files() const { return files_; }
    uint64_t totalBytes() const { return totalBytes_; }

    // Makes the file at `index` current (the files done so far are booked);
    // the same file again, or an index past the list, books nothing.
    void setCurrentFile(size_t index);
    // Bytes of the current file written (or a whole skipped file's size);
    // the file's progress never passes its size.
    void offsetUpdatedForCurrentFile(uint64_t bytes);

    // 0 to 1; 0 while there is nothing to copy (a total of 0 bytes).
    double fraction() const { return fraction_; }
    // Counted from 1; 0 before the first file.
    size_t currentFileNumber() const { return current_ ? *current_ + 1 : 0; }
    const std::string& currentFileName() const;
    // The remaining time, once it could be estimated ("1 minute, 5
    // seconds"); none before.
    const std::optional<std::string>& estimate() const { return estimate_; }

    // Whole seconds as days, hours, minutes and seconds, the units that are
    // not 0, in full words.
    static std::string formatDuration(double seconds);

private:
    const std::vector<YelmRemoteFileItem> files_;
    const std::shared_ptr<platform::Clock> clock_;
    uint64_t totalBytes_ = 0;
    uint64_t loadedBytes_ = 0;
    std::optional<size_t> current_;
    uint64_t currentFileProgress_ = 0;
    double fraction_ = 0;
    std::optional<platform::SteadyTime> speedMeasurementDate_;
    double progressMeasurement_ = 0;
    std::optional<std::string> estimate_;
};

}  // namespace viewer
