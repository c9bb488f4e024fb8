/*
 * Converts between a peer's file-list entries (lists of key and text pairs) and local files.
 * Reading an entry turns its decimal fields into an item, and localPathBelow maps the item's
 * peer-supplied names onto a local path, component by component. generateFilesFromPath goes the
 * other way: it walks a local item recursively and writes one entry per file or folder.
 * YelmFileAttributesConverter maps attribute bits onto names, write permission and the immutable
 * flag.
 */
#include "viewer/clipboardfiles/YelmRemoteFileItem.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "noxautils/dates/Dates.h"
#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;
namespace fs = std::filesystem;
namespace keys = FileListKeys;
namespace bits = FileAttributeBits;

namespace {

// The search is linear and the first match wins, so a duplicate key's later values are never seen.
const std::string* valueOf(const RemoteFileItem& entry, std::string_view key) {
    for (const auto& [name, value] : entry.fields) {
        if (name == key) return &value;
    }
    return nullptr;
}

std::string textOf(const RemoteFileItem& entry, std::string_view key) {
    const std::string* value = valueOf(entry, key);
    return value ? *value : std::string();
}

// A decimal number; 0 for a missing, unreadable or too large one.
uint64_t numberOf(const RemoteFileItem& entry, std::string_view key) {
    const std::string* value = valueOf(entry, key);
    if (value == nullptr) return 0;
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    // "12a", "" and a value past 2^64 - 1 all read as 0; the whole text must be digits.
    return error == std::errc() && end == value->data() + value->size() ? number : 0;
}

// Read as a boolean: true when it starts with Y, y, T, t or a digit 1-9.
bool booleanOf(const RemoteFileItem& entry, std::string_view key) {
    const std::string* value = valueOf(entry, key);
    if (value == nullptr || value->empty()) return false;
    const char first = value->front();
    // "Yes", "true" and "1" read as true; "0", "N" and "false" read as false.
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

// Whether a text from the peer may be one component of a local path.
bool isSafeComponent(std::string_view component) {
    if (!noxa::isPlainFileName(component)) return false;
    // "C:" and the like: a drive on the peer's side, never a name here.
    const bool driveLetter = component.size() >= 2 && component[1] == ':' &&
                             ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
    return !driveLetter;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    // Empty text gives no parts, but "a\b\" gives "a", "b" and an empty last part.
    if (text.empty()) return parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// The inode flags of a file, or nothing when they cannot be read.
std::optional<int> inodeFlags(const fs::path& path) {
    // O_NOFOLLOW stops a symbolic link from being followed, and O_NONBLOCK keeps opening a FIFO
    // from blocking.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read ? std::optional<int>(flags) : std::nullopt;
}

bool setImmutable(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags |= FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // errno is saved across close so the caller sees the ioctl's error, not the close's.
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

}  // namespace

YelmRemoteFileItem YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(const RemoteFileItem& entry) {
    YelmRemoteFileItem item;
    item.name_ = textOf(entry, keys::kName);
    item.isDirectory_ = booleanOf(entry, keys::kDir);
    item.attributes_ = numberOf(entry, keys::kFileAttr);
    item.fullPath_ = textOf(entry, keys::kFullPath);
    item.relativePath_ = textOf(entry, keys::kRelPath);
    item.dateL_ = numberOf(entry, keys::kDateLow);
    item.dateH_ = numberOf(entry, keys::kDateHigh);
    item.sizeL_ = numberOf(entry, keys::kSizeLow);
    item.sizeH_ = numberOf(entry, keys::kSizeHigh);
    return item;
}

int64_t YelmRemoteFileItem::size() const {
    // Each word is masked to 32 bits: sizeH 1 with sizeL 5 gives 4294967301.
    return int64_t((sizeH_ & 0xFFFFFFFFu) << 32 | (sizeL_ & 0xFFFFFFFFu));
}

noxa::FileDate YelmRemoteFileItem::date() const {
    return noxa::dateWithFILETIME((dateH_ & 0xFFFFFFFFu) << 32 | (dateL_ & 0xFFFFFFFFu));
}

std::vector<std::string> YelmRemoteFileItem::relativePaths() const { return split(relativePath_, '\\'); }

std::optional<fs::path> YelmRemoteFileItem::localPathBelow(const fs::path& base) const {
    // A peer other than Windows keeps "/" between the components.
    std::string relative = relativePath_;
    // After this, "a/b" and "a\b" both split into "a" and "b".
    std::replace(relative.begin(), relative.end(), '/', '\\');
    std::vector<std::string> components = split(relative, '\\');
    // The name is checked as the last component, under the same rules as the folders above it.
    components.push_back(name_);
    fs::path path = base;
    for (const auto& component : components) {
        // One unsafe component refuses the whole path, not just that component.
        if (!isSafeComponent(component)) return std::nullopt;
        path /= component;
    }
    return path;
}

namespace YelmFileAttributesConverter {

uint64_t attributesFor(const fs::path& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return 0;
    struct stat target = link;
    const bool isLink = S_ISLNK(link.st_mode);
    // A broken link has no target to stat, so its own data is used and it counts as no directory.
    if (isLink && ::stat(path.c_str(), &target) != 0) target = link;
    uint64_t attributes = 0;
    if (path.filename().string().starts_with('.')) attributes += bits::kHidden;
    // A link is not opened for its flags, because opening it with O_NOFOLLOW fails.
    if (const auto flags = isLink ? std::nullopt : inodeFlags(path); flags && (*flags & FS_IMMUTABLE_FL)) {
        attributes += bits::kSystem;
    }
    if (::access(path.c_str(), W_OK) != 0) attributes += bits::kReadOnly;
    // A link to a folder gets both kDirectory and kAlias, 16 | 256 = 272.
    if (S_ISDIR(target.st_mode)) attributes += bits::kDirectory;
    if (isLink) attributes |= bits::kAlias;
    return attributes;
}

void setAttributes(uint64_t attributes, const fs::path& path) {
    // Hidden: a name starting with "." is the only hidden mark, and the name
    // is the remote computer's; nothing to apply.
    if (attributes & bits::kSystem) setImmutable(path);
    if (attributes & bits::kReadOnly) {
        std::error_code error;
        // Replace sets exactly 0444, which also removes any execute bits.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace, error);
        if (error) {
            log::error("YelmFileAttributesConverter::setAttributes - Unable to change write permissions: {}, {}",
                       path.string(), error.message());
        }
    }
}

}  // namespace YelmFileAttributesConverter

std::vector<RemoteFileItem> generateFilesFromPath(const fs::path& path, const std::string& relativePath,
                                                  bool windowsPeer) {
    std::vector<RemoteFileItem> result;
    struct stat info {};
    // stat comes first so a link reports its target; lstat still finds a broken link.
    if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) {
        log::error("YelmFileTransfer::generateFilesFromPath - {} not found", path.string());
        return result;
    }
    const bool folder = S_ISDIR(info.st_mode);
    const std::string name = path.filename().string();
    RemoteFileItem entry;
    entry.fields = {{keys::kDir, folder ? "1" : "0"}, {keys::kName, name}, {keys::kFullPath, path.string()}};
    if (!relativePath.empty()) {
        std::string written = relativePath;
        // For a Windows peer, "docs/img" is written as "docs\img".
        if (windowsPeer) std::replace(written.begin(), written.end(), '/', '\\');
        entry.fields.emplace_back(keys::kRelPath, written);
    }
    const uint64_t attributes = YelmFileAttributesConverter::attributesFor(path);
    // Zero is left out, which a reader's numberOf also gives for a missing key.
    if (attributes != 0) entry.fields.emplace_back(keys::kFileAttr, std::to_string(attributes));
    if (!folder) {
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        const uint64_t date = noxa::convertToFILETIME(modified);
        const uint64_t size = uint64_t(info.st_size);
        // The 64-bit values go out as two decimal 32-bit words: a size of 4294967301 is written as
        // sizel "5" and sizeh "1".
        entry.fields.emplace_back(keys::kDateLow, std::to_string(date & 0xFFFFFFFFu));
        entry.fields.emplace_back(keys::kDateHigh, std::to_string(date >> 32));
        entry.fields.emplace_back(keys::kSizeLow, std::to_string(size & 0xFFFFFFFFu));
        entry.fields.emplace_back(keys::kSizeHigh, std::to_string(size >> 32));
    }
    result.push_back(std::move(entry));
    // A link to a folder ends the walk here, so a link loop cannot recurse forever.
    if (!folder || (attributes & bits::kAlias)) return result;

    // Children of the top-level "photos" get "photos"; those one level down get "photos/summer".
    const std::string childRelative = relativePath.empty() ? name : relativePath + "/" + name;
    std::error_code error;
    // A listing error stops the loop, and the entries gathered so far are still returned.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        auto children = generateFilesFromPath(it->path(), childRelative, windowsPeer);
        std::move(children.begin(), children.end(), std::back_inserter(result));
    }
    if (error) log::error("YelmFileTransfer::generateFilesFromPath - Listing {}: {}", path.string(), error.message());
    return result;
}

}  // namespace viewer
