/*
 * Runs the file-transfer queue: callers add download and upload elements under `mutex_`, and a
 * worker thread started by `StartFTPThread` keeps calling `DispatchPass`. Each pass starts the
 * first waiting element only when nothing is in transfer and no engine still owes replies. Folder
 * elements finish at once, after their contents are queued (uploads) or asked of the model
 * (downloads). File elements get a `VuFileReceive` or `VuFileSend` engine, which is kept and
 * reused on resume. Incoming packets go to the engine picked by `itemInTransfer`, engines report
 * back through the delegate methods at the end, and `CleanUpOldElements` removes finished and
 * failed elements and runs their screen actions outside the lock.
 */
#include "viewer/files/FTPTransferQueue.h"

#include <algorithm>

#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPTransferPackets.h"
#include "viewer/files/RemoteListingRequests.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

namespace packets = FTPTransferPackets;

// Goes through this so the queue is owned by a `shared_ptr` before it is registered;
// `startTransfer` uses `shared_from_this`, which needs that ownership.
std::shared_ptr<FTPTransferQueue> FTPTransferQueue::create(PacketRegistry& registry,
                                                           std::weak_ptr<PacketSender> connection,
                                                           std::shared_ptr<FTPModel> model,
                                                           std::weak_ptr<FTPTransferQueueDelegate> view) {
    auto queue = std::make_shared<FTPTransferQueue>(std::move(connection), std::move(model), std::move(view));
    registry.registerPackets("ftp-transfers", kRoutes, queue);
    return queue;
}

FTPTransferQueue::FTPTransferQueue(std::weak_ptr<PacketSender> connection, std::shared_ptr<FTPModel> model,
                                   std::weak_ptr<FTPTransferQueueDelegate> view)
    : connection_(std::move(connection)), model_(std::move(model)), view_(std::move(view)) {}

// The worker lambda captures `this`, so it is stopped before the members go away.
FTPTransferQueue::~FTPTransferQueue() { StopFTPThread(); }

// Only engines started later see this: `startTransfer` reads the connection each time it hands it
// to a new or resumed engine.
void FTPTransferQueue::setVuConn(std::weak_ptr<PacketSender> connection) { connection_.set(std::move(connection)); }

// --- worker -----------------------------------------------------------------

void FTPTransferQueue::StartFTPThread() {
    std::lock_guard lock(threadMutex_);
    // A call while the worker runs does nothing, so there is at most one worker.
    if (ftpThread.joinable()) return;
    ftpThread = std::jthread([this](std::stop_token stop) { workerLoop(stop); });
}

void FTPTransferQueue::StopFTPThread() {
    std::jthread stopping;
    {
        std::lock_guard lock(threadMutex_);
        // The thread is moved out under `threadMutex_` so a concurrent start or stop sees an empty
        // `ftpThread`; the join then happens without that lock held.
        stopping = std::move(ftpThread);
    }
    if (!stopping.joinable()) return;
    stopping.request_stop();
    // The stop is requested first and `wake` then sets `woken_`, so the worker's wait returns at
    // once instead of after the 0.5 s timeout.
    wake();
    // Called on the worker itself, a join would wait on its own thread, so it is detached;
    // otherwise the `jthread` destructor at the end of this scope joins it.
    if (stopping.get_id() == std::this_thread::get_id()) stopping.detach();
}

void FTPTransferQueue::wake() {
    {
        // Setting `woken_` under `mutex_` before notifying means a wake that lands between a pass
        // and the wait is not lost, because the wait predicate then sees it true.
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void FTPTransferQueue::workerLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (DispatchPass()) continue;
        // Nothing to start (empty, busy, or only paused elements): wait
        // for a change rather than spin.
        std::unique_lock lock(mutex_);
        // Returns on a wake, a stop request or after 500 ms; the flag is cleared under the same
        // lock so the next wake counts afresh.
        wake_.wait_for(lock, stop, std::chrono::milliseconds(500), [this] { return woken_; });
        woken_ = false;
    }
}

bool FTPTransferQueue::DispatchPass() {
    std::shared_ptr<FTPQueueElement> next;
    bool empty;
    {
        std::lock_guard lock(mutex_);
        empty = ftpQueue.empty();
        // One element is in transfer at a time across both directions: a new one is picked only
        // when none is active and no engine still owes replies of an ended transfer.
        const bool active = std::any_of(ftpQueue.begin(), ftpQueue.end(),
                                        [](const auto& e) { return e->State() == FTPQueueElement::kActive; });
        if (!empty && !active && !anyOwedRepliesLocked()) {
            // Takes the first waiting element in queue order; paused, finished and failed ones are
            // passed over.
            for (const auto& element : ftpQueue) {
                if (element->State() == FTPQueueElement::kQueued) {
                    next = element;
                    break;
                }
            }
        }
    }
    // An empty queue resets the rename settings on every pass, so at least every 0.5 s while idle.
    if (empty) {
        if (const auto screen = view()) screen->RestoreRenameSettingsToDefault();
        return false;
    }
    // Started outside `mutex_` because engines call back into the queue.
    if (next) startElement(next);
    // Clean-up runs on every non-empty pass, whether or not an element was started.
    if (CleanUpOldElements())
        if (const auto screen = view()) screen->UpdateProgressView();
    return next != nullptr;
}

void FTPTransferQueue::startElement(const std::shared_ptr<FTPQueueElement>& element) {
    const auto entry = element->Element();
    // An element whose entry is gone cannot start; it is marked failed and the next clean-up
    // removes it.
    if (!entry) {
        element->setState(FTPQueueElement::kFailed);
        return;
    }
    const std::string localPath = element->LocalPath();
    const std::string remotePath = element->RemotePath();
    // A remote folder is not transferred itself: it is marked done and completed at once, its
    // local folder is made if missing, and the model is asked for its remote contents with this
    // local path as their target.
    if (element->OperationType() == FTPQueueElement::kDownload && entry->isFolder()) {
        element->setState(FTPQueueElement::kFinished);
        element->setCompleted(true);
        if (!VuFtpFunctions::PathExists(localPath)) VuFtpFunctions::CreateFolderAtPath(localPath);
        model_->GetRemoteFoldersAndDownload(entry, localPath);
        model_->GetRemoteFiles(entry, true, localPath);
        return;
    }
    if (element->OperationType() == FTPQueueElement::kUpload && entry->isFolder()) {
        // A local folder is read at once; its subfolders and files are queued as uploads under the
        // folder's remote path, each expanded or sent in a later pass.
        auto folders = FTPModel::GetFoldersAtPath(localPath);
        auto files = FTPModel::GetFilesAtPath(localPath);
        entry->setSubfolders(folders);
        entry->setFiles(files);
        AddElementsToUpload(folders, remotePath);
        AddElementsToUpload(files, remotePath);
        element->setState(FTPQueueElement::kFinished);
        element->setCompleted(true);
        if (folders.empty() && files.empty()) {
            // A folder with contents comes into being with them; an empty
            // one has to be made.
            model_->CreateRemoteFolderOnPath(remotePath);
            if (const auto screen = view())
                screen->AddFTPEvent(SessionEventCodes::FTP_FOLDER_CREATED, remotePath, 0, 0);
        }
        return;
    }
    const bool download = element->OperationType() == FTPQueueElement::kDownload;
    if (download) noxa::log::info("FTPModel - Starting Download of element: {}", remotePath);
    // Marked active before the engine starts, so the next `DispatchPass` sees a transfer in
    // progress and starts nothing else.
    element->setState(FTPQueueElement::kActive);
    if (startTransfer(element)) {
        if (const auto screen = view()) screen->UpdateProgressViewStateColumn(element);
    } else {
        // A failed start leaves the element failed for the clean-up to remove.
        element->setState(FTPQueueElement::kFailed);
        noxa::log::error("FTPModel - Error starting {} of item on path: {}", download ? "download" : "upload",
                         download ? remotePath : localPath);
    }
}

bool FTPTransferQueue::startTransfer(const std::shared_ptr<FTPQueueElement>& element) {
    if (!element) return false;
    const bool download = element->OperationType() == FTPQueueElement::kDownload;
    noxa::log::info("FTPModel - Starting {}: {}", download ? "Download" : "Upload", element->Element()->Path());
    element->setState(FTPQueueElement::kActive);
    std::shared_ptr<FTPTransferEngine> engine;
    bool restarted = false;
    {
        std::lock_guard lock(mutex_);
        // An engine already tied to this element (one that was paused) is reused and told it is a
        // restart; otherwise a new engine is made and kept in the list for its direction, where
        // `engineLocked` and `itemInTransfer` look for it.
        engine = engineLocked(element);
        restarted = engine != nullptr;
        if (!engine) {
            if (download) {
                auto made = VuFileReceive::create();
                VuReceivedQueue.push_back(made);
                engine = made;
            } else {
                auto made = VuFileSend::create();
                VuSendQueue.push_back(made);
                engine = made;
            }
        }
    }
    if (restarted) noxa::log::info("FTPModel - Item found on queue - Resuming it...");
    else noxa::log::info("FTPModel - Item not on queue - Adding it...");
    // Delegate and connection are set on every start, so a resumed engine uses the connection
    // current now.
    engine->setDelegate(std::static_pointer_cast<FTPTransferDelegate>(shared_from_this()));
    engine->setConnetion(connection_.get());
    engine->ProcessFileInitialize(element, element->LocalPath(), element->RemotePath(), restarted);
    return true;
}

bool FTPTransferQueue::CleanUpOldElements() {
    FTPQueueList removed;
    {
        std::lock_guard lock(mutex_);
        // Walks back from the end: `erase` returns the element after the erased one and the next
        // decrement steps to the one before, so none is skipped; `removed` ends up in reverse
        // queue order.
        for (auto it = ftpQueue.end(); it != ftpQueue.begin();) {
            --it;
            const int32_t state = (*it)->State();
            if (state == FTPQueueElement::kFinished || state == FTPQueueElement::kFailed) {
                removed.push_back(*it);
                it = ftpQueue.erase(it);
            }
        }
    }
    const auto screen = view();
    // Screen calls and `onFinish` run after the lock is released.
    for (const auto& element : removed) {
        const auto entry = element->Element();
        if (element->OperationType() == FTPQueueElement::kDownload) {
            // Opening, revealing or printing a file that did not arrive
            // whole would show the technician something else.
            if (entry && element->Completed() && element->State() == FTPQueueElement::kFinished) {
                const std::string localPath = element->LocalPath();
                // Folders are never opened, only revealed.
                if (element->OpenWhenFinish() && !entry->isFolder() && screen) screen->OpenLocalFile(localPath);
                if (element->OpenInFinder() && !localPath.empty() && screen) screen->RevealInFileViewer(localPath);
                if (const auto onFinish = entry->onFinish()) onFinish(localPath);
            }
            // Every removed download refreshes the local tree and every removed upload the remote
            // folder, once per element.
            if (screen) screen->ReSelectItemOnTreeToRefresh();
        } else if (screen) {
            screen->RefreshRemoteFolder();
        }
    }
    return !removed.empty();
}

// --- contents ---------------------------------------------------------------

void FTPTransferQueue::AddElementsToDownload(const FTPElementList& elements, const std::string& localFolder,
                                             bool openWhenFinish, bool openInFinder) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : elements) {
            if (!entry) continue;
            const std::string name = entry->Name();
            // The name becomes a local path: one entry of the chosen folder
            // and nothing else, at every level of a folder download.
            if (!noxa::isPlainFileName(name)) {
                noxa::log::warning("FTPModel::AddElementsToDownload - refused remote name '{}'", name);
                continue;
            }
            auto element = std::make_shared<FTPQueueElement>();
            element->setElement(entry);
            element->setOperationType(FTPQueueElement::kDownload);
            element->setState(FTPQueueElement::kQueued);
            element->setRemotePath(entry->Path());
            // Example: folder "/home/u/dl" and name "a.txt" give the local path
            // "/home/u/dl/a.txt"; the remote path is the entry's own path.
            element->setLocalPath(localFolder + "/" + name);
            element->setProgress(0);
            element->setOpenWhenFinish(openWhenFinish);
            element->setOpenInFinder(openInFinder);
            ftpQueue.push_back(std::move(element));
        }
    }
    // Woken after the lock is released, since `wake` takes `mutex_` itself.
    wake();
}

void FTPTransferQueue::AddElementsToUpload(const FTPElementList& elements, const std::string& remoteFolder) {
    // The separator comes from the session type; example: folder "/srv" with '/' and name "a.txt"
    // give the remote path "/srv/a.txt", and the local path is the entry's own.
    const char separator = remoteSeparator(model_->sessionType());
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : elements) {
            if (!entry) continue;
            auto element = std::make_shared<FTPQueueElement>();
            element->setElement(entry);
            element->setOperationType(FTPQueueElement::kUpload);
            element->setState(FTPQueueElement::kQueued);
            element->setRemotePath(remoteFolder + separator + entry->Name());
            element->setLocalPath(entry->Path());
            element->setProgress(0);
            noxa::log::info("FTPModel::AddElementsToUpload - LocalPath: {} andRemotePath: {}", element->LocalPath(),
                            element->RemotePath());
            ftpQueue.push_back(std::move(element));
        }
    }
    wake();
}

FTPQueueList FTPTransferQueue::GetCurrentItemsOnList() const {
    std::lock_guard lock(mutex_);
    // Returns a copy of the list, but the elements are shared, so their states can still change
    // after the lock is released.
    return ftpQueue;
}

bool FTPTransferQueue::HasActiveElementOnQueue() const {
    std::lock_guard lock(mutex_);
    return std::any_of(ftpQueue.begin(), ftpQueue.end(),
                       [](const auto& e) { return e->State() == FTPQueueElement::kActive; });
}

// Paused counts as pending; finished and failed do not.
bool FTPTransferQueue::HasPendingElementsOnQueue() const {
    std::lock_guard lock(mutex_);
    return std::any_of(ftpQueue.begin(), ftpQueue.end(), [](const auto& e) {
        const int32_t s = e->State();
        return s == FTPQueueElement::kPaused || s == FTPQueueElement::kActive || s == FTPQueueElement::kQueued;
    });
}

// --- engines and packets ----------------------------------------------------

std::shared_ptr<FTPTransferEngine> FTPTransferQueue::engineLocked(
    const std::shared_ptr<FTPQueueElement>& element) const {
    if (!element) return nullptr;
    if (element->OperationType() == FTPQueueElement::kDownload) {
        for (const auto& engine : VuReceivedQueue)
            if (engine->getFTPItem() == element) return engine;
    } else {
        for (const auto& engine : VuSendQueue)
            if (engine->getFTPItem() == element) return engine;
    }
    return nullptr;
}

std::shared_ptr<FTPTransferEngine> FTPTransferQueue::engineOf(const std::shared_ptr<FTPQueueElement>& element) const {
    std::lock_guard lock(mutex_);
    return engineLocked(element);
}

bool FTPTransferQueue::anyOwedRepliesLocked() const {
    return std::any_of(VuReceivedQueue.begin(), VuReceivedQueue.end(), [](auto& e) { return e->owesReplies(); }) ||
           std::any_of(VuSendQueue.begin(), VuSendQueue.end(), [](auto& e) { return e->owesReplies(); });
}

std::shared_ptr<FTPTransferEngine> FTPTransferQueue::itemInTransfer(int32_t operation) const {
    std::lock_guard lock(mutex_);
    // Replies still owed to an ended transfer come before any of the next.
    if (operation == FTPQueueElement::kDownload) {
        for (const auto& engine : VuReceivedQueue)
            if (engine->owesReplies()) return engine;
    } else {
        for (const auto& engine : VuSendQueue)
            if (engine->owesReplies()) return engine;
    }
    // Otherwise the engine of the first active element of this direction; none when the active one
    // goes the other way.
    for (const auto& element : ftpQueue)
        if (element->OperationType() == operation && element->State() == FTPQueueElement::kActive)
            return engineLocked(element);
    return nullptr;
}

void FTPTransferQueue::receivePacket(uint32_t type, noxa::ByteView data) {
    int32_t operation;
    int32_t step;
    switch (type) {
    // Each direction's request, block and close packets become steps 0, 1 and 2 for its engine;
    // any other type is ignored.
    case packets::kUploadRequest: operation = FTPQueueElement::kUpload, step = 0; break;
    case packets::kUploadBlock: operation = FTPQueueElement::kUpload, step = 1; break;
    case packets::kUploadClose: operation = FTPQueueElement::kUpload, step = 2; break;
    case packets::kDownloadRequest: operation = FTPQueueElement::kDownload, step = 0; break;
    case packets::kDownloadBlock: operation = FTPQueueElement::kDownload, step = 1; break;
    case packets::kDownloadClose: operation = FTPQueueElement::kDownload, step = 2; break;
    default: return;
    }
    // Only the element in transfer gets replies, and the engine that is
    // still owed some: others of a paused or cancelled one are dropped.
    if (const auto engine = itemInTransfer(operation))
        engine->ProcessReceivedPacket(data, step, static_cast<uint32_t>(data.size()));
}

// --- control ----------------------------------------------------------------

void FTPTransferQueue::PauseElementOnQueue(const std::shared_ptr<FTPQueueElement>& element) {
    // Elements are matched by their entry's path, so the queue elements for the same path are
    // handled together.
    if (!element || !element->Element()) return;
    const std::string path = element->Element()->Path();
    std::shared_ptr<FTPTransferEngine> toPause;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : ftpQueue) {
            const auto entry = e->Element();
            if (!entry || entry->Path() != path) continue;
            // Pausing toggles: a paused element for this path goes back to waiting and the scan
            // goes on.
            if (e->State() == FTPQueueElement::kPaused) {
                noxa::log::info("FTPModel::PauseElementOnQueue - Element found on Queue - UnPausing it...");
                e->setState(FTPQueueElement::kQueued);
                continue;
            }
            // Its replies are held first so packets still arriving are not taken as the next
            // transfer's; the scan stops here and the engine is paused once the lock is released.
            if (auto engine = engineLocked(e)) {
                engine->holdReplies();
                e->setState(FTPQueueElement::kPaused);
                noxa::log::info("FTPModel::PauseElementOnQueue - Element found on Queue - Pausing it...");
                toPause = std::move(engine);
                break;
            }
            // An element without an engine only changes state.
            e->setState(FTPQueueElement::kPaused);
        }
    }
    if (toPause) toPause->Pause();
    wake();
}

void FTPTransferQueue::PauseElementAndSetAsReady() {
    noxa::log::debug("FTPModel::PauseElementAndSetAsReady - Called...");
    std::shared_ptr<FTPQueueElement> active;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : ftpQueue)
            if (e->State() == FTPQueueElement::kActive) {
                active = e;
                break;
            }
    }
    if (!active) return;
    // The active element is paused with its engine kept, then set back to waiting, so a later pass
    // restarts it on the same engine with the restart flag.
    PauseElementOnQueue(active);
    active->setState(FTPQueueElement::kQueued);
    wake();
}

void FTPTransferQueue::CancelElementOnQueue(const std::shared_ptr<FTPQueueElement>& element) {
    if (!element || !element->Element()) return;
    const std::string path = element->Element()->Path();
    std::vector<std::shared_ptr<FTPTransferEngine>> engines;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : ftpQueue) {
            const auto entry = e->Element();
            // Cancelled elements become finished without being completed, so clean-up removes them
            // without finishing actions; already finished ones are left alone.
            if (!entry || entry->Path() != path || e->State() == FTPQueueElement::kFinished) continue;
            if (auto engine = engineLocked(e)) {
                engine->holdReplies();
                engines.push_back(std::move(engine));
            }
            e->setState(FTPQueueElement::kFinished);
        }
    }
    // Engines are cancelled after the lock is released, since they call back into the queue.
    for (const auto& engine : engines) engine->Cancel();
    wake();
}

void FTPTransferQueue::CancelSelectedElementsOnQueue(const FTPQueueList& elements) {
    for (const auto& element : elements) CancelElementOnQueue(element);
}

void FTPTransferQueue::CancelAllElementsOnQueue() {
    std::vector<std::shared_ptr<FTPTransferEngine>> engines;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : ftpQueue) {
            // Every element becomes finished, but only those not finished yet have their engine
            // held and cancelled.
            if (e->State() != FTPQueueElement::kFinished)
                if (auto engine = engineLocked(e)) {
                    engine->holdReplies();
                    engines.push_back(std::move(engine));
                }
            e->setState(FTPQueueElement::kFinished);
        }
    }
    for (const auto& engine : engines) engine->Cancel();
    wake();
}

void FTPTransferQueue::OverWriteElement(const std::shared_ptr<FTPQueueElement>& element) {
    // These carry the answer to a file conflict; with no engine for the element the answer is
    // dropped.
    if (const auto engine = engineOf(element)) engine->Overwrite();
}

void FTPTransferQueue::ResumeElement(const std::shared_ptr<FTPQueueElement>& element) {
    if (const auto engine = engineOf(element)) engine->Resume();
}

void FTPTransferQueue::RenameElement(const std::shared_ptr<FTPQueueElement>& element, const std::string& newName) {
    if (const auto engine = engineOf(element)) engine->Rename(newName);
}

// --- from the engines ---------------------------------------------------------

void FTPTransferQueue::HandleFileConflict(const std::shared_ptr<FTPQueueElement>& element) {
    if (const auto screen = view()) screen->HandleFileConflict(element);
}

void FTPTransferQueue::ShowErrorMsg(const FTPAlert& alert) {
    // An alert with an empty message key is not shown.
    if (alert.messageKey.empty()) return;
    if (const auto screen = view()) screen->ShowErrorMsg(alert);
}

void FTPTransferQueue::UpdateProgressQueueItem(const std::shared_ptr<FTPQueueElement>& element) {
    if (!element) return;
    if (const auto screen = view()) screen->UpdateProgressViewProgressColumn(element);
}

// An ended transfer or settled replies may let the worker start the next element, so it is woken
// instead of left to the poll.
void FTPTransferQueue::TransferEnded(const std::shared_ptr<FTPQueueElement>& /*element*/) { wake(); }

void FTPTransferQueue::RepliesSettled() { wake(); }

}  // namespace viewer
