/*
 * Watches folders through Linux inotify on a reading thread of its own and hands each batch of
 * changes to the main queue. The constructor opens the inotify descriptor and an eventfd that
 * exists only to wake the reader. `addLookupPath` adds watches and records each watch id's folder
 * in a block shared with the reader, and `readLoop` turns raw records into `FileSystemEvent`
 * batches. Queued tasks hold that block by `shared_ptr` rather than `this`, so a batch posted
 * before destruction sees `alive` false and is dropped.
 */
#include "platform/FileSystemObserver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "platform/MainQueue.h"

namespace platform {

namespace {

namespace flags = FileSystemEventFlags;

// IN_ONLYDIR makes the kernel refuse a watch on anything but a directory; changes to file contents
// are not asked for.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

// Example: IN_MOVED_TO with IN_ISDIR gives kItemCreated | kItemRenamed | kItemIsDir, while
// IN_MOVED_FROM on a file gives kItemRenamed | kItemIsFile.
uint32_t flagsOf(uint32_t mask) {
    uint32_t result = 0;
    if (mask & IN_CREATE) result |= flags::kItemCreated;
    if (mask & IN_MOVED_TO) result |= flags::kItemCreated | flags::kItemRenamed;
    if (mask & IN_MOVED_FROM) result |= flags::kItemRenamed;
    if (mask & IN_DELETE) result |= flags::kItemRemoved;
    result |= (mask & IN_ISDIR) ? flags::kItemIsDir : flags::kItemIsFile;
    return result;
}

class InotifyFileSystemObserver final : public FileSystemObserver {
public:
    InotifyFileSystemObserver() : shared_(std::make_shared<Shared>()) {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // On failure no reader thread starts, and the destructor only closes the descriptors that
        // did open.
        if (inotify_ < 0 || wake_ < 0) {
            spdlog::error("FileSystemObserver - Unable to watch folders: {}", std::strerror(errno));
            return;
        }
        reader_ = std::thread([this] { readLoop(); });
    }

    ~InotifyFileSystemObserver() override {
        // Cleared before waking the reader, so both the loop and any task already queued stop.
        shared_->alive = false;
        if (reader_.joinable()) {
            const uint64_t one = 1;
            // Bumping the eventfd counter only makes the reader's poll return; the written count
            // is not checked.
            [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
            reader_.join();
        }
        if (inotify_ >= 0) ::close(inotify_);
        if (wake_ >= 0) ::close(wake_);
    }

    void setFileSystemCallback(Callback callback) override {
        std::lock_guard lock(shared_->mutex);
        shared_->callback = std::move(callback);
    }

    bool addLookupPath(const std::filesystem::path& folder) override {
        if (inotify_ < 0) return false;
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) return false;
        const int watch = ::inotify_add_watch(inotify_, folder.c_str(), kWatchedEvents);
        if (watch < 0) {
            spdlog::error("FileSystemObserver - Unable to watch {}: {}", folder.string(), std::strerror(errno));
            return false;
        }
        std::lock_guard lock(shared_->mutex);
        // For a folder watched already the kernel returns the existing watch id, so emplace finds
        // it and the answer is false.
        return shared_->folders.emplace(watch, folder).second;
    }

private:
    struct Shared {
        std::mutex mutex;
        Callback callback;
        std::map<int, std::filesystem::path> folders;
        std::atomic<bool> alive{true};
    };

    void readLoop() {
        // Aligned so that the record cast at each offset of the buffer starts on a valid boundary.
        alignas(inotify_event) char buffer[16384];
        while (shared_->alive) {
            pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                spdlog::error("FileSystemObserver - poll failed: {}", std::strerror(errno));
                return;
            }
            // A wake ends the thread even when inotify records are pending; those are never read.
            if (fds[1].revents != 0) return;
            const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
            // The descriptor is non-blocking, so a spurious wake reads -1 and goes back to poll.
            if (length <= 0) continue;
            std::vector<FileSystemEvent> events;
            {
                std::lock_guard lock(shared_->mutex);
                for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    // Each record is the fixed header followed by `len` bytes of padded name, so
                    // the next record starts that far on.
                    at += ssize_t(sizeof(inotify_event) + event->len);
                    const auto folder = shared_->folders.find(event->wd);
                    // A record with `len` 0 concerns the watched folder itself, not an item in it,
                    // and an unknown id has no folder; both are skipped.
                    if (folder == shared_->folders.end() || event->len == 0) continue;
                    events.push_back({(folder->second / event->name).string(), flagsOf(event->mask)});
                }
            }
            if (events.empty()) continue;
            const auto queue = MainQueue::current();
            // With no main queue installed, the batch is dropped.
            if (!queue) continue;
            queue->async([shared = shared_, events = std::move(events)] {
                if (!shared->alive) return;
                Callback callback;
                {
                    std::lock_guard lock(shared->mutex);
                    // Copied under the lock and called outside it, so the callback may replace
                    // itself without deadlocking.
                    callback = shared->callback;
                }
                if (callback) callback(events);
            });
        }
    }

    const std::shared_ptr<Shared> shared_;
    int inotify_ = -1;
    int wake_ = -1;
    std::thread reader_;
};

}  // namespace

std::unique_ptr<FileSystemObserver> makeInotifyFileSystemObserver() {
    return std::make_unique<InotifyFileSystemObserver>();
}

}  // namespace platform
