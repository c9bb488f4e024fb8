#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "platform/Clock.h"
#include "platform/Locked.h"
#include "platform/Timer.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPQueueElement.h"

namespace viewer {

// What a download or upload tells the transfer queue that runs it. Every
// operation has an empty default.
class FTPTransferDelegate {
public:
    virtual ~FTPTransferDelegate() = default;
    // The target exists: the answer comes later as overwrite, resume or
    // rename on the transfer.
    virtual void HandleFileConflict(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    virtual void ShowErrorMsg(const FTPAlert& /*alert*/) {}
    // After each progress tick.
    virtual void UpdateProgressQueueItem(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    // The transfer put its element into state 3 or 4: the queue may start
    // the next one.
    virtual void TransferEnded(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    // A transfer no longer owes replies: the queue may start the next one.
    virtual void RepliesSettled() {}
};

// "%02d:%02d:%02d" of a count of seconds.
std::string transferTimeText(int64_t seconds);

// What downloads and uploads share: the session, the queue, the element,
// the 1-second progress figures and the session events.
//
// Threads: initialisation on the queue's worker, replies on the "ftp"
// queue, the technician's choices and the progress ticks on the main
// thread. Every operation holds `mutex_` (recursive: the queue may answer a
// conflict from inside `HandleFileConflict`); `getFTPItem` does not, so the
// queue may look engines up under its own lock.
class FTPTransferEngine : public std::enable_shared_from_this<FTPTransferEngine> {
public:
    virtual ~FTPTransferEngine();

    void setConnetion(std::weak_ptr<PacketSender> connection) { connection_.set(std::move(connection)); }
    void setDelegate(std::weak_ptr<FTPTransferDelegate> delegate) { delegate_.set(std::move(delegate)); }
    std::shared_ptr<FTPQueueElement> getFTPItem() const;

    // Prepares the transfer of `element` and sends its opening request; the
    // two paths are only logged (they are taken from the element).
    virtual void ProcessFileInitialize(const std::shared_ptr<FTPQueueElement>& element, const std::string& localPath,
                                       const std::string& remotePath, bool restarted) = 0;
    // Step 0 the opening reply, 1 a block reply or acknowledgement, 2 the
    // close reply.
    virtual void ProcessReceivedPacket(noxa::ByteView packet, int32_t state, uint32_t size) = 0;
    virtual void Overwrite() = 0;
    virtual void Resume() = 0;
    virtual void Rename(const std::string& newName) = 0;
    virtual void Pause() = 0;
    virtual void Cancel() = 0;

    // Logs the text of a result code; codes without one log nothing.
    static void LogErrorData(uint16_t code);

    // Whether the 1-second timer runs (tests).
    bool progressTimerRunning() const;

    // Replies carry no transfer of their own: those still on their way when
    // a transfer ended early (a close request sent after requests in
    // flight) would reach the next one. While an engine owes replies the
    // queue hands them to it and starts no other transfer, until they have
    // come or `kOwedRepliesLimit` has passed. Lock-free, so that the queue
    // may ask under its own lock.
    static constexpr std::chrono::seconds kOwedRepliesLimit{10};
    bool owesReplies() const { return owesReplies_; }
    // Called by the queue, under its lock, before it ends the element of an
    // engine it is about to pause or cancel, so that its worker starts
    // nothing in between; the pause or cancel then settles it. Engines
    // that never owe replies leave it.
    virtual void holdReplies() {}

protected:
    std::shared_ptr<PacketSender> connection() const { return connection_.get().lock(); }
    std::shared_ptr<FTPTransferDelegate> delegate() const { return delegate_.get().lock(); }
    void send(uint32_t type, noxa::Bytes body);
    void postEvent(uint32_t type, const std::string& text, int64_t size);
    // Sets the element's state and tells the queue about an end.
    void setState(int32_t state);

    // Progress figures, counted when a block is requested or sent.
    void startProgressTimer();
    void stopProgressTimer();
    void resetSpeed(int64_t total, int64_t counted);
    void countBytes(int64_t bytes);
    // One tick: the average over the slots written so far, the figures into
    // the element, the queue told.
    void progressTick();

    // Seconds since `TransferStartTime` times 60 000, truncated, and the
    // speed of `size` bytes over it.
    struct Timing {
        int64_t T = 0;
        double V = 0;
    };
    Timing transferTiming(int64_t size) const;

    // Keeps the element, also where the queue looks engines up without
    // this engine's mutex.
    void setItem(std::shared_ptr<FTPQueueElement> element) {
        queueItem = element;
        item_.set(std::move(element));
    }

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<FTPQueueElement> queueItem;
    platform::SteadyTime TransferStartTime{};
    bool cancel = false;
    std::atomic<bool> owesReplies_{false};

private:
    virtual int64_t speedRestart() const = 0;

    platform::Locked<std::shared_ptr<FTPQueueElement>> item_;
    platform::Locked<std::weak_ptr<PacketSender>> connection_;
    platform::Locked<std::weak_ptr<FTPTransferDelegate>> delegate_;
    platform::Timer speedTimer;
    bool timerRunning_ = false;
    int64_t speedRemoteFileSize = 0;
    int64_t speedBytesTransfered = 0;
    int64_t speedBytesTransferedTotal = 0;
    int64_t speedLastSpeedReached[5] = {};
    int32_t speedCurrentSpeedDivision = 0;
    bool speedFirstGroup = false;
};

}  // namespace viewer
