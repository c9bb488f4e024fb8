// The local side of the file-transfer model: listings of the technician's
// own disks in the form the agent uses for its own, and the local actions of
// the attributes panel and the move.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"
#include "viewer/files/FTPModel.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

namespace fs = std::filesystem;

namespace {

// A mount table field with its octal escapes ("\040" for a space) undone.
std::string unescapeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash that passes the length check and is followed by three octal digits becomes
        // the byte they spell in base 8: "040" gives 0*64 + 4*8 + 0 = 32. Any other backslash is
        // copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                // Moves onto the last digit; the loop's own increment then steps past it.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::shared_ptr<FTPElement> localDrive(const std::string& name, const std::string& path) {
    auto drive = FTPElement::CreateDriveElement(name, {});
    drive->setPath(path);
    // The size is the file system's whole capacity (blocks times fragment size), not its free
    // space. When statvfs fails, the size is left unset.
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) == 0)
        drive->setSize(std::to_string(static_cast<long long>(info.f_blocks) * static_cast<long long>(info.f_frsize)));
    return drive;
}

noxa::FileDate modificationDate(const struct stat& info) {
    // Whole seconds only; the nanoseconds of st_mtim are dropped.
    return noxa::FileDate(std::chrono::seconds(info.st_mtim.tv_sec));
}

// The folder path that a listing reads: ends with "/", also when it was
// given with the agent-style "*.*" pattern.
std::string listedFolder(std::string path) {
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "*.*") == 0) path.resize(path.size() - 3);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

enum class Kind { Folders, Files };

FTPElementList listLocal(const std::string& path, Kind kind) {
    FTPElementList list;
    // Checked before listedFolder, which would turn an empty path into "/" and list the root.
    if (path.empty()) return list;
    const std::string folder = listedFolder(path);
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A folder that can't be opened gives an empty list, the same as an empty folder, with only a
    // warning to tell them apart.
    if (error) {
        noxa::log::warning("FTPModel - can't list {}: {}", folder, error.message());
        return list;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Entries whose names don't decode as UTF-8 are left out; the warning names only the
        // folder.
        if (!noxa::utf8::decode(name)) {
            noxa::log::warning("FTPModel - Can't list file (name is not UTF-8) in {}", folder);
            continue;
        }
        const std::string itemPath = folder + name;
        struct stat info {};
        // stat follows links, so a link is described by its target. A failure is kept as readable
        // = false rather than ending the listing.
        const bool readable = ::stat(itemPath.c_str(), &info) == 0;
        if (kind == Kind::Folders) {
            // A folder must also be statable to be listed. A file that can't be statted is still
            // listed, with size "0" and no date.
            if (!VuFtpFunctions::PathExists(itemPath) || !readable) continue;
            auto element = FTPElement::CreateFolderElement(name, itemPath);
            element->setModified(modificationDate(info));
            element->setAttributes(FTPModel::LocalAttributeText(itemPath));
            list.push_back(std::move(element));
        } else {
            if (!VuFtpFunctions::PathToFileExists(itemPath)) continue;
            auto element = FTPElement::CreateFileElement(name, itemPath);
            if (readable) {
                element->setModified(modificationDate(info));
                element->setSize(std::to_string(static_cast<long long>(info.st_size)));
            } else {
                element->setSize("0");
            }
            element->setAttributes(FTPModel::LocalAttributeText(itemPath));
            list.push_back(std::move(element));
        }
    }
    if (!list.empty()) sortFTPElements(list);
    return list;
}

}  // namespace

FTPElementList FTPModel::GetLocalDrives(const std::string& mountTable) {
    FTPElementList drives;
    // Paths already added, so a mount point equal to the desktop folder or to "/" is not listed
    // twice.
    std::set<std::string> seen;
    for (const auto& desktop : VuFtpFunctions::desktopFolders()) {
        // Only the first desktop folder that exists is used.
        if (VuFtpFunctions::PathExists(desktop) && seen.insert(desktop).second) {
            drives.push_back(localDrive("Desktop", desktop));
            break;
        }
    }
    seen.insert("/");
    // The root is listed even when the mount table can't be read.
    drives.push_back(localDrive("/", "/"));
    std::ifstream mounts(mountTable);
    if (!mounts) {
        noxa::log::error("FTPModel::GetLocalDrives - Error getting drives: {} cannot be read", mountTable);
        return drives;
    }
    std::string device, mountPoint;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        // Lines with fewer than two fields are skipped. Fields are split at whitespace, which is
        // why a space inside a mount point arrives escaped.
        if (!(fields >> device >> mountPoint)) continue;
        // File systems on a device are the disks a technician means; the
        // kernel's own (proc, sysfs, tmpfs ...) are not.
        if (device.rfind("/dev/", 0) != 0) continue;
        const std::string path = unescapeMountField(mountPoint);
        if (path.empty() || !seen.insert(path).second) continue;
        // The name is the mount point's last component: "/media/usb disk" is named "usb disk". A
        // path without one is dropped.
        const std::string name = fs::path(path).filename().string();
        if (name.empty()) continue;
        drives.push_back(localDrive(name, path));
    }
    return drives;
}

FTPElementList FTPModel::GetFoldersAtPath(const std::string& path) { return listLocal(path, Kind::Folders); }

FTPElementList FTPModel::GetFilesAtPath(const std::string& path) { return listLocal(path, Kind::Files); }

FTPElementList FTPModel::HandleDraggedFTPFiles(const std::vector<std::string>& paths) {
    FTPElementList list;
    for (const auto& path : paths) {
        const std::string name = fs::path(path).filename().string();
        std::shared_ptr<FTPElement> element;
        // A path is tried as a folder first. One that is neither a folder nor a file is skipped.
        // The order of `paths` is kept, and nothing is sorted.
        if (VuFtpFunctions::PathExists(path)) element = FTPElement::CreateFolderElement(name, path);
        else if (VuFtpFunctions::PathToFileExists(path)) element = FTPElement::CreateFileElement(name, path);
        else continue;
        struct stat info {};
        // When stat fails, the entry is still returned, without date, attributes or size.
        if (::stat(path.c_str(), &info) == 0) {
            element->setModified(modificationDate(info));
            element->setAttributes(LocalAttributeText(path));
            element->setSize(std::to_string(static_cast<long long>(info.st_size)));
        }
        list.push_back(std::move(element));
    }
    return list;
}

std::string FTPModel::LocalAttributeText(const std::string& path) {
    // Starts at 10; read-only adds 1 and hidden adds 2. So a hidden read-only path gives
    // "0x00000013", and a plain one gives "0x00000010".
    int code = 10;
    if (VuFtpFunctions::isLocked(path)) code += 1;
    if (VuFtpFunctions::isHidden(path)) code += 2;
    return "0x000000" + std::to_string(code);
}

bool FTPModel::SetAttributesToLocalFile(const std::shared_ptr<FTPElement>& element, int readOnly, int hidden,
                                        int system) {
    if (!element) return false;
    // The word uses only bits 0 to 2 and 16 to 31, so the int32_t cast below keeps all of it.
    const uint64_t value = GetValueForAttributes(element, readOnly, hidden, system);
    if (VuFtpFunctions::MySetFileAttributes(element->Path(), static_cast<int32_t>(value))) return true;
    noxa::log::error(
        "[FTP] - setAttrBtnOkClick - Error setting local attributtes. Filename: {} Attributtes: {}",
        element->Path(), value);
    return false;
}

bool FTPModel::MoveLocalFileTo(const std::string& sourcePath, const std::string& targetPath) {
    if (sourcePath.empty() || targetPath.empty()) return false;
    std::error_code error;
    // A rename, not a copy: it fails wherever the system rename fails, for instance across file
    // systems. The error is logged and reported as false.
    fs::rename(sourcePath, targetPath, error);
    if (error) noxa::log::error("FTPModel::MoveLocalFileTo - {}", error.message());
    return !error;
}

}  // namespace viewer
