#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/dates/Dates.h"
#include "viewer/clipboard/ClipboardFiles.h"

namespace viewer {

// The keys of one "file" element of a clipboard file list.
namespace FileListKeys {
inline constexpr const char* kName = "name";
inline constexpr const char* kDir = "dir";
inline constexpr const char* kFullPath = "fullpath";
inline constexpr const char* kRelPath = "relpath";
inline constexpr const char* kFileAttr = "fileattr";
inline constexpr const char* kDateLow = "mdfdatel";
inline constexpr const char* kDateHigh = "mdfdateh";
inline constexpr const char* kSizeLow = "sizel";
inline constexpr const char* kSizeHigh = "sizeh";
}  // namespace FileListKeys

// Windows attribute bits as file lists carry them.
namespace FileAttributeBits {
inline constexpr uint64_t kReadOnly = 1;
inline constexpr uint64_t kHidden = 2;
inline constexpr uint64_t kSystem = 4;
inline constexpr uint64_t kDirectory = 16;
inline constexpr uint64_t kAlias = 256;
}  // namespace FileAttributeBits

// One entry of a remote computer's file list. Missing or unreadable keys
// give empty texts and zero numbers; no entry is refused here. The texts
// are the peer's: `safeComponents` says whether they may name a local
// path.
class YelmRemoteFileItem {
public:
    static YelmRemoteFileItem remoteFileItemWithRemoteDictionary(const RemoteFileItem& entry);

    const std::string& name() const { return name_; }
    const std::string& fullPath() const { return fullPath_; }
    const std::string& relativePath() const { return relativePath_; }
    uint64_t attributes() const { return attributes_; }
    bool isDirectory() const { return isDirectory_; }
    uint64_t dateL() const { return dateL_; }
    uint64_t dateH() const { return dateH_; }
    uint64_t sizeL() const { return sizeL_; }
    uint64_t sizeH() const { return sizeH_; }

    // sizeH << 32 | sizeL; negative for a high word of 2^31 or more.
    int64_t size() const;
    noxa::FileDate date() const;
    // The relative path split at every "\"; none for an empty one.
    std::vector<std::string> relativePaths() const;

    // The local path of this item below `base` (the folder it was pasted
    // in): base / relative path components / name. Nothing when the name or
    // a component is empty, ".", "..", holds a separator or NUL, or starts
    // with a drive letter, so the result always lies below `base`.
    std::optional<std::filesystem::path> localPathBelow(const std::filesystem::path& base) const;

private:
    std::string name_;
    std::string fullPath_;
    std::string relativePath_;
    uint64_t attributes_ = 0;
    bool isDirectory_ = false;
    uint64_t dateL_ = 0;
    uint64_t dateH_ = 0;
    uint64_t sizeL_ = 0;
    uint64_t sizeH_ = 0;
};

// Reading and applying attribute bits on local files. Linux has no hidden
// flag (a name starting with "." is hidden) and no lock a user can set or
// lift: hidden is read from the name and not applied; read-only is the
// missing write permission (0444 when applied); system is the immutable
// flag, which only the superuser can set.
namespace YelmFileAttributesConverter {
uint64_t attributesFor(const std::filesystem::path& path);
// Applies bits 1, 2 and 4; never fails the caller (failures are logged).
void setAttributes(uint64_t attributes, const std::filesystem::path& path);
}  // namespace YelmFileAttributesConverter

// The entries of a local item copied to the remote computer, and of
// everything below it when it is a folder (a symbolic link to a folder is
// offered, not entered). `relativePath` is the path of the item's parent
// below the copied top level, "" for a top-level item; it is written with
// "\" between components for a Windows remote computer.
std::vector<RemoteFileItem> generateFilesFromPath(const std::filesystem::path& path, const std::string& relativePath,
                                                  bool windowsPeer);

}  // namespace viewer
