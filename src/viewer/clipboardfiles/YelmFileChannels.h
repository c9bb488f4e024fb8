#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "noxautils/Bytes.h"
#include "platform/AsyncTask.h"
#include "platform/SerialQueue.h"

namespace viewer {

// One open local file and the serial queue its reads or writes run on.
// Owns the descriptor: destroying it closes the file.
class YelmFileChannelDescriptor {
public:
    // The open flags: read-only for a file the remote side reads, write-only
    // for one it sends. Neither creates nor truncates the file.
    static constexpr int kReadOnly = 0;
    static constexpr int kWriteOnly = 1;

    // None when the file cannot be opened (logged).
    static std::unique_ptr<YelmFileChannelDescriptor> initWithPath(const std::filesystem::path& path,
                                                                    std::shared_ptr<platform::SerialQueue> queue,
                                                                    int mode);
    ~YelmFileChannelDescriptor();
    YelmFileChannelDescriptor(const YelmFileChannelDescriptor&) = delete;
    YelmFileChannelDescriptor& operator=(const YelmFileChannelDescriptor&) = delete;

    int fileDescriptor() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    const std::shared_ptr<platform::SerialQueue>& queue() const { return queue_; }

private:
    YelmFileChannelDescriptor(int fd, std::filesystem::path path, std::shared_ptr<platform::SerialQueue> queue)
        : fd_(fd), path_(std::move(path)), queue_(std::move(queue)) {}
    const int fd_;
    const std::filesystem::path path_;
    const std::shared_ptr<platform::SerialQueue> queue_;
};

// Writes the chunks of one received file at their offsets, one write at a
// time on the descriptor's queue. The file must exist already.
//
// Threads: any; the writes run on the queue, and a write queued after the
// channel is gone fails without writing.
class YelmFileWriteChannel : public std::enable_shared_from_this<YelmFileWriteChannel> {
public:
    static std::shared_ptr<YelmFileWriteChannel> initWithPath(const std::filesystem::path& path,
                                                              std::shared_ptr<platform::SerialQueue> queue);

    // Fails on a negative offset, a failed write and a short one: a chunk is
    // either all on disk or the task says it is not.
    platform::AsyncTask<platform::Done> writeData(noxa::Bytes data, int64_t offset);
    // Deletes the file (a failure is logged).
    void remove();
    const std::filesystem::path& path() const { return descriptor_->path(); }

private:
    explicit YelmFileWriteChannel(std::unique_ptr<YelmFileChannelDescriptor> descriptor)
        : descriptor_(std::move(descriptor)) {}
    const std::unique_ptr<YelmFileChannelDescriptor> descriptor_;
};

struct YelmFileReadChannelResult {
    noxa::Bytes fileData;
    // The read reached the end of the file as it was when opened.
    bool isEOF = false;
};

// Reads one offered file for the remote side, one read at a time on the
// descriptor's queue.
//
// Threads: as the write channel.
class YelmFileReadChannel : public std::enable_shared_from_this<YelmFileReadChannel> {
public:
    // Only regular files are opened; none otherwise (logged).
    static std::shared_ptr<YelmFileReadChannel> initWithPath(const std::filesystem::path& path,
                                                             std::shared_ptr<platform::SerialQueue> queue);

    // Up to `count` bytes from `offset`; fails when the read fails.
    platform::AsyncTask<YelmFileReadChannelResult> readFileWithOffset(uint64_t offset, uint64_t count);
    int64_t fileSize() const { return fileSize_; }

private:
    YelmFileReadChannel(std::unique_ptr<YelmFileChannelDescriptor> descriptor, int64_t size)
        : descriptor_(std::move(descriptor)), fileSize_(size) {}
    const std::unique_ptr<YelmFileChannelDescriptor> descriptor_;
    const int64_t fileSize_;
};

}  // namespace viewer
