#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPQueueElement.h"
#include "viewer/files/FTPTransferEngine.h"
#include "viewer/files/VuFileReceive.h"
#include "viewer/files/VuFileSend.h"

namespace viewer {

// What the transfer queue tells the file-transfer screen. Called from the
// worker, the "ftp" queue or the caller's thread; the screen moves widget
// work to the main thread itself. Every operation has an empty default.
class FTPTransferQueueDelegate {
public:
    virtual ~FTPTransferQueueDelegate() = default;
    virtual void RestoreRenameSettingsToDefault() {}
    virtual void UpdateProgressViewStateColumn(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    virtual void UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    virtual void UpdateProgressView() {}
    // The local side changed (a download left the queue).
    virtual void ReSelectItemOnTreeToRefresh() {}
    // The remote side changed (an upload left the queue).
    virtual void RefreshRemoteFolder() {}
    // Asks overwrite, resume or rename; the answer comes back through
    // `OverWriteElement`, `ResumeElement`, `RenameElement` or a cancel.
    virtual void HandleFileConflict(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    virtual void AddFTPEvent(uint32_t /*type*/, const std::string& /*text*/, int64_t /*value*/, double /*real*/) {}
    virtual void ShowErrorMsg(const FTPAlert& /*alert*/) {}
    // Finishing actions of a completed download.
    virtual void OpenLocalFile(const std::string& /*path*/) {}
    virtual void RevealInFileViewer(const std::string& /*path*/) {}
};

// The transfer queue of the file-transfer tab: downloads and uploads of
// files and folders, one in transfer at a time across both directions. A
// worker thread starts the next waiting element, expands folders into their
// contents (remote folders through listings, local ones at once) and hands
// files to a `VuFileReceive` or `VuFileSend`; the replies 32 to 34 and 16 to
// 18 go to the engine of the element in transfer.
//
// Element states: 0 paused, 1 in transfer, 2 waiting, 3 done (also after a
// cancel), 4 failed. Elements in 3 or 4 are removed by the worker's
// clean-up; the finishing actions of a download (open, reveal, its entry's
// `onFinish`) run only when it completed. While a transfer that ended early
// still owes replies, they go to its engine and nothing new starts.
//
// Threads: the queue and the engine lists are guarded by `mutex_`; element
// fields are indivisible by themselves. Engines are called without
// `mutex_` held (they call back into the queue). The worker waits on
// `wake_` between passes, woken by every change that may let it start
// something; it polls every 0.5 s besides.
class FTPTransferQueue : public PacketReceiver,
                         public FTPTransferDelegate,
                         public std::enable_shared_from_this<FTPTransferQueue> {
public:
    static inline const std::vector<PacketRoute> kRoutes = {
        {16, 18, PacketQueue::FileTransfer},
        {32, 34, PacketQueue::FileTransfer},
    };

    // Registers `kRoutes` under "ftp-transfers".
    static std::shared_ptr<FTPTransferQueue> create(PacketRegistry& registry, std::weak_ptr<PacketSender> connection,
                                                    std::shared_ptr<FTPModel> model,
                                                    std::weak_ptr<FTPTransferQueueDelegate> view);
    FTPTransferQueue(std::weak_ptr<PacketSender> connection, std::shared_ptr<FTPModel> model,
                     std::weak_ptr<FTPTransferQueueDelegate> view);
    ~FTPTransferQueue() override;

    // A new connection for the transfers started from now on.
    void setVuConn(std::weak_ptr<PacketSender> connection);

    void receivePacket(uint32_t type, noxa::ByteView data) override;
    void connectionFlushed() override { StopFTPThread(); }

    // The worker thread.
    void StartFTPThread();
    void StopFTPThread();
    // One pass of the worker; true when it started an element (the worker
    // then goes on without waiting).
    bool DispatchPass();

    // Queue contents. Remote entries whose name could not be a local file
    // name ("", ".", "..", with "/" or NUL) are refused with a log line.
    void AddElementsToDownload(const FTPElementList& elements, const std::string& localFolder, bool openWhenFinish,
                               bool openInFinder);
    void AddElementsToUpload(const FTPElementList& elements, const std::string& remoteFolder);
    FTPQueueList GetCurrentItemsOnList() const;
    bool HasActiveElementOnQueue() const;
    bool HasPendingElementsOnQueue() const;

    // Control of elements.
    void PauseElementOnQueue(const std::shared_ptr<FTPQueueElement>& element);
    void PauseElementAndSetAsReady();
    void CancelElementOnQueue(const std::shared_ptr<FTPQueueElement>& element);
    void CancelSelectedElementsOnQueue(const FTPQueueList& elements);
    void CancelAllElementsOnQueue();
    void OverWriteElement(const std::shared_ptr<FTPQueueElement>& element);
    void ResumeElement(const std::shared_ptr<FTPQueueElement>& element);
    void RenameElement(const std::shared_ptr<FTPQueueElement>& element, const std::string& newName);
    // Removes elements in state 3 or 4, with their finishing actions;
    // true when it removed any.
    bool CleanUpOldElements();

    // The engine of an element, or none.
    std::shared_ptr<FTPTransferEngine> engineOf(const std::shared_ptr<FTPQueueElement>& element) const;

    // From the engines.
    void HandleFileConflict(const std::shared_ptr<FTPQueueElement>& element) override;
    void ShowErrorMsg(const FTPAlert& alert) override;
    void UpdateProgressQueueItem(const std::shared_ptr<FTPQueueElement>& element) override;
    void TransferEnded(const std::shared_ptr<FTPQueueElement>& element) override;
    void RepliesSettled() override;

private:
    std::shared_ptr<FTPTransferQueueDelegate> view() const { return view_.lock(); }
    void workerLoop(std::stop_token stop);
    void wake();
    std::shared_ptr<FTPTransferEngine> engineLocked(const std::shared_ptr<FTPQueueElement>& element) const;
    std::shared_ptr<FTPTransferEngine> itemInTransfer(int32_t operation) const;
    // An engine still owed replies of an ended transfer; under `mutex_`.
    bool anyOwedRepliesLocked() const;
    void startElement(const std::shared_ptr<FTPQueueElement>& element);
    bool startTransfer(const std::shared_ptr<FTPQueueElement>& element);

    platform::Locked<std::weak_ptr<PacketSender>> connection_;
    const std::shared_ptr<FTPModel> model_;
    const std::weak_ptr<FTPTransferQueueDelegate> view_;

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;
    FTPQueueList ftpQueue;
    std::vector<std::shared_ptr<VuFileReceive>> VuReceivedQueue;
    std::vector<std::shared_ptr<VuFileSend>> VuSendQueue;

    std::mutex threadMutex_;
    std::jthread ftpThread;
};

}  // namespace viewer
