#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/dates/Dates.h"

namespace viewer {

class FTPElement;
using FTPElementList = std::vector<std::shared_ptr<FTPElement>>;

// One drive, folder or file of either side of file transfer. Trees, tables,
// the transfer queue, transfers and pending commands all hold it.
//
// Threads: requests are made on the main and worker threads and replies are
// handled on the "ftp" queue, so every accessor takes the element's mutex;
// each single read or write is indivisible, nothing larger is. The child
// lists are replaced as a whole and read as copies.
class FTPElement {
public:
    static std::shared_ptr<FTPElement> CreateFolderElement(const std::string& name, const std::string& path);
    static std::shared_ptr<FTPElement> CreateFileElement(const std::string& name, const std::string& path);
    // `Name` and `Path` are both the drive's name.
    static std::shared_ptr<FTPElement> CreateDriveElement(const std::string& name, const std::string& type);

    std::string Name() const;
    void setName(std::string value);
    // Decimal byte count, files only.
    std::string Size() const;
    void setSize(std::string value);
    std::optional<noxa::FileDate> Modified() const;
    void setModified(std::optional<noxa::FileDate> value);
    // Windows attribute bits as hexadecimal text (read-only 1, hidden 2,
    // system 4, directory 16); other bits are carried along.
    std::string Attributes() const;
    void setAttributes(std::string value);
    std::string Path() const;
    void setPath(std::string value);
    bool isFolder() const;
    void setIsFolder(bool value);
    bool isRoot() const;
    void setIsRoot(bool value);
    // Drive type as the agent reports it.
    std::string Type() const;
    void setType(std::string value);
    int64_t rowIndex() const;
    void setRowIndex(int64_t value);
    // Nothing until the folder has been listed.
    std::optional<FTPElementList> subfolders() const;
    void setSubfolders(std::optional<FTPElementList> value);
    std::optional<FTPElementList> files() const;
    void setFiles(std::optional<FTPElementList> value);
    // Called with the local path once a download of this entry has left the
    // transfer queue.
    std::function<void(const std::string&)> onFinish() const;
    void setOnFinish(std::function<void(const std::string&)> value);

private:
    struct Values {
        std::string Name;
        std::string Size;
        std::optional<noxa::FileDate> Modified;
        std::string Attributes;
        std::string Path;
        bool isFolder = false;
        bool isRoot = false;
        std::string Type;
        int64_t rowIndex = -1;
        std::optional<FTPElementList> subfolders;
        std::optional<FTPElementList> files;
        std::function<void(const std::string&)> onFinish;
    };
    template <typename T>
    T read(T Values::*field) const {
        std::lock_guard lock(mutex_);
        return values_.*field;
    }
    template <typename T>
    void write(T Values::*field, T value) {
        std::lock_guard lock(mutex_);
        values_.*field = std::move(value);
    }

    mutable std::mutex mutex_;
    Values values_;
};

// Folders first, then by name without regard to case: the order of every
// listing, local or remote.
void sortFTPElements(FTPElementList& list);

// An attributes text read as hexadecimal ("0x" allowed, leading blanks
// skipped), up to the first character that is not a digit; 0 when nothing
// is readable, and 0xFFFFFFFF for a longer number, as the platform's
// scanner saturates.
uint32_t attributesValue(std::string_view text);

}  // namespace viewer
