#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "viewer/clipboardfiles/YelmRemoteFileItem.h"

namespace viewer {

// What the local clipboard holds for a remote file list until the
// technician pastes it: an empty folder named after a fresh identifier in
// the temporary folder. The file manager copies that folder where the
// technician pastes, and the copy's appearing there starts the download.
// Destroying the object removes its folder.
class YelmRemoteFile {
public:
    // Nothing when the folder cannot be made (logged): there is then nothing
    // to paste.
    static std::shared_ptr<YelmRemoteFile> initWithFileItems(std::vector<YelmRemoteFileItem> items);
    ~YelmRemoteFile();
    YelmRemoteFile(const YelmRemoteFile&) = delete;
    YelmRemoteFile& operator=(const YelmRemoteFile&) = delete;

    // "." and a fresh UUID.
    const std::string& identifier() const { return identifier_; }
    const std::filesystem::path& temporaryDirPath() const { return temporaryDirPath_; }
    const std::vector<YelmRemoteFileItem>& items() const { return items_; }
    // The folder as a file URL.
    std::string fileUrl() const { return "file://" + temporaryDirPath_.string(); }

private:
    YelmRemoteFile(std::string identifier, std::filesystem::path folder, std::vector<YelmRemoteFileItem> items)
        : identifier_(std::move(identifier)), temporaryDirPath_(std::move(folder)), items_(std::move(items)) {}

    const std::string identifier_;
    const std::filesystem::path temporaryDirPath_;
    const std::vector<YelmRemoteFileItem> items_;
};

// Makes `name` in the temporary folder, readable by its owner only: trailing
// "X" characters become random ones; a name without them is made as given
// and fails when it exists. Nothing on failure.
std::optional<std::filesystem::path> createTemporaryFolder(const std::string& name);

}  // namespace viewer
