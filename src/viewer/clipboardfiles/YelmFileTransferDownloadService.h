#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "noxautils/Bytes.h"
#include "platform/AsyncTask.h"
#include "viewer/clipboardfiles/YelmRemoteFileItem.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// Writes what the download service receives.
class YelmFileDownloadProvider {
public:
    virtual ~YelmFileDownloadProvider() = default;
    virtual platform::AsyncTask<platform::Done> writeData(noxa::Bytes data, int64_t offset) = 0;
};

// The fetching side of one paste: opens a file on the remote computer and
// reads it in chunks of 64 KiB, four requests at once at the start of a
// file and then one at a time, each only after the previous chunk is
// written. One file at a time.
//
// What the remote side answers is checked before anything is written: a
// chunk must answer a request of ours still outstanding, at that request's
// offset and with its whole length, so every byte lands within the size the
// list announced. A file whose data ends early, a chunk nobody asked for and
// a failed write fail the file instead of completing it.
//
// Threads: messages, calls and the write continuations (on `continuations`)
// all run on the file copy's serial queue; a mutex guards the counters all
// the same.
class YelmFileTransferDownloadService : public std::enable_shared_from_this<YelmFileTransferDownloadService> {
public:
    static constexpr uint32_t kChunkSize = 65536;
    static constexpr uint32_t kMaxOutstandingRequests = 4;

    static std::shared_ptr<YelmFileTransferDownloadService> initWithConnection(
        std::weak_ptr<PacketSender> connection, std::weak_ptr<YelmFileDownloadProvider> provider,
        platform::Executor continuations);

    // The transfer id of the remote side's open reply ("" when it could not
    // open the file); cancelled at once when the token is.
    platform::AsyncTask<std::string> openFile(const std::string& path, const platform::CancellationToken& token);
    // Only for files of a size above 0.
    platform::AsyncTask<platform::Done> downloadFile(const YelmRemoteFileItem& item, const std::string& transferID,
                                                     const platform::CancellationToken& token);
    // One message of packet 336 (kinds 6 and 8 are this side's).
    void processClipboardModuleData(noxa::ByteView message);

private:
    YelmFileTransferDownloadService(std::weak_ptr<PacketSender> connection,
                                    std::weak_ptr<YelmFileDownloadProvider> provider, platform::Executor continuations)
        : connection_(std::move(connection)), provider_(std::move(provider)), continuations_(std::move(continuations)) {}

    void requestNextDataChunk();
    void chunkWritten(uint64_t file, uint32_t length, const platform::AsyncOutcome<platform::Done>& outcome);
    void fail(std::string description);
    void send(noxa::Bytes message);

    const std::weak_ptr<PacketSender> connection_;
    const std::weak_ptr<YelmFileDownloadProvider> provider_;
    const platform::Executor continuations_;

    std::recursive_mutex mutex_;
    std::optional<platform::AsyncSource<std::string>> openSource_;
    std::optional<platform::AsyncSource<platform::Done>> downloadSource_;
    platform::CancellationToken token_;
    std::string transferID_;
    int64_t size_ = 0;
    int64_t downloadOffset_ = 0;
    int64_t downloadRequestID_ = 0;
    uint64_t downloadRequestsCount_ = 0;
    int64_t written_ = 0;
    // Which file the counters belong to: a write that ends after its file did
    // changes nothing.
    uint64_t file_ = 0;
    // Request id -> (offset, length) of the requests not yet answered.
    std::map<uint32_t, std::pair<int64_t, uint32_t>> outstanding_;
};

}  // namespace viewer
