/*
 * File helpers: existence tests, folder creation, moves, copies and deletes, attribute changes,
 * free space, byte-count texts, random IDs and path conversion. Moves and deletes refuse any path
 * that ends with a desktop folder taken from the environment. MySetFileAttributes maps a read-only
 * bit onto the write permission bits and the inode immutable flag through the anonymous helpers,
 * and compares a hidden bit with a leading dot in the name. Failures are logged and mostly
 * answered as false.
 */
#include "noxautils/files/VuFtpFunctions.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "noxautils/log/Log.h"

namespace noxa {

namespace fs = std::filesystem;

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void logAttributesError(int error) {
    noxa::log::error("VuFunctions::MySetFileAttributes Error - {}",
                     std::error_code(error, std::generic_category()).message());
}

// The item's inode flags, when the file system keeps them.
std::optional<int> inodeFlags(const std::string& path) {
    // Any failure, the open included, answers nullopt; O_NOFOLLOW keeps a symbolic link from being
    // followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    int flags = 0;
    const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return flags;
}

// Sets or clears the immutable flag; true when it already had the wanted
// state or the change took. Unprivileged processes may not set it: that is
// no failure, the write bits carry read-only then.
bool setImmutable(const std::string& path, bool immutable) {
    const auto flags = inodeFlags(path);
    // No readable flags means nothing to change, which counts as success.
    if (!flags) return true;
    if (bool(*flags & FS_IMMUTABLE_FL) == immutable) return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int wanted = immutable ? (*flags | FS_IMMUTABLE_FL) : (*flags & ~FS_IMMUTABLE_FL);
    const bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
    // errno is saved before close, which could overwrite it.
    const int error = errno;
    ::close(fd);
    if (ok) return true;
    // Only setting is excused on EPERM; a refused clear is an error.
    if (immutable && error == EPERM) {
        noxa::log::debug("VuFunctions::MySetFileAttributes - immutable flag not permitted on {}", path);
        return true;
    }
    logAttributesError(error);
    return false;
}

bool moveItem(const std::string& from, const std::string& to) {
    // The desktop folder itself is never moved; PathIsDesktopFolder does a suffix test.
    if (VuFtpFunctions::PathIsDesktopFolder(from)) {
        noxa::log::warning("VuFunctions::MoveFile - the desktop folder is not moved: {}", from);
        return false;
    }
    std::error_code error;
    // Like rename(2), this replaces an existing destination file; across file systems it copies,
    // then removes the original.
    fs::rename(from, to, error);
    if (error == std::errc::cross_device_link) {
        error.clear();
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (!error) fs::remove_all(from, error);
    }
    if (error) {
        noxa::log::error("VuFunctions::MoveFile Error - {}", error.message());
        return false;
    }
    return true;
}

}  // namespace

bool VuFtpFunctions::PathExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

bool VuFtpFunctions::PathToFileExists(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    // A failed status reports no file, so errors answer false.
    return !path.empty() && fs::exists(status) && !fs::is_directory(status);
}

bool VuFtpFunctions::CreateFolderAtPath(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // An already existing folder gives no error; the check confirms a folder now stands at the
    // path.
    if (error || !PathExists(path)) {
        noxa::log::error("VuFunctions::CreateFolderAtPath Error - {}", error ? error.message() : "not a folder");
        return false;
    }
    return true;
}

bool VuFtpFunctions::RenameFile(const std::string& oldPath, const std::string& newPath) {
    return moveItem(oldPath, newPath);
}

bool VuFtpFunctions::MoveFile(const std::string& path, const std::string& targetPath) {
    return moveItem(path, targetPath);
}

bool VuFtpFunctions::CopyFile(const std::string& path, const std::string& targetPath) {
    std::error_code error;
    fs::copy(path, targetPath, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        noxa::log::error("VuFunctions::CopyFile Error - {}", error.message());
        return false;
    }
    return true;
}

bool VuFtpFunctions::DeleteFile(const std::string& path) {
    if (PathIsDesktopFolder(path)) {
        noxa::log::warning("VuFunctions::DeleteFile - the desktop folder is not deleted: {}", path);
        return false;
    }
    std::error_code error;
    const auto removed = fs::remove_all(path, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory)
            noxa::log::error("VuFunctions::DeleteFile Error - {}", error.message());
        return false;
    }
    // A path that does not exist removes nothing, gives no error and answers false.
    return removed > 0;
}

std::vector<std::string> VuFtpFunctions::desktopFolders() {
    std::vector<std::string> folders;
    // Candidates are $XDG_DESKTOP_DIR and $HOME/Desktop; unset or empty variables are skipped.
    if (const char* xdg = std::getenv("XDG_DESKTOP_DIR"); xdg && *xdg) folders.emplace_back(xdg);
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/Desktop");
    return folders;
}

bool VuFtpFunctions::PathIsDesktopFolder(const std::string& path) {
    if (path.empty()) return false;
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    for (auto desktop : desktopFolders()) {
        while (desktop.size() > 1 && desktop.back() == '/') desktop.pop_back();
        // A suffix match: with HOME=/home/u any path ending in "/home/u/Desktop" counts, not only
        // that exact path.
        if (endsWith(trimmed, desktop)) return true;
    }
    return false;
}

bool VuFtpFunctions::isLocked(const std::string& path) {
    struct stat info {};
    // lstat examines a link itself; an item that cannot be examined is reported unlocked.
    if (::lstat(path.c_str(), &info) != 0) return false;
    // No write bit for owner, group or others means locked, whatever the inode flags.
    if ((info.st_mode & 0222) == 0) return true;
    const auto flags = inodeFlags(path);
    return flags && (*flags & FS_IMMUTABLE_FL);
}

bool VuFtpFunctions::isHidden(const std::string& path) {
    const auto name = fs::path(path).filename().string();
    return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

bool VuFtpFunctions::MySetFileAttributes(const std::string& path, int32_t attributes) {
    // Bit 4 is ignored; bit 1 is read-only, bit 2 hidden. Example: 5 becomes 1 (read-only), 6
    // becomes 2 (hidden); 8 or a negative value falls outside 0 to 3 and answers true with no
    // change.
    const int32_t value = attributes & ~4;
    if (value < 0 || value > 3) return true;
    const bool readOnly = value & 1;
    const bool hidden = value & 2;

    bool ok = true;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        logAttributesError(errno);
        return false;
    }
    // An immutable item refuses the mode change, so the flag is cleared
    // first and set last.
    if (!readOnly) ok = setImmutable(path, false);
    // Read-only clears all three write bits, writable adds only the owner's: 0644 becomes 0444,
    // and 0444 becomes 0644.
    const mode_t mode = readOnly ? (info.st_mode & 07777 & ~mode_t(0222)) : ((info.st_mode & 07777) | S_IWUSR);
    // chmod runs only when the mode actually changes.
    if (ok && mode != (info.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) {
        logAttributesError(errno);
        ok = false;
    }
    if (ok && readOnly) ok = setImmutable(path, true);
    // A hidden bit that already matches the name passes; only a change is refused.
    if (hidden != isHidden(path)) {
        // Hiding is a dot-name here: changing it would rename the item under
        // everyone who holds its path.
        noxa::log::error("VuFunctions::MySetFileAttributes Error - the hidden flag cannot be changed here: {}", path);
        ok = false;
    }
    return ok;
}

bool VuFtpFunctions::CheckLocalFileOpen(const std::string&) { return true; }

bool VuFtpFunctions::hasPermissionsToCreateAtPath(const std::string& path) {
    // The probe name is appended without a separator, so the path must end with "/": "/data/"
    // probes "/data/VuCreatTst".
    const std::string probe = path + "VuCreatTst";
    std::error_code error;
    fs::create_directories(probe, error);
    if (error || !PathExists(probe)) return false;
    // A failed removal is only logged; the answer stays true because creation succeeded.
    fs::remove(probe, error);
    if (error)
        noxa::log::warning("VuFunctions::hasPermissionsToCreateAtPath - removing {} failed: {}", probe,
                           error.message());
    return true;
}

int64_t VuFtpFunctions::GetFreeDiskSpaceFromPath(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    // Blocks available to unprivileged users times the fragment size; a failed statvfs answers 0.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

std::string VuFtpFunctions::bytesStringFormat(int64_t bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int divisions = 0;
    // Below 1025 bytes the value stays in B: 1024 gives "1024.00 B". Above, it divides while
    // greater than 1024: 1536 gives "1.50 KB", and 1048576 stops at "1024.00 KB".
    if (bytes >= 1025) {
        while (value > 1024) {
            value /= 1024;
            ++divisions;
        }
    }
    // More than five divisions has no unit name, so the unit is left empty.
    const char* unit = divisions <= 5 ? kUnits[divisions] : "";
    const double rounded = std::round(value * 100) / 100;
    return fmt::format("{:.2f} {}", rounded, unit);
}

uint32_t VuFtpFunctions::GenFileMagicID() {
    uint32_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != sizeof random)
        noxa::log::error("VuFunctions::GenFileMagicID - the random source failed");
    // The modulo keeps the result in 0 to 0x7FFFFFFE; a failed random source is logged and the
    // value is still returned.
    return random % 0x7FFFFFFFu;
}

std::string VuFtpFunctions::ConvertToMACPath(std::string_view path) {
    // Backslashes become slashes and "/Volumes" is prefixed: "a\b" gives "/Volumes/a/b", "/x"
    // gives "/Volumes/x".
    std::string converted(path);
    for (auto& c : converted)
        if (c == '\\') c = '/';
    if (!path.empty() && path.front() == '/') return "/Volumes" + converted;
    return "/Volumes/" + converted;
}

}  // namespace noxa
