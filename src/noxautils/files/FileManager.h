#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace noxa {

// File operations that log their failures and answer a plain yes or no.
// The logged error text is the system's description of the error.
class FileManager {
public:
    // Creates the folder and every missing parent; true when it exists
    // afterwards.
    static bool createDirectoryAtPath(const std::filesystem::path& path);
    // Moves a file or folder; refuses to replace an existing destination.
    // Across file systems it copies, then removes the original.
    static bool moveItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to);
    // Removes a file or a folder with its content. A missing item answers
    // false and is logged only when `logDoesNotExist` is set.
    static bool removeItemAtPath(const std::filesystem::path& path, bool logDoesNotExist);
    // Sets or clears the file system's immutable attribute (FS_IMMUTABLE_FL;
    // it needs CAP_LINUX_IMMUTABLE and a file system that has the flag).
    // `hidden` is accepted and has no effect: Linux file systems have no
    // hidden attribute, a leading dot in the name is what hides a file.
    static bool setIsImmutable(const std::filesystem::path& path, bool immutable, bool hidden);
    // True for anything but a folder at the path; when nothing is reported
    // there, true when the path can nevertheless be opened for reading.
    static bool isFileExistsAtPath(const std::filesystem::path& path);
    // True only for a folder.
    static bool isPathExists(const std::filesystem::path& path);
};

// Logs "<operation> - <message>: <error>" at error level, unless the error
// is "no such file" and `logDoesNotExist` is false.
void VuFILEERROR_EXT(bool logDoesNotExist, std::string_view operation, const std::error_code& error,
                     std::string_view message);

}  // namespace noxa
