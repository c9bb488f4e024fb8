#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Locked.h"
#include "viewer/files/FTPElement.h"

namespace viewer {

// One download or upload of the transfer queue.
//
// Threads: written by the transfers on the "ftp" queue, by progress ticks on
// the main thread and by the queue's worker; read by the table on the main
// thread. Every field is indivisible by itself; a row may show figures of
// different ticks.
class FTPQueueElement {
public:
    enum Operation : int32_t { kDownload = 0, kUpload = 1 };
    enum StateValue : int32_t { kPaused = 0, kActive = 1, kQueued = 2, kFinished = 3, kFailed = 4 };

    FTPQueueElement() = default;
    FTPQueueElement(const FTPQueueElement&) = delete;
    FTPQueueElement& operator=(const FTPQueueElement&) = delete;

    // The remote entry of a download, the local entry of an upload.
    std::shared_ptr<FTPElement> Element() const { return element_.get(); }
    void setElement(std::shared_ptr<FTPElement> value) { element_.set(std::move(value)); }

    int32_t OperationType() const { return operationType_.load(); }
    void setOperationType(int32_t value) { operationType_ = value; }
    int32_t State() const { return state_.load(); }
    void setState(int32_t value) { state_ = value; }
    // Download: target folder, "/" and the name; upload: the local entry.
    std::string LocalPath() const { return localPath_.get(); }
    void setLocalPath(std::string value) { localPath_.set(std::move(value)); }
    // Download: the remote entry; upload: target folder, separator, name.
    std::string RemotePath() const { return remotePath_.get(); }
    void setRemotePath(std::string value) { remotePath_.set(std::move(value)); }
    int32_t Progress() const { return progress_.load(); }
    void setProgress(int32_t value) { progress_ = value; }
    std::string Speed() const { return speed_.get(); }
    void setSpeed(std::string value) { speed_.set(std::move(value)); }
    std::string TimeRemaining() const { return timeRemaining_.get(); }
    void setTimeRemaining(std::string value) { timeRemaining_.set(std::move(value)); }
    int32_t RowID() const { return rowID_.load(); }
    void setRowID(int32_t value) { rowID_ = value; }
    bool OpenWhenFinish() const { return openWhenFinish_.load(); }
    void setOpenWhenFinish(bool value) { openWhenFinish_ = value; }
    bool OpenInFinder() const { return openInFinder_.load(); }
    void setOpenInFinder(bool value) { openInFinder_ = value; }
    // Set by the transfer when the agent confirmed the whole file (or the
    // folder was handed over as its contents): the finishing actions run
    // only then, never for a cancelled or failed element.
    bool Completed() const { return completed_.load(); }
    void setCompleted(bool value) { completed_ = value; }

private:
    platform::Locked<std::shared_ptr<FTPElement>> element_;
    std::atomic<int32_t> operationType_{kDownload};
    std::atomic<int32_t> state_{kQueued};
    platform::Locked<std::string> localPath_;
    platform::Locked<std::string> remotePath_;
    std::atomic<int32_t> progress_{0};
    platform::Locked<std::string> speed_;
    platform::Locked<std::string> timeRemaining_;
    std::atomic<int32_t> rowID_{-1};
    std::atomic<bool> openWhenFinish_{false};
    std::atomic<bool> openInFinder_{false};
    std::atomic<bool> completed_{false};
};

using FTPQueueList = std::vector<std::shared_ptr<FTPQueueElement>>;

}  // namespace viewer
