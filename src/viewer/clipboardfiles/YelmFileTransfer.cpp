/*
 * Runs clipboard file copy in both directions for one session. To offer local files, it lists the
 * copied URLs and keeps a map from each offered path to its resolved target. It then answers the
 * peer's open and read requests from one read channel at a time. To paste remote files, it hands
 * out a placeholder and watches folders for that placeholder being pasted; it then removes the
 * placeholder and fetches each listed file in turn through the download service into a write
 * channel. Peer messages and offer and download state live on `fileTransferQueue_`, while the
 * observer, the remote file, the watched folders and the presenter are used through the main
 * executor.
 */
#include "viewer/clipboardfiles/YelmFileTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "noxautils/dates/Dates.h"
#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"

namespace viewer {

namespace log = noxa::log;
namespace fs = std::filesystem;
using platform::AsyncOutcome;
using platform::AsyncSource;
using platform::AsyncTask;
using platform::Done;

namespace {

constexpr const char* kChannelClosed = "A file channel was closed";

// The local path of a file URL ("file:///a%20b" is "/a b"); nothing for
// any other URL.
std::optional<std::string> pathOfFileUrl(const std::string& url) {
    constexpr std::string_view kScheme = "file://";
    if (!url.starts_with(kScheme)) return std::nullopt;
    std::string path;
    for (size_t i = kScheme.size(); i < url.size(); ++i) {
        // A '%' needs two hex digits after it; otherwise it is kept as it is, so "a%2" stays
        // "a%2".
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(uint8_t(url[i + 1])) &&
            std::isxdigit(uint8_t(url[i + 2]))) {
            path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path;
}

// An empty regular file at `path`, replacing a file there; never through a
// symbolic link.
bool createEmptyFile(const fs::path& path) {
    // O_TRUNC empties an existing file, and O_NOFOLLOW makes the open fail when the last part of
    // the path is a symbolic link. The mode is further reduced by the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::error("YelmFileTransfer - Unable to create {}: {}", path.string(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

void setModificationDate(const fs::path& path, noxa::FileDate date) {
    // The access time is left as it is (UTIME_OMIT); the modification time gets the date's count
    // as whole seconds, with no fraction.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(date.time_since_epoch().count()), 0}};
    // AT_SYMLINK_NOFOLLOW sets the date on a link itself instead of on its target.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        log::error("YelmFileTransfer - Unable to set the date of {}: {}", path.string(), std::strerror(errno));
    }
}

}  // namespace

std::shared_ptr<YelmFileTransfer> YelmFileTransfer::initWithVuConnection(std::weak_ptr<PacketSender> connection,
                                                                         Options options) {
    return std::shared_ptr<YelmFileTransfer>(new YelmFileTransfer(std::move(connection), std::move(options)));
}

YelmFileTransfer::YelmFileTransfer(std::weak_ptr<PacketSender> connection, Options options)
    : connection_(std::move(connection)),
      options_(std::move(options)),
      fileTransferQueue_(std::make_shared<platform::SerialQueue>("com.yelm.fileTransfer")) {}

YelmFileTransfer::~YelmFileTransfer() {
    // The watcher belongs to the main thread.
    if (!observer_) return;
    // Off the main thread, the observer is moved into an empty block posted to the main queue, so
    // its last reference is released there. On the main thread, or with no main queue, it is
    // destroyed along with the member.
    const auto main = platform::MainQueue::current();
    if (main && !main->isCurrent()) {
        main->async([observer = std::shared_ptr<platform::FileSystemObserver>(std::move(observer_))] {});
    }
}

// Logs the description and builds the error with the same text.
platform::AsyncError YelmFileTransfer::error(std::string description) const {
    log::error("YelmFileTransfer - {}", description);
    return {"YelmFileTransfer", 0, std::move(description)};
}

void YelmFileTransfer::onMain(std::function<void(YelmFileTransferPresenter&)> work) {
    // Without a presenter the work is dropped. The presenter is captured as a shared pointer, so
    // it lives until the block has run.
    if (!options_.presenter) return;
    platform::mainExecutor()([presenter = options_.presenter, work = std::move(work)] { work(*presenter); });
}

void YelmFileTransfer::showUploadError(const std::string& description) {
    onMain([description](YelmFileTransferPresenter& presenter) { presenter.showUploadError(description); });
}

// Routing ----------------------------------------------------------------

void YelmFileTransfer::processClipboardModuleData(noxa::ByteView data) {
    // The bytes are copied because the view need not outlive this call; the routing then runs on
    // the transfer queue along with all other service state.
    fileTransferQueue_->async([weak = weak_from_this(), message = noxa::Bytes(data.begin(), data.end())] {
        const auto self = weak.lock();
        const auto kind = ClipboardModule::kindOf(message);
        // Messages shorter than a header, and messages arriving after this object is gone, are
        // dropped.
        if (!self || !kind) return;
        if (*kind == ClipboardModule::kFileOpen) {
            // An open request comes from a peer that wants one of our offered files, so it goes to
            // the upload service. An open reply answers our own request, so it goes to the
            // download service. An open with no body byte goes to neither.
            const auto reply = ClipboardModule::isOpenReply(message);
            if (reply == false && self->uploadService_) self->uploadService_->processClipboardModuleData(message);
            if (reply == true && self->downloadService_) self->downloadService_->processClipboardModuleData(message);
            return;
        }
        // Reads, data replies and any other kinds are passed to each service that exists.
        if (self->downloadService_) self->downloadService_->processClipboardModuleData(message);
        if (self->uploadService_) self->uploadService_->processClipboardModuleData(message);
    });
}

// Offer ------------------------------------------------------------------

void YelmFileTransfer::performUpload(const std::vector<std::string>& fileUrls) {
    // The list is copied into the block, which runs on the transfer queue.
    fileTransferQueue_->async([weak = weak_from_this(), fileUrls] {
        if (const auto self = weak.lock()) self->performUploadBlock(fileUrls);
    });
}

void YelmFileTransfer::performUploadBlock(const std::vector<std::string>& fileUrls) {
    // Each offer gets a new channel queue and upload service, and drops the open channel and the
    // earlier offer. Requests against an earlier offer therefore find no file.
    uploadFileChannelQueue_ = std::make_shared<platform::SerialQueue>("com.yelm.filetransfer.filechannel.upload");
    uploadService_ = YelmFileTransferUploadService::initWithConnection(connection_, weak_from_this(),
                                                                       platform::executorOf(fileTransferQueue_));
    uploadFileChannel_.reset();
    offeredFiles_.clear();
    // Without a callback, the peer is taken to be a Windows peer.
    const bool windowsPeer = !options_.isWindowsPeer || options_.isWindowsPeer();
    std::vector<RemoteFileItem> entries;
    for (const auto& url : fileUrls) {
        const auto path = pathOfFileUrl(url);
        if (!path) {
            log::error("YelmFileTransfer::performUploadBlock - {} is not a local file", url);
            continue;
        }
        auto listed = generateFilesFromPath(*path, "", windowsPeer);
        std::move(listed.begin(), listed.end(), std::back_inserter(entries));
    }
    for (const auto& entry : entries) {
        const auto item = YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(entry);
        std::error_code error;
        const fs::path resolved = fs::canonical(item.fullPath(), error);
        // Only files whose path resolves are offered; directories are listed to the peer but never
        // opened. The key is the path as the peer will name it, and the value is where that path
        // resolved to at offer time.
        if (!item.isDirectory() && !error) offeredFiles_[item.fullPath()] = resolved;
    }
    log::info("YelmFileTransfer::performUploadBlock - {} entries offered", entries.size());
    uploadService_->sendFilesData(ClipboardFiles::encodeFilesData(entries));
}

AsyncTask<Done> YelmFileTransfer::openFile(const std::string& path) {
    // Only a file of the current offer, by the very path offered, and only
    // while that path still leads to the file offered.
    const auto offered = offeredFiles_.find(path);
    std::error_code resolveError;
    // `canonical` gives an empty path on failure, which never equals a stored target, so a
    // vanished file is refused. A path whose link now points elsewhere than at offer time resolves
    // differently and is refused too.
    if (offered == offeredFiles_.end() || fs::canonical(path, resolveError) != offered->second) {
        return AsyncTask<Done>::fromError(error("Refused to open " + path + ": it is not an offered file"));
    }
    auto channel = YelmFileReadChannel::initWithPath(path, uploadFileChannelQueue_);
    if (!channel) {
        auto failure = error("failed to create a channel for " + path);
        showUploadError(failure.description);
        return AsyncTask<Done>::fromError(std::move(failure));
    }
    // Replaces any channel still open, so one offered file is read at a time.
    uploadFileChannel_ = std::move(channel);
    return AsyncTask<Done>::fromValue({});
}

AsyncTask<noxa::Bytes> YelmFileTransfer::readFileWithOffset(uint64_t offset, uint64_t bytesToRead) {
    if (!uploadFileChannel_) {
        auto failure = error(kChannelClosed);
        showUploadError(failure.description);
        return AsyncTask<noxa::Bytes>::fromError(std::move(failure));
    }
    AsyncSource<noxa::Bytes> source;
    // The channel is captured so that the end-of-file check below closes only this channel, not
    // one opened by a later `openFile`.
    const auto channel = uploadFileChannel_;
    channel->readFileWithOffset(offset, bytesToRead)
        .then(platform::executorOf(fileTransferQueue_),
              [weak = weak_from_this(), channel, source](const AsyncOutcome<YelmFileReadChannelResult>& outcome) mutable {
                  const auto self = weak.lock();
                  // A failed read is shown to the technician and passed on with the same error.
                  if (!outcome.succeeded()) {
                      if (self) self->showUploadError(outcome.error.description);
                      source.trySetOutcome(AsyncOutcome<noxa::Bytes>::failure(outcome.error));
                      return;
                  }
                  // Reaching the end releases the channel, so any further read before the next
                  // open fails with the closed-channel error.
                  if (outcome.value->isEOF && self && self->uploadFileChannel_ == channel) {
                      self->uploadFileChannel_.reset();
                  }
                  source.trySetValue(outcome.value->fileData);
              });
    return source.task();
}

void YelmFileTransfer::closeFile() { uploadFileChannel_.reset(); }

// Placeholder and watching --------------------------------------------------

RemoteFilePlaceholder YelmFileTransfer::remoteFilesCopied(std::vector<RemoteFileItem> items) {
    std::vector<YelmRemoteFileItem> parsed;
    parsed.reserve(items.size());
    for (const auto& entry : items) parsed.push_back(YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(entry));
    auto remoteFile = YelmRemoteFile::initWithFileItems(std::move(parsed));
    if (!remoteFile) return {};
    // The placeholder is built here, before the main-thread work below runs; it is empty when the
    // item list yields no remote file.
    RemoteFilePlaceholder placeholder{remoteFile->identifier(), remoteFile->fileUrl()};
    platform::mainExecutor()([weak = weak_from_this(), remoteFile = std::move(remoteFile)]() mutable {
        const auto self = weak.lock();
        if (!self) return;
        self->remoteFile_ = std::move(remoteFile);
        // The observer is made once. It watches the paste folders (the given list, or else home,
        // Desktop, Documents and Downloads) plus every folder added through `watchFolder`. Later
        // copies only replace the remote file and the callback.
        if (!self->observer_) {
            self->observer_ = self->options_.makeObserver ? self->options_.makeObserver()
                                                          : platform::makeInotifyFileSystemObserver();
            // Without an observer the remote file is kept but nothing is watched, so a paste does
            // not start a download.
            if (!self->observer_) return;
            const fs::path home = platform::Paths::home();
            const auto folders = self->options_.pasteFolders.value_or(
                std::vector<fs::path>{home, home / "Desktop", platform::Paths::documents(), home / "Downloads"});
            for (const auto& folder : folders) self->observer_->addLookupPath(folder);
            for (const auto& folder : self->extraFolders_) self->observer_->addLookupPath(folder);
        }
        // The callback holds only a weak reference, so the observer does not keep this object
        // alive.
        self->observer_->setFileSystemCallback([weak = self->weak_from_this()](const auto& events) {
            if (const auto held = weak.lock()) held->handleEvents(events);
        });
    });
    return placeholder;
}

void YelmFileTransfer::watchFolder(const fs::path& folder) {
    platform::mainExecutor()([weak = weak_from_this(), folder] {
        const auto self = weak.lock();
        if (!self) return;
        // The file tab reports its folder at every refresh: keep one entry.
        if (std::find(self->extraFolders_.begin(), self->extraFolders_.end(), folder) != self->extraFolders_.end())
            return;
        self->extraFolders_.push_back(folder);
        // With no observer yet, the folder is still kept, and it is added when an observer is
        // made.
        if (self->observer_) self->observer_->addLookupPath(folder);
    });
}

void YelmFileTransfer::stopWatching() {
    platform::mainExecutor()([weak = weak_from_this()] {
        // Releasing the observer ends watching; the next `remoteFilesCopied` makes a new one.
        if (const auto self = weak.lock()) self->observer_.reset();
    });
}

void YelmFileTransfer::handleEvents(const std::vector<platform::FileSystemEvent>& events) {
    namespace flags = platform::FileSystemEventFlags;
    for (const auto& event : events) {
        // Events other than creation are skipped, as are events flagged `kOwnEvent` and every
        // event while no remote file is held.
        if (!remoteFile_ || !(event.flags & flags::kItemCreated) || (event.flags & flags::kOwnEvent)) continue;
        // A match is a created item named like the placeholder's identifier, in any watched
        // folder. Each match starts its own download, and that download's task is not kept.
        if (fs::path(event.path).filename() != remoteFile_->identifier()) continue;
        performDownload(remoteFile_, event.path);
    }
}

// Paste -----------------------------------------------------------------

AsyncTask<Done> YelmFileTransfer::performDownload(const std::shared_ptr<YelmRemoteFile>& remoteFile,
                                                  const fs::path& pastedPath) {
    log::info("YelmFileTransfer::performDownload - Pasted at {}", pastedPath.string());
    // A new paste replaces the cancellation source, so the replace dialog's cancel acts on the
    // latest paste.
    auto cancellation = std::make_shared<platform::CancellationTokenSource>();
    cancellationSource_ = cancellation;

    std::error_code removeError;
    // The placeholder is removed first; a failure is logged, but the paste goes on.
    if (!fs::remove(pastedPath, removeError)) {
        log::error("YelmFileTransfer::performDownload - Failed to remove item at path: {}, error: {}",
                   pastedPath.string(), removeError.message());
    }
    const fs::path base = pastedPath.parent_path();
    std::vector<YelmLocalFileItem> files;
    for (const auto& item : remoteFile->items()) {
        const auto local = item.localPathBelow(base);
        // Entries whose local path cannot be formed, or would land outside the folder the
        // placeholder was pasted into, are left out.
        if (!local || !noxa::resolvesInside(base, *local)) {
            log::error("YelmFileTransfer::performDownload - The entry \"{}\" in \"{}\" does not name a place in {}; "
                       "left out",
                       item.name(), item.relativePath(), base.string());
            continue;
        }
        // Directories are created at once and not fetched. Creation errors are ignored here; they
        // surface later when a file inside cannot be created.
        if (item.isDirectory()) {
            std::error_code ignored;
            fs::create_directories(*local, ignored);
            continue;
        }
        // Lists name the folders before their contents; one that does not
        // still gets the file's folder.
        std::error_code ignored;
        fs::create_directories(local->parent_path(), ignored);
        files.push_back({item, *local});
    }
    // The files are fetched in the reverse of the listed order, and the progress list below
    // follows that same order.
    std::reverse(files.begin(), files.end());

    std::vector<YelmRemoteFileItem> order;
    for (const auto& file : files) order.push_back(file.remoteFileItem);
    if (options_.presenter) {
        // The progress window's cancel requests cancellation of this paste and then closes the
        // window on the main thread.
        options_.presenter->showProgress(order, [cancellation, weak = std::weak_ptr(options_.presenter)] {
            cancellation->cancel();
            platform::mainExecutor()([weak] {
                if (const auto presenter = weak.lock()) presenter->closeProgress();
            });
        });
    }

    AsyncSource<Done> overall;
    AsyncSource<Done> finished;
    // The outcome is reported on the main thread before `finished` settles. A failure shows the
    // paste error, or just closes the progress when there is no window; success or cancellation
    // closes the progress.
    overall.task().then(platform::mainExecutor(), [presenter = options_.presenter, finished](const AsyncOutcome<Done>& outcome) mutable {
        if (outcome.failed()) {
            log::error("YelmFileTransfer::performDownload - {}", outcome.error.description);
            if (presenter && presenter->hasProgressWindow()) {
                presenter->showPasteError(outcome.error.description, [presenter] { presenter->closeProgress(); });
            } else if (presenter) {
                presenter->closeProgress();
            }
        } else {
            if (presenter) presenter->closeProgress();
            log::info("YelmFileTransfer::performDownload - The files were downloaded");
        }
        finished.trySetOutcome(outcome);
    });
    // Download state is set up on the transfer queue: each paste gets a new download service and
    // asks again about existing files.
    fileTransferQueue_->async([weak = weak_from_this(), files = std::move(files), token = cancellation->token(), overall]() mutable {
        const auto self = weak.lock();
        if (!self) {
            overall.trySetCancelled();
            return;
        }
        self->downloadService_ = YelmFileTransferDownloadService::initWithConnection(
            self->connection_, self->weak_from_this(), platform::executorOf(self->fileTransferQueue_));
        self->isReplaceAllChecked_ = false;
        self->downloadFiles(std::move(files), token, overall);
    });
    return finished.task();
}

void YelmFileTransfer::downloadFiles(std::vector<YelmLocalFileItem> files, platform::CancellationToken token,
                                     AsyncSource<Done> overall) {
    // A paste with no files left after the checks above ends as cancelled, not as a success.
    if (token.isCancellationRequested() || files.empty()) {
        overall.trySetCancelled();
        return;
    }
    // Each paste writes through a fresh queue for its write channels.
    downloadFileChannelQueue_ = std::make_shared<platform::SerialQueue>("com.yelm.filetransfer.filechannel.download");
    downloadNext(std::make_shared<std::vector<YelmLocalFileItem>>(std::move(files)), 0, std::move(token),
                 std::move(overall));
}

void YelmFileTransfer::downloadNext(std::shared_ptr<std::vector<YelmLocalFileItem>> files, size_t index,
                                    platform::CancellationToken token, AsyncSource<Done> overall) {
    // The paste succeeds only past the last index, and `overall` keeps whichever outcome was set
    // first.
    if (index == files->size()) {
        overall.trySetValue({});
        return;
    }
    const YelmLocalFileItem& item = (*files)[index];
    onMain([index](YelmFileTransferPresenter& presenter) { presenter.setCurrentFile(index); });
    const auto queue = platform::executorOf(fileTransferQueue_);
    // Every outcome moves on to the next file. A failure or cancellation is recorded first, so the
    // final success is ignored. For example, with three files where the second fails, the third is
    // still fetched and the paste ends with the second file's error.
    const auto next = [weak = weak_from_this(), files, index, token, overall](const AsyncOutcome<Done>& outcome) {
        if (outcome.failed()) overall.trySetError(outcome.error);
        if (outcome.cancelled()) overall.trySetCancelled();
        if (const auto self = weak.lock()) {
            self->downloadNext(files, index + 1, token, overall);
        } else {
            overall.trySetCancelled();
        }
    };
    checkExistingFile(item, token).then(queue, [weak = weak_from_this(), item, token, next, queue](
                                                     const AsyncOutcome<std::optional<YelmLocalFileItem>>& checked) mutable {
        const auto self = weak.lock();
        if (!self) return;
        // A value means the file is to be fetched; an empty value means it was skipped.
        if (checked.succeeded() && checked.value->has_value()) {
            log::info("YelmFileTransfer::downloadFiles - Start downloading a file: {}", item.remoteFileItem.fullPath());
            self->downloadFile(item, token).then(queue, [item, next](const AsyncOutcome<Done>& fetched) mutable {
                if (fetched.succeeded()) {
                    // The date first: an immutable file takes no new date.
                    setModificationDate(item.localPath, item.remoteFileItem.date());
                    YelmFileAttributesConverter::setAttributes(item.remoteFileItem.attributes(), item.localPath);
                }
                next(fetched);
            });
            return;
        }
        // Skipped or cancelled: the file counts as done.
        const auto size = uint64_t(std::max<int64_t>(item.remoteFileItem.size(), 0));
        self->onMain([size](YelmFileTransferPresenter& presenter) { presenter.offsetUpdatedForCurrentFile(size); });
        next(checked.failed() ? AsyncOutcome<Done>::failure(checked.error)
                              : checked.cancelled() ? AsyncOutcome<Done>::cancellation() : AsyncOutcome<Done>::success({}));
    });
}

AsyncTask<std::optional<YelmLocalFileItem>> YelmFileTransfer::checkExistingFile(const YelmLocalFileItem& item,
                                                                                const platform::CancellationToken& token) {
    using Result = std::optional<YelmLocalFileItem>;
    // Once cancellation is requested, every remaining file takes this path, so the chain runs to
    // the end at once with each file counted as done.
    if (token.isCancellationRequested()) return AsyncTask<Result>::cancelled();
    std::error_code error;
    // `symlink_status` counts a link as existing even when its target is gone. A file that is
    // absent is fetched without asking, and so is any file once Replace was chosen with
    // apply-to-all.
    if (!fs::exists(fs::symlink_status(item.localPath, error)) || isReplaceAllChecked_) {
        return AsyncTask<Result>::fromValue(item);
    }
    log::info("YelmFileTransfer::checkExistingFile - The file is already exists");
    AsyncSource<Result> source;
    platform::mainExecutor()([weak = weak_from_this(), presenter = options_.presenter, item, source]() mutable {
        // With no progress window to ask in, an existing file is replaced.
        if (!presenter || !presenter->hasProgressWindow()) {
            log::info("YelmFileTransfer::checkExistingFile - The windows doesn't exist, applying replacement...");
            source.trySetValue(item);
            return;
        }
        presenter->askReplace(item.remoteFileItem.name(), [weak, item, source](YelmFileTransferPresenter::ReplaceAnswer answer,
                                                                               bool applyToAll) mutable {
            const auto self = weak.lock();
            using Answer = YelmFileTransferPresenter::ReplaceAnswer;
            if (answer == Answer::Replace) {
                log::info("YelmFileTransfer::checkExistingFile - Apply replacement");
                // Replace with apply-to-all stops the questions for the rest of this paste.
                if (self) self->isReplaceAllChecked_ = applyToAll;
                source.trySetValue(item);
                return;
            }
            if (answer == Answer::Skip && !applyToAll) {
                log::info("YelmFileTransfer::checkExistingFile - Skip this file");
            } else {
                if (answer == Answer::Skip) {
                    log::info("YelmFileTransfer::checkExistingFile - Skip all the files");
                } else {
                    log::info("YelmFileTransfer::checkExistingFile - Cancel transfering");
                }
                // Skip-all and Cancel both cancel the latest paste, so the remaining files are
                // passed over through the cancellation path.
                if (self && self->cancellationSource_) self->cancellationSource_->cancel();
            }
            source.trySetValue(std::nullopt);
        });
    });
    return source.task();
}

AsyncTask<Done> YelmFileTransfer::downloadFile(const YelmLocalFileItem& item, const platform::CancellationToken& token) {
    const YelmRemoteFileItem& remote = item.remoteFileItem;
    if (remote.size() == 0) {
        // Nothing to fetch, but the empty file belongs to the copy.
        if (!createEmptyFile(item.localPath)) {
            return AsyncTask<Done>::fromError(error("failed to create a file at path " + item.localPath.string()));
        }
        return AsyncTask<Done>::fromValue({});
    }
    log::info("YelmFileTransfer::downloadFile - Opening a file: {}", remote.fullPath());
    AsyncSource<Done> source;
    downloadService_->openFile(remote.fullPath(), token)
        .then(platform::executorOf(fileTransferQueue_),
              [weak = weak_from_this(), item, token, source](const AsyncOutcome<std::string>& opened) mutable {
                  const auto self = weak.lock();
                  if (!self || opened.cancelled()) {
                      source.trySetCancelled();
                      return;
                  }
                  if (opened.failed()) {
                      source.trySetError(opened.error);
                      return;
                  }
                  const YelmRemoteFileItem& remote = item.remoteFileItem;
                  log::info("YelmFileTransfer::downloadFile - transferID: {}", *opened.value);
                  // An empty transfer id is the peer's answer that it could not open the file.
                  if (opened.value->empty()) {
                      source.trySetError(self->error("transferID is empty, " + remote.fullPath()));
                      return;
                  }
                  // The write channel opens without creating the file, so the empty file must
                  // exist first; any older file at that path is truncated.
                  if (!createEmptyFile(item.localPath)) {
                      source.trySetError(self->error("failed to create a file at path " + item.localPath.string()));
                      return;
                  }
                  auto channel = YelmFileWriteChannel::initWithPath(item.localPath, self->downloadFileChannelQueue_);
                  if (!channel) {
                      source.trySetError(self->error("failed to create a channel for " + remote.fullPath()));
                      return;
                  }
                  // Stored so that `writeData`, which receives the chunks, finds this file's
                  // channel.
                  self->downloadFileChannel_ = channel;
                  self->downloadService_->downloadFile(remote, *opened.value, token)
                      .then(platform::executorOf(self->fileTransferQueue_),
                            [weak, channel, source](const AsyncOutcome<Done>& fetched) mutable {
                                const auto self = weak.lock();
                                if (!fetched.succeeded()) {
                                    log::info("YelmFileTransfer::downloadFile - Removing a file");
                                    // On failure or cancellation, the partly written file is
                                    // deleted.
                                    channel->remove();
                                }
                                // Cleared only if no other download has installed its own channel
                                // in the meantime.
                                if (self && self->downloadFileChannel_ == channel) self->downloadFileChannel_.reset();
                                source.trySetOutcome(fetched);
                            });
              });
    return source.task();
}

AsyncTask<Done> YelmFileTransfer::writeData(noxa::Bytes data, int64_t offset) {
    // A chunk that arrives with no current file fails without being written.
    if (!downloadFileChannel_) {
        log::error("YelmFileTransfer::writeData - {}", kChannelClosed);
        return AsyncTask<Done>::fromError({"YelmFileTransfer", 0, kChannelClosed});
    }
    const uint64_t length = data.size();
    // Progress advances by the chunk length before the write completes, and it still advances if
    // the write then fails.
    onMain([length](YelmFileTransferPresenter& presenter) { presenter.offsetUpdatedForCurrentFile(length); });
    return downloadFileChannel_->writeData(std::move(data), offset);
}

}  // namespace viewer
