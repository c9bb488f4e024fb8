/*
 * Shared test doubles for the clipboard file copy. RecordingSender guards its packet list with a
 * mutex, so packets sent from any thread can be collected, and take() hands them over and empties
 * the list. MemoryWriter keeps written chunks in one buffer. It either finishes each write at once
 * or holds it as a pending source that the test completes in order. TemporaryFolder gives each
 * instance its own folder and restores owner permissions before removing it.
 */
#pragma once

// What the clipboard file copy's tests share: a session sender that keeps
// what was sent, a provider that writes into memory, and temporary folders.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/AsyncTask.h"
#include "viewer/clipboardfiles/YelmFileTransferDownloadService.h"
#include "viewer/feature/PacketSender.h"

namespace test::clipboardfiles {

struct SentPacket {
    uint32_t type;
    noxa::Bytes data;
};

class RecordingSender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        sent.push_back({type, std::move(data)});
    }
    // The sender reports that it is not peer-to-peer and refuses every session event by returning
    // false.
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return false; }

    // Returns every packet since the last call and leaves the list empty, so each caller sees only
    // new packets.
    std::vector<SentPacket> take() {
        std::lock_guard lock(mutex);
        return std::exchange(sent, {});
    }

    std::mutex mutex;
    std::vector<SentPacket> sent;
};

// Writes chunks into a buffer; with `deferred`, each write ends only when the
// test says so.
class MemoryWriter : public viewer::YelmFileDownloadProvider {
public:
    platform::AsyncTask<platform::Done> writeData(noxa::Bytes data, int64_t offset) override {
        // Each write's offset and size are logged before the failure check, so a failed write
        // still appears in writes.
        writes.push_back({offset, data.size()});
        // With failWrites set, the buffer is left untouched and the task ends with the error "disk
        // full".
        if (failWrites) return platform::AsyncTask<platform::Done>::fromError({"MemoryWriter", 0, "disk full"});
        // The buffer grows to cover offset plus size; writes that arrive out of order leave zero
        // bytes in the gap until it is filled.
        if (content.size() < size_t(offset) + data.size()) content.resize(size_t(offset) + data.size());
        std::copy(data.begin(), data.end(), content.begin() + offset);
        if (!deferred) return platform::AsyncTask<platform::Done>::fromValue({});
        // A deferred write returns the task of a new pending source, which stays unfinished until
        // finishOne reaches it.
        pending.emplace_back();
        return pending.back().task();
    }
    // Ends the oldest write still pending.
    void finishOne() {
        // Ends the oldest pending write first. Calling it with no write pending is not allowed,
        // because front() needs an element.
        auto source = pending.front();
        pending.erase(pending.begin());
        source.trySetValue({});
    }

    bool deferred = false;
    bool failWrites = false;
    noxa::Bytes content;
    std::vector<std::pair<int64_t, size_t>> writes;
    std::vector<platform::AsyncSource<platform::Done>> pending;
};

// A fresh folder below the temporary folder, removed at the end.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& name) {
        // The counter is shared by all instances and the name also carries the process id, so
        // folders from parallel tests and processes do not collide.
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("farlink-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Anything left at that path from an earlier run is removed before the folder is made.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // Every call here uses an error_code, so the destructor never throws. Owner permissions are
    // added to each entry first, so folders a test made read-only can still be removed.
    ~TemporaryFolder() {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

inline noxa::Bytes patterned(size_t size, uint8_t seed = 1) {
    noxa::Bytes bytes(size);
    // Byte i is (i×31 + seed + i/251) mod 256. The i/251 term shifts the pattern so that it does
    // not repeat every 256 bytes; for example, with seed 1, byte 251 is 7783 mod 256 = 103.
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + seed + i / 251);
    return bytes;
}

inline void writeFile(const std::filesystem::path& path, const noxa::Bytes& bytes) {
    // Missing parent folders are created first, and the whole buffer is written as binary.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline noxa::Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return noxa::Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test::clipboardfiles
