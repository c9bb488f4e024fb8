/*
 * Opens local files for clipboard file copy and runs their reads and writes as tasks on a serial
 * queue. A descriptor holds the file descriptor, its path and the queue, and closes the file
 * descriptor when destroyed; each channel owns one descriptor. Queued work holds only a weak
 * reference to its channel. A channel released before its turn therefore makes the task fail with
 * the closed-channel error, and the work never touches a closed file. Each task is settled through
 * `trySet*`, so only its first outcome counts.
 */
#include "viewer/clipboardfiles/YelmFileChannels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "noxautils/log/Log.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"

namespace viewer {

namespace log = noxa::log;
using platform::AsyncError;
using platform::AsyncSource;

// The mode values are passed straight to `open`, so they must equal the system flags.
static_assert(YelmFileChannelDescriptor::kReadOnly == O_RDONLY && YelmFileChannelDescriptor::kWriteOnly == O_WRONLY);

namespace {

// Logs the failure and turns it into a task error; `channelGone` below builds an error without
// logging.
AsyncError channelError(const char* domain, std::string description) {
    log::error("{} - {}", domain, description);
    return AsyncError{domain, 0, std::move(description)};
}

AsyncError channelGone(const char* domain) { return AsyncError{domain, 0, "A file channel was closed"}; }

}  // namespace

std::unique_ptr<YelmFileChannelDescriptor> YelmFileChannelDescriptor::initWithPath(
    const std::filesystem::path& path, std::shared_ptr<platform::SerialQueue> queue, int mode) {
    // No O_CREAT or O_TRUNC is added: the file must already exist, and its contents are kept.
    const int fd = ::open(path.c_str(), mode | O_CLOEXEC);
    if (fd < 0) {
        log::error("YelmFileChannelDescriptor::initWithPath - Unable to open {}: {}", path.string(),
                   std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<YelmFileChannelDescriptor>(new YelmFileChannelDescriptor(fd, path, std::move(queue)));
}

YelmFileChannelDescriptor::~YelmFileChannelDescriptor() { ::close(fd_); }

std::shared_ptr<YelmFileWriteChannel> YelmFileWriteChannel::initWithPath(
    const std::filesystem::path& path, std::shared_ptr<platform::SerialQueue> queue) {
    auto descriptor = YelmFileChannelDescriptor::initWithPath(path, std::move(queue), YelmFileChannelDescriptor::kWriteOnly);
    if (!descriptor) return nullptr;
    return std::shared_ptr<YelmFileWriteChannel>(new YelmFileWriteChannel(std::move(descriptor)));
}

platform::AsyncTask<platform::Done> YelmFileWriteChannel::writeData(noxa::Bytes data, int64_t offset) {
    AsyncSource<platform::Done> source;
    // The data is moved into the queued block, so the caller's buffer is not needed once this
    // returns.
    const bool queued = descriptor_->queue()->async([weak = weak_from_this(), data = std::move(data), offset, source]() mutable {
        constexpr const char* kDomain = "YelmFileWriteChannel";
        const auto channel = weak.lock();
        if (!channel) {
            source.trySetError(channelGone(kDomain));
            return;
        }
        // Refused before any write, so a negative offset leaves the file untouched.
        if (offset < 0) {
            source.trySetError(channelError(kDomain, "failed to seek to offset: " + std::to_string(offset)));
            return;
        }
        size_t written = 0;
        // `pwrite` may write less than asked. The loop goes on from where it stopped, at `offset +
        // written`, until the whole chunk is on disk. A zero count is taken as failure so the loop
        // cannot spin.
        while (written < data.size()) {
            const ssize_t count = ::pwrite(channel->descriptor_->fileDescriptor(), data.data() + written,
                                           data.size() - written, off_t(offset) + off_t(written));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                source.trySetError(channelError(kDomain, "failed to write " + std::to_string(data.size()) +
                                                             " bytes at offset " + std::to_string(offset) + ": " +
                                                             (count < 0 ? std::strerror(errno) : "nothing written")));
                return;
            }
            written += size_t(count);
        }
        source.trySetValue({});
    });
    // When the queue takes no more work the block never runs, so the task is failed here instead.
    if (!queued) source.trySetError(channelGone("YelmFileWriteChannel"));
    return source.task();
}

void YelmFileWriteChannel::remove() {
    std::error_code error;
    // A missing file makes `remove` return false with no error code, and that case is not logged.
    if (!std::filesystem::remove(descriptor_->path(), error) && error) {
        log::error("YelmFileWriteChannel::remove - Failed to remove item at path: {}, error: {}",
                   descriptor_->path().string(), error.message());
    }
}

std::shared_ptr<YelmFileReadChannel> YelmFileReadChannel::initWithPath(const std::filesystem::path& path,
                                                                       std::shared_ptr<platform::SerialQueue> queue) {
    auto descriptor = YelmFileChannelDescriptor::initWithPath(path, std::move(queue), YelmFileChannelDescriptor::kReadOnly);
    if (!descriptor) return nullptr;
    struct stat info {};
    // The size is taken once here, and `isEOF` in later reads is judged against it. On failure the
    // descriptor is closed when `descriptor` goes out of scope.
    if (::fstat(descriptor->fileDescriptor(), &info) != 0 || !S_ISREG(info.st_mode)) {
        log::error("YelmFileReadChannel::initWithPath - {} is not a regular file", path.string());
        return nullptr;
    }
    return std::shared_ptr<YelmFileReadChannel>(new YelmFileReadChannel(std::move(descriptor), int64_t(info.st_size)));
}

platform::AsyncTask<YelmFileReadChannelResult> YelmFileReadChannel::readFileWithOffset(uint64_t offset,
                                                                                       uint64_t count) {
    AsyncSource<YelmFileReadChannelResult> source;
    const bool queued = descriptor_->queue()->async([weak = weak_from_this(), offset, count, source]() mutable {
        constexpr const char* kDomain = "YelmFileReadChannel";
        const auto channel = weak.lock();
        if (!channel) {
            source.trySetError(channelGone(kDomain));
            return;
        }
        // Offsets above INT64_MAX would not fit the signed `off_t` that `pread` takes.
        if (offset > uint64_t(INT64_MAX)) {
            source.trySetError(channelError(kDomain, "failed to seek to offset: " + std::to_string(offset)));
            return;
        }
        YelmFileReadChannelResult result;
        // One call reads at most 64 KiB: a request for 200000 bytes yields at most 65536.
        result.fileData.resize(size_t(std::min<uint64_t>(count, ClipboardModule::kMaxChunk)));
        size_t read = 0;
        while (read < result.fileData.size()) {
            const ssize_t got = ::pread(channel->descriptor_->fileDescriptor(), result.fileData.data() + read,
                                        result.fileData.size() - read, off_t(offset + read));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                source.trySetError(channelError(kDomain, std::string("failed to read: ") + std::strerror(errno)));
                return;
            }
            // A zero return is end of file; the buffer is then cut to what was read.
            if (got == 0) break;
            read += size_t(got);
        }
        result.fileData.resize(read);
        // For a 100-byte file, a read at offset 64 returns 36 bytes, and 64 + 36 >= 100, so it
        // reports the end.
        result.isEOF = offset + read >= uint64_t(channel->fileSize_);
        source.trySetValue(std::move(result));
    });
    if (!queued) source.trySetError(channelGone("YelmFileReadChannel"));
    return source.task();
}

}  // namespace viewer
