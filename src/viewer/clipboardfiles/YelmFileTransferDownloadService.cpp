/*
 * Fetches one remote file at a time over the clipboard module's packets. `openFile` sends an open
 * request and resolves with the text of the remote side's reply. `downloadFile` resets the
 * per-file counters and sends the first read requests. `processClipboardModuleData` checks each
 * data reply against the requests still outstanding and passes the bytes to the provider's
 * `writeData`. `chunkWritten` runs when that write ends: it adds the bytes, then either asks for
 * the next chunk or completes the file. Every step holds the recursive mutex, because
 * `requestNextDataChunk` and `fail` are also called while it is already held.
 */
#include "viewer/clipboardfiles/YelmFileTransferDownloadService.h"

#include "noxautils/log/Log.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"

namespace viewer {

namespace log = noxa::log;
namespace module = ClipboardModule;
using platform::AsyncTask;
using platform::Done;

std::shared_ptr<YelmFileTransferDownloadService> YelmFileTransferDownloadService::initWithConnection(
    std::weak_ptr<PacketSender> connection, std::weak_ptr<YelmFileDownloadProvider> provider,
    platform::Executor continuations) {
    return std::shared_ptr<YelmFileTransferDownloadService>(
        new YelmFileTransferDownloadService(std::move(connection), std::move(provider), std::move(continuations)));
}

void YelmFileTransferDownloadService::send(noxa::Bytes message) {
    if (const auto connection = connection_.lock()) connection->sendPacketWithType(module::kPacketType, std::move(message));
}

AsyncTask<std::string> YelmFileTransferDownloadService::openFile(const std::string& path,
                                                                 const platform::CancellationToken& token) {
    // A cancelled token returns before the lock is taken, so nothing is sent.
    if (token.isCancellationRequested()) return AsyncTask<std::string>::cancelled();
    std::lock_guard lock(mutex_);
    // An open still waiting for its reply is given up: only one file is
    // opened at a time.
    if (openSource_) openSource_->trySetCancelled();
    // The new source stays pending until an open reply arrives; `processClipboardModuleData`
    // resolves it and then resets it.
    openSource_.emplace();
    noxa::Bytes message = module::encodeOpen(false, path);
    const size_t length = message.size();
    send(std::move(message));
    log::info("YelmFileTransferDownloadService::openFile - {} bytes sent...", length);
    return openSource_->task();
}

AsyncTask<Done> YelmFileTransferDownloadService::downloadFile(const YelmRemoteFileItem& item,
                                                              const std::string& transferID,
                                                              const platform::CancellationToken& token) {
    if (token.isCancellationRequested()) return AsyncTask<Done>::cancelled();
    std::lock_guard lock(mutex_);
    // Any unfinished previous download is cancelled, and `file_` is bumped so that its late write
    // completions are ignored in `chunkWritten`.
    if (downloadSource_) downloadSource_->trySetCancelled();
    downloadSource_.emplace();
    ++file_;
    token_ = token;
    transferID_ = transferID;
    size_ = item.size();
    downloadOffset_ = 0;
    downloadRequestID_ = 0;
    downloadRequestsCount_ = 0;
    written_ = 0;
    outstanding_.clear();
    auto task = downloadSource_->task();
    // A size of zero or below fails the task before any request is sent, so the caller receives a
    // task that has already failed.
    if (size_ <= 0) {
        fail("The file " + item.fullPath() + " has no size to download: " + std::to_string(size_));
        return task;
    }
    while (downloadRequestID_ < int64_t(kMaxOutstandingRequests) && downloadOffset_ < size_) requestNextDataChunk();
    return task;
}

void YelmFileTransferDownloadService::requestNextDataChunk() {
    std::lock_guard lock(mutex_);
    ++downloadRequestsCount_;
    // The length is whatever remains of the file, capped at `kChunkSize`.
    const auto length = uint32_t(std::min<int64_t>(kChunkSize, size_ - downloadOffset_));
    if (token_.isCancellationRequested()) {
        log::info("YelmFileTransferDownloadService::getFileData - cancel loading, transferID:{}", transferID_);
        if (downloadSource_) downloadSource_->trySetCancelled();
        return;
    }
    const auto requestID = uint32_t(downloadRequestID_);
    // The request is recorded by its id with its offset and length, so a reply can be checked
    // against exactly what was asked for.
    outstanding_[requestID] = {downloadOffset_, length};
    send(module::encodeRead({requestID, length, uint64_t(downloadOffset_), transferID_}));
    downloadOffset_ += length;
    ++downloadRequestID_;
}

void YelmFileTransferDownloadService::fail(std::string description) {
    log::error("YelmFileTransferDownloadService - {}", description);
    if (downloadSource_) downloadSource_->trySetError({"YelmFileTransferDownloadService", 0, std::move(description)});
}

void YelmFileTransferDownloadService::processClipboardModuleData(noxa::ByteView message) {
    const auto kind = module::kindOf(message);
    if (!kind) return;
    std::lock_guard lock(mutex_);
    if (*kind == module::kFileOpen) {
        // Only open replies are taken here; a message for which `isOpenReply` gives false or no
        // answer is dropped.
        if (module::isOpenReply(message) != true) return;
        auto reply = module::decodeOpen(message);
        if (!reply) {
            log::error("YelmFileTransferDownloadService - A malformed open reply ({} bytes) ignored", message.size());
            return;
        }
        // A reply that arrives with no open pending is dropped.
        if (!openSource_) return;
        openSource_->trySetValue(std::move(reply->text));
        openSource_.reset();
        return;
    }
    if (*kind != module::kFileData) return;
    const auto data = module::decodeData(message);
    if (!data) {
        log::error("YelmFileTransferDownloadService - A malformed data reply ({} bytes) ignored", message.size());
        return;
    }
    // Data that arrives after the file's task has ended is ignored.
    if (!downloadSource_ || downloadSource_->task().ended()) return;
    if (token_.isCancellationRequested()) {
        log::info("YelmFileTransferDownloadService - Cancel requested, transferID: {}", transferID_);
        downloadSource_->trySetCancelled();
        return;
    }
    // A chunk of zero bytes marks the end of the file. It completes the file only if every byte
    // has been written and no request is still open.
    if (data->byteCount == 0) {
        if (written_ == size_ && outstanding_.empty()) {
            downloadSource_->trySetValue({});
            log::info("YelmFileTransferDownloadService - A file is downloaded, transferID: {}", transferID_);
        } else {
            fail("The file ended after " + std::to_string(written_) + " of " + std::to_string(size_) +
                 " bytes, transferID: " + transferID_);
        }
        return;
    }
    const auto request = outstanding_.find(data->requestId);
    if (request == outstanding_.end() || uint64_t(request->second.first) != data->offset ||
        request->second.second != data->byteCount) {
        fail("Data that was not asked for (request " + std::to_string(data->requestId) + ", " +
             std::to_string(data->byteCount) + " bytes at " + std::to_string(data->offset) +
             "), transferID: " + transferID_);
        return;
    }
    // The request is erased before the write starts, so a second reply to the same id fails the
    // file as data not asked for.
    outstanding_.erase(request);
    const auto provider = provider_.lock();
    if (!provider) {
        fail("A file channel was closed");
        return;
    }
    // The file number and the length are captured so that the continuation can tell whether the
    // file it belongs to is still current.
    const uint64_t file = file_;
    const uint32_t length = data->byteCount;
    provider->writeData(noxa::Bytes(data->data.begin(), data->data.end()), int64_t(data->offset))
        .then(continuations_, [weak = weak_from_this(), file, length](const platform::AsyncOutcome<Done>& outcome) {
            if (const auto service = weak.lock()) service->chunkWritten(file, length, outcome);
        });
}

void YelmFileTransferDownloadService::chunkWritten(uint64_t file, uint32_t length,
                                                   const platform::AsyncOutcome<Done>& outcome) {
    std::lock_guard lock(mutex_);
    // A completion that belongs to an earlier file, or one that arrives after the task ended,
    // changes nothing.
    if (file != file_ || !downloadSource_ || downloadSource_->task().ended()) return;
    if (!outcome.succeeded()) {
        fail(outcome.failed() ? outcome.error.description : "A chunk's write was cancelled");
        return;
    }
    written_ += length;
    if (downloadRequestsCount_ > 0) --downloadRequestsCount_;
    // For example, a 300000-byte file starts with 4 counted requests. After the fourth write the
    // count is 0 and the offset is 262144, so one more request of 37856 bytes is sent. From that
    // point on there is one request at a time.
    if (downloadRequestsCount_ > 0) return;
    if (downloadOffset_ >= size_) {
        downloadSource_->trySetValue({});
        log::info("YelmFileTransferDownloadService - A file is downloaded, transferID: {}", transferID_);
        return;
    }
    requestNextDataChunk();
}

}  // namespace viewer
