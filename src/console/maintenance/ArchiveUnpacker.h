#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace console {

// Unpacks an archive that came over the network into a folder of ours.
// Only plain folders and files come out: an entry that is absolute, holds
// "..", is a link (symbolic or hard), a device, a pipe or a socket fails
// the whole unpacking, and so does an archive beyond the bounds below.
// Files keep their owner's read, write and execute bits only. Nothing is
// written outside `target`, which must exist.
//
// Threads: any; one call at a time per target.
class ArchiveUnpacker {
public:
    static constexpr uint64_t kMaxUnpackedBytes = uint64_t{4} << 30;
    static constexpr size_t kMaxEntries = 200000;

    // True when every entry was unpacked; otherwise `error` says why.
    static bool unpack(const std::filesystem::path& archive, const std::filesystem::path& target, std::string& error);
    // Whether an entry's name may be unpacked: relative, no ".." and no
    // empty or "." part except a trailing "/".
    static bool isSafeEntryName(const std::string& name);
};

}  // namespace console
