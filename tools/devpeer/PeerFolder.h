#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "fixtures/files/RemoteFileSystem.h"

namespace devpeer {

// The development agent's file system: a small folder tree made for the
// run (documents, pictures, a project and a log large enough to take a few
// blocks), served as a Windows agent serves its files to the file-transfer
// tab, as its drive "C:\": listings, downloads, uploads, renames, moves and
// deletions.
//
// Threads: `answer` may be called from any thread (the agent's network
// thread); one request is answered at a time.
class PeerFolder {
public:
    // Makes the tree under `root`, which must not exist yet or be empty.
    explicit PeerFolder(std::filesystem::path root);

    // Whether packets of `type` are the file side's.
    static bool handles(uint32_t type);
    // The reply to one packet of the file side; nothing when it has none.
    std::optional<fixtures::RemoteFileSystem::Reply> answer(uint32_t type, noxa::ByteView body);

    const std::filesystem::path& root() const { return root_; }

private:
    const std::filesystem::path root_;
    std::mutex mutex_;  // guards files_
    fixtures::RemoteFileSystem files_;
};

}  // namespace devpeer
