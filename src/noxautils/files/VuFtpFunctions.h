#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace noxa {

// Operations on the technician's own file system, shared by both programs:
// the viewer's file transfer, its trees and tables, the transfers, the
// session-state store and the recorder, and the console's folders. Nothing
// here goes through a shell.
//
// Thread safety: stateless; any thread.
class VuFtpFunctions {
public:
    // An existing folder / an existing item that is not a folder.
    static bool PathExists(const std::string& path);
    static bool PathToFileExists(const std::string& path);
    // With any missing parents.
    static bool CreateFolderAtPath(const std::string& path);
    // Both refuse a desktop folder and leave it in place; across file
    // systems the item is copied and the original removed.
    static bool RenameFile(const std::string& oldPath, const std::string& newPath);
    static bool MoveFile(const std::string& path, const std::string& targetPath);
    // A folder with its content; no desktop guard.
    static bool CopyFile(const std::string& path, const std::string& targetPath);
    // A folder with its content; refuses a desktop folder.
    static bool DeleteFile(const std::string& path);
    // The path is not empty and ends with the path of one of the user's
    // desktop folders (`desktopFolders`).
    static bool PathIsDesktopFolder(const std::string& path);
    // $XDG_DESKTOP_DIR when set, and "Desktop" in the home folder.
    static std::vector<std::string> desktopFolders();

    // Bit 0 read-only (the write bits, and the immutable flag where the
    // process may set it), bit 1 hidden (a dot-name; changing it is not
    // supported and fails), bit 2 system (ignored). A value with other bits
    // changes nothing and succeeds.
    static bool MySetFileAttributes(const std::string& path, int32_t attributes);
    static bool CheckLocalFileOpen(const std::string& path);
    // Creates and removes `path` + "VuCreatTst" (no separator added).
    static bool hasPermissionsToCreateAtPath(const std::string& path);
    // Free bytes of the file system holding the path; 0 when unknown.
    static int64_t GetFreeDiskSpaceFromPath(const std::string& path);
    // "512.00 B", "1.50 KB", ... "PB", then no unit.
    static std::string bytesStringFormat(int64_t bytes);
    // From the system's random source: 0 to 0x7FFFFFFE.
    static uint32_t GenFileMagicID();
    // "/Volumes" before the path (with a "/" between when it does not start
    // with one), every backslash turned into "/": a pure text operation.
    static std::string ConvertToMACPath(std::string_view path);

    // Whether the item is marked read-only (no write bit, or immutable).
    static bool isLocked(const std::string& path);
    // Whether the item's name is a dot-name.
    static bool isHidden(const std::string& path);
};

}  // namespace noxa
