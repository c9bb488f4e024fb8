#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/files/FTPElement.h"

namespace viewer {

// The remote computer's request to hand one of its files over, or to print
// it here: four elements, each the base64 of UTF-8 text.
//
//   <PARENT_PATH>base64</PARENT_PATH>   remote folder of the file
//   <REL_PATH>base64</REL_PATH>         relative path (read, not used)
//   <FILE>base64</FILE>                 file name
//   <FILESIZE>base64</FILESIZE>         size text (read, not used)
//
// The text comes from the agent: the file name becomes a local file name,
// so it must be a plain name (no separator, no "..", no NUL) and both the
// folder and the name must be there.
//
// Threads: stateless; any thread.
struct FTPRemoteFileRequest {
    // Longer request texts are refused unread.
    static constexpr size_t kMaxRequestText = 64 * 1024;

    std::string parentPath;
    std::string relPath;
    std::string file;
    std::string fileSize;

    // Nothing for an empty, oversized or invalid request: the last element
    // present must decode to a non-empty text, and the folder and a plain
    // file name must be there.
    static std::optional<FTPRemoteFileRequest> parse(std::string_view text);
    // The remote file: named `file`, at "parent/file".
    std::shared_ptr<FTPElement> element() const;

    // "folder/name" when the name is plain and the result stays inside the
    // folder once resolved (links followed as far as they exist); nothing
    // otherwise.
    static std::optional<std::string> localPathInside(const std::string& folder, const std::string& name);
};

}  // namespace viewer
