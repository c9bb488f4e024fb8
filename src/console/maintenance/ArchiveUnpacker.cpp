/*
 * Unpacks a zip archive entry by entry with libarchive, checking each header before anything is
 * written: the entry count, the name through isSafeEntryName, and the type, which must be a plain
 * file or folder. Folders are made as they come. Files are created fresh with the owner's
 * permission bits only, and their data is streamed in 64 KiB pieces while a running total across
 * all entries is held under kMaxUnpackedBytes. The first failing check or write stops the whole
 * run with `error` set.
 */
#include "console/maintenance/ArchiveUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <vector>

namespace console {

namespace fs = std::filesystem;

namespace {

// Deleter so the libarchive reader is freed on every return path of unpack.
struct FreeReader {
    void operator()(archive* reader) const { archive_read_free(reader); }
};

// Deleter for a heap-held descriptor: it closes the descriptor only when open succeeded
// (non-negative), then frees the int, so every early return in the data loop closes the file.
struct CloseFile {
    void operator()(const int* fd) const {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    }
};

// Loops because write may take fewer bytes than asked; a return of zero or less gives up with
// false.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool ArchiveUnpacker::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    std::string_view rest(name);
    // One trailing "/" marks a folder and is dropped before the parts are checked, so "a/b/" is
    // checked as "a" and "b"; "/" alone was already refused above.
    if (rest.back() == '/') rest.remove_suffix(1);  // a folder entry
    if (rest.empty()) return false;
    size_t start = 0;
    // Walks the parts between slashes. The last part ends at rest.size(), after which start
    // becomes size + 1 and the loop stops. An empty part, as in "a//b", or a "." or ".." part
    // fails, so "x/../y" is refused.
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view part = rest.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ArchiveUnpacker::unpack(const fs::path& archivePath, const fs::path& target, std::string& error) {
    const std::unique_ptr<archive, FreeReader> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    archive_read_support_filter_none(reader.get());
    // Only zip without an extra compression filter is read; 64 KiB is the block size for reading
    // the file.
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = std::string("cannot open the archive: ") + archive_error_string(reader.get());
        return false;
    }
    uint64_t total = 0;
    size_t entries = 0;
    archive_entry* entry = nullptr;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        // Reaching the end of the archive is the only way to succeed.
        if (status == ARCHIVE_EOF) return true;
        if (status != ARCHIVE_OK) {
            const char* text = archive_error_string(reader.get());
            error = std::string("damaged archive: ") + (text ? text : "unknown");
            return false;
        }
        // Counted before the name check, so every header, folder or file, counts toward
        // kMaxEntries.
        if (++entries > kMaxEntries) {
            error = "too many entries";
            return false;
        }
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        if (!isSafeEntryName(name)) {
            error = "entry outside the folder: " + name;
            return false;
        }
        const mode_t type = archive_entry_filetype(entry);
        // Links are refused by their recorded target as well as by type, so a hard link stored as
        // a regular file still fails.
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
            (type != AE_IFREG && type != AE_IFDIR)) {
            error = "entry that is not a plain file or folder: " + name;
            return false;
        }
        // Names accepted by isSafeEntryName are already relative, so this only joins them under
        // target.
        const fs::path place = target / fs::path(name).relative_path();
        std::error_code failure;
        if (type == AE_IFDIR) {
            fs::create_directories(place, failure);
            // A folder that already exists as a symbolic link is refused rather than written
            // through.
            if (failure || fs::is_symlink(place)) {
                error = "cannot make folder " + name;
                return false;
            }
            continue;
        }
        fs::create_directories(place.parent_path(), failure);
        if (failure) {
            error = "cannot make folder for " + name;
            return false;
        }
        // The owner's bits only: no set-id bits, nothing for others.
        const mode_t mode = (archive_entry_perm(entry) & 0700) | 0600;
        // Worked mode: 0755 gives 0700, while 0644 or 0000 gives 0600. O_EXCL fails on any
        // existing file, including a second entry of the same name, and O_NOFOLLOW refuses a
        // symbolic link at the last step. The process umask still applies.
        const std::unique_ptr<int, CloseFile> fd(
            new int(::open(place.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)));
        if (*fd < 0) {
            error = "cannot write " + name;
            return false;
        }
        for (;;) {
            // Returns 0 at the entry's end and a negative value on damage; the one buffer is
            // reused for every entry.
            const la_ssize_t read = archive_read_data(reader.get(), buffer.data(), buffer.size());
            if (read == 0) break;
            if (read < 0) {
                error = "damaged entry: " + name;
                return false;
            }
            // The total spans all entries, so many small files together also hit the bound.
            total += static_cast<uint64_t>(read);
            if (total > kMaxUnpackedBytes) {
                error = "archive too large once unpacked";
                return false;
            }
            if (!writeAll(*fd, buffer.data(), static_cast<size_t>(read))) {
                error = "cannot write " + name;
                return false;
            }
        }
    }
}

}  // namespace console
