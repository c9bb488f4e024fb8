#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One change in a watched folder: the path of the item and what happened
// to it, in the flag values below.
struct FileSystemEvent {
    std::string path;
    uint32_t flags = 0;

    bool operator==(const FileSystemEvent&) const = default;
};

namespace FileSystemEventFlags {
inline constexpr uint32_t kItemCreated = 0x100;
inline constexpr uint32_t kItemRemoved = 0x200;
inline constexpr uint32_t kItemRenamed = 0x800;
inline constexpr uint32_t kItemIsFile = 0x10000;
inline constexpr uint32_t kItemIsDir = 0x20000;
// Caused by this process. Watchers that cannot tell never set it.
inline constexpr uint32_t kOwnEvent = 0x80000;
}  // namespace FileSystemEventFlags

// Watches folders for items appearing in them (where the technician pasted
// something). The watch is not recursive: only items made directly in a
// watched folder are reported.
//
// Threads: make, use and destroy it on the main thread; the callback runs
// there, once per batch of events, with the events in the order they
// happened.
class FileSystemObserver {
public:
    using Callback = std::function<void(const std::vector<FileSystemEvent>&)>;

    virtual ~FileSystemObserver() = default;
    // Sets or replaces the callback.
    virtual void setFileSystemCallback(Callback callback) = 0;
    // Watches one more folder; a folder watched already, or one that does
    // not exist, changes nothing (false).
    virtual bool addLookupPath(const std::filesystem::path& folder) = 0;
};

// Over Linux inotify, with a reading thread of its own that hands each
// batch to the main queue. False from `addLookupPath` when the kernel
// refuses the watch (logged).
std::unique_ptr<FileSystemObserver> makeInotifyFileSystemObserver();

}  // namespace platform
