/*
 * Fakes for the shared clipboard's peers, each recording what it is asked to do. `FakeClipboard`
 * holds contents in memory and counts only copies a test makes through `userCopies`. Each write
 * the manager makes goes into the `writes` log and leaves the change count alone. `FakeFileCopy`
 * records uploads, module data, offers and watch calls, and hands back a fixed placeholder.
 * `RecordingSender` takes packets from any thread and lets a test pull them in order, with a
 * bounded wait.
 */
#pragma once

// Stand-ins for the shared clipboard's peers: the local clipboard, the file
// copy and the session's sender.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboard/LocalClipboard.h"
#include "viewer/feature/PacketSender.h"

namespace test::clipboard {

// A clipboard in memory. Only `userCopies` moves the change count: the
// manager's own writes never do, as the contract asks.
class FakeClipboard : public viewer::LocalClipboard {
public:
    // Reads under the lock, since the manager may poll from another thread while a test copies.
    uint64_t changeCount() override {
        std::lock_guard lock(mutex);
        return count;
    }
    viewer::LocalClipboardContents contents() override {
        std::lock_guard lock(mutex);
        return held;
    }
    // Empties the held contents only. `byFormat`, `remoteFiles` and the change count stay as they
    // were.
    void clear() override {
        std::lock_guard lock(mutex);
        held = {};
        writes.push_back("clear");
    }
    // Text, RTF and HTML are mirrored into `held` so `contents` returns them. `byFormat` keeps
    // every format by its number, and a later write of the same format replaces the earlier one.
    void addData(viewer::ClipboardType format, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        held.empty = false;
        if (format == viewer::ClipboardType::Text) held.text = data;
        if (format == viewer::ClipboardType::Rtf) held.rtf = data;
        if (format == viewer::ClipboardType::Html) held.html = data;
        byFormat[uint32_t(format)] = std::move(data);
        writes.push_back("data " + std::to_string(uint32_t(format)));
    }
    void addImage(viewer::ClipboardImage image) override {
        std::lock_guard lock(mutex);
        held.empty = false;
        held.image = std::move(image);
        writes.push_back("image");
    }
    // Placeholders are added to `remoteFiles` only. `held` gets nothing but its non-empty mark.
    void addRemoteFiles(viewer::RemoteFilePlaceholder placeholder) override {
        std::lock_guard lock(mutex);
        held.empty = false;
        remoteFiles.push_back(std::move(placeholder));
        writes.push_back("files");
    }

    // The technician copies something.
    void userCopies(viewer::LocalClipboardContents contents) {
        std::lock_guard lock(mutex);
        // Forces the contents to count as non-empty, whatever the caller passed.
        contents.empty = false;
        held = std::move(contents);
        ++count;
    }

    std::mutex mutex;
    // Starts at 7, so the first `userCopies` makes it 8.
    uint64_t count = 7;
    viewer::LocalClipboardContents held;
    std::map<uint32_t, noxa::Bytes> byFormat;
    std::vector<viewer::RemoteFilePlaceholder> remoteFiles;
    std::vector<std::string> writes;
};

class FakeFileCopy : public viewer::ClipboardFileCopy {
public:
    void performUpload(const std::vector<std::string>& fileUrls) override { uploads.push_back(fileUrls); }
    void processClipboardModuleData(noxa::ByteView data) override { moduleData.emplace_back(data.begin(), data.end()); }
    // Returns the same placeholder name and URL whatever items it is offered.
    viewer::RemoteFilePlaceholder remoteFilesCopied(std::vector<viewer::RemoteFileItem> items) override {
        offered.push_back(std::move(items));
        return {"placeholder-1", "file:///tmp/farlink/placeholder-1"};
    }
    void stopWatching() override { ++stops; }
    void watchFolder(const std::filesystem::path& folder) override { watched.push_back(folder); }

    std::vector<std::vector<std::string>> uploads;
    std::vector<noxa::Bytes> moduleData;
    std::vector<std::vector<viewer::RemoteFileItem>> offered;
    int stops = 0;
    std::vector<std::filesystem::path> watched;
};

// Records every packet, from any thread, and lets a test wait for them.
class RecordingSender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        {
            std::lock_guard lock(mutex);
            sent.emplace_back(type, std::move(data));
        }
        // Notifies after the lock is released, so a woken waiter can take the mutex at once.
        arrived.notify_all();
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }

    // Returns copies of every packet of `type` sent so far, and leaves `taken` where it was.
    std::vector<noxa::Bytes> ofType(uint32_t type) {
        std::lock_guard lock(mutex);
        std::vector<noxa::Bytes> result;
        for (const auto& [t, data] : sent) {
            if (t == type) result.push_back(data);
        }
        return result;
    }
    // The oldest packet not yet taken, waiting up to five seconds for one.
    std::optional<std::pair<uint32_t, noxa::Bytes>> next() {
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wakeups. After five seconds with nothing new, the
        // result is empty.
        if (!arrived.wait_for(lock, std::chrono::seconds(5), [&] { return taken < sent.size(); })) return {};
        // Returns a copy and advances `taken`, so each packet comes out of `next` only once.
        return sent[taken++];
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<uint32_t, noxa::Bytes>> sent;
    size_t taken = 0;
};

}  // namespace test::clipboard
