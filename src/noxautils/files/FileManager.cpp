/*
 * File operations that log their failures and answer true or false: folder creation, moves that
 * will not overwrite, recursive removal, the immutable attribute and existence tests. Each method
 * collects a std::error_code and logs it through log::error or VuFILEERROR_EXT, which can keep a
 * missing item quiet.
 */
#include "noxautils/files/FileManager.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "noxautils/files/ErrnoError.h"
#include "noxautils/log/Log.h"

namespace noxa {

namespace fs = std::filesystem;

namespace {


// Reads the inode flags and writes them back with only the immutable bit changed, so the other
// flags are kept.
std::error_code setImmutableFlag(const fs::path& path, bool immutable) {
    // O_NOFOLLOW makes a symbolic link fail to open instead of acting on its target; O_NONBLOCK
    // keeps a FIFO or device from blocking the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return lastErrnoError();
    std::error_code error;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = lastErrnoError();
    } else {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = lastErrnoError();
    }
    close(fd);
    return error;
}

}  // namespace

void VuFILEERROR_EXT(bool logDoesNotExist, std::string_view operation, const std::error_code& error,
                     std::string_view message) {
    // Only the no-such-file error is suppressed, and only when the caller asked for that.
    if (!logDoesNotExist && error == std::errc::no_such_file_or_directory) return;
    log::error("{} - {}: {}", operation, message, error.message());
}

bool FileManager::createDirectoryAtPath(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        log::error("FileManager::createDirectoryAtPath - Can't create directory at path '{}': {}", path.string(), error.message());
        return false;
    }
    return true;
}

bool FileManager::moveItemAtPath(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // RENAME_NOREPLACE makes the call fail when the destination exists instead of replacing it.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = lastErrnoError();
        if (error.value() == EXDEV) {
            // Another file system: copy, then remove the original.
            fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
            if (!error) fs::remove_all(from, error);
        }
    }
    if (error) {
        log::error("FileManager::moveItemAtPath - Can't move '{}' item to path '{}': {}", from.string(), to.string(), error.message());
        return false;
    }
    return true;
}

bool FileManager::removeItemAtPath(const fs::path& path, bool logDoesNotExist) {
    std::error_code error;
    // symlink_status looks at a link itself, so a dangling link counts as present and is removed,
    // not its target.
    if (!fs::exists(fs::symlink_status(path, error))) {
        // A missing item becomes a no-such-file error so VuFILEERROR_EXT can decide whether to log
        // it.
        if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        fs::remove_all(path, error);
    }
    if (error) {
        VuFILEERROR_EXT(logDoesNotExist, "FileManager::removeItemAtPath", error,
                        "Can't remove item at path '" + path.string() + "'");
        return false;
    }
    return true;
}

bool FileManager::setIsImmutable(const fs::path& path, bool immutable, bool /*hidden*/) {
    if (const std::error_code error = setImmutableFlag(path, immutable)) {
        log::error("FileManager::setIsImmutable - Can't set attributes for item '{}': {}", path.string(), error.message());
        return false;
    }
    return true;
}

bool FileManager::isFileExistsAtPath(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (fs::exists(status)) return !fs::is_directory(status);
    // When status reports nothing, for example because it failed, opening for reading is the last
    // test.
    return std::ifstream(path).is_open();
}

bool FileManager::isPathExists(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace noxa
