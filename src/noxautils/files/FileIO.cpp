/*
 * Reads whole files, and replaces files atomically by writing a temporary sibling that is then
 * renamed over the target.
 */
#include "noxautils/files/FileIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "noxautils/files/ErrnoError.h"

namespace noxa {

std::optional<std::string> readFileContent(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = lastErrnoError();
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Only a read error counts as failure; an empty file yields an empty text.
    if (in.bad()) {
        error = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    return content.str();
}

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view content) {
    // Unique per process and call; created with the modes (after the umask)
    // of any new file.
    static std::atomic<uint64_t> counter{0};
    const std::string temporary = fmt::format("{}.{}.{}.tmp", path.string(), getpid(), counter++);
    // O_EXCL makes the open fail on a leftover file of the same name instead of writing through
    // it.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return lastErrnoError();
    std::error_code error;
    for (size_t written = 0; !error && written < content.size();) {
        const ssize_t result = write(fd, content.data() + written, content.size() - written);
        // An interrupted write is retried; any other error ends the loop.
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) error = lastErrnoError();
        written += result > 0 ? static_cast<size_t>(result) : 0;
    }
    // The data is flushed to disk before the rename, so the target name never points at unwritten
    // content.
    if (!error && fsync(fd) != 0) error = lastErrnoError();
    if (close(fd) != 0 && !error) error = lastErrnoError();
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = lastErrnoError();
    // On failure the temporary file is removed; after a successful rename it no longer exists
    // under that name.
    if (error) unlink(temporary.c_str());
    return error;
}

}  // namespace noxa
