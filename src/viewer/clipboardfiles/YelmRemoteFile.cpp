/*
 * Holds a remote file list on the local clipboard as an empty, owner-only folder with a hidden,
 * unique name in the temporary folder. The object owns the folder and removes it, with its
 * contents, when it is destroyed.
 */
#include "viewer/clipboardfiles/YelmRemoteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"
#include "viewer/clipboardfiles/YelmFileTransferUploadService.h"

namespace viewer {

namespace log = noxa::log;

std::optional<std::filesystem::path> createTemporaryFolder(const std::string& name) {
    const std::filesystem::path path = platform::Paths::temporary() / name;
    std::string text = path.string();
    // mkdtemp rewrites the trailing X characters in place, which is why it works on a writable
    // copy of the path.
    if (name.ends_with('X')) {
        if (::mkdtemp(text.data()) == nullptr) return std::nullopt;
        return std::filesystem::path(text);
    }
    if (::mkdir(text.c_str(), 0700) != 0) {
        log::error("NSFileManager::createTemporaryFolder - Unable to create {}: {}", text, std::strerror(errno));
        return std::nullopt;
    }
    return path;
}

std::shared_ptr<YelmRemoteFile> YelmRemoteFile::initWithFileItems(std::vector<YelmRemoteFileItem> items) {
    // The leading dot hides the folder; the UUID keeps each list's folder distinct.
    std::string identifier = "." + YelmFileTransferUploadService::makeTransferID();
    const auto folder = createTemporaryFolder(identifier);
    if (!folder) return nullptr;
    return std::shared_ptr<YelmRemoteFile>(new YelmRemoteFile(std::move(identifier), *folder, std::move(items)));
}

YelmRemoteFile::~YelmRemoteFile() {
    std::error_code error;
    // The error_code overload reports a failure without throwing from the destructor.
    std::filesystem::remove_all(temporaryDirPath_, error);
    if (error) {
        log::error("YelmRemoteFile - Failed to remove item at path: {}, error: {}", temporaryDirPath_.string(),
                   error.message());
    }
}

}  // namespace viewer
