#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/Bytes.h"

namespace viewer {

// One file of a remote clipboard's file list: the child elements of one
// "file" element, by name and text, in document order. The names and texts
// are the agent's and are only handed on: nothing here makes a path of
// them; the file copy checks them before it writes anything.
struct RemoteFileItem {
    std::vector<std::pair<std::string, std::string>> fields;

    bool operator==(const RemoteFileItem&) const = default;
};

// The payload of format 7: an XML document whose root holds one "file"
// element per entry.
namespace ClipboardFiles {
// What is read of an agent's list; the rest of a larger list is dropped
// (logged). The document itself is refused past `kMaxDocumentBytes`.
inline constexpr size_t kMaxDocumentBytes = 16u << 20;
inline constexpr size_t kMaxFiles = 10000;
inline constexpr size_t kMaxFieldsPerFile = 64;
inline constexpr size_t kMaxFieldNameLength = 256;
inline constexpr size_t kMaxFieldValueLength = 32768;

// The items of a list (`ClipboardManager::parseFilesData`); none for an
// empty or unreadable document (logged).
std::vector<RemoteFileItem> parseFilesData(noxa::ByteView xml);
// A list of the items: the declaration, then the root "files" with one
// "file" element per item and one child per field, the texts escaped and
// sibling elements on lines of their own. Both the offer of local files
// and the fixtures write it.
noxa::Bytes encodeFilesData(const std::vector<RemoteFileItem>& items);
}  // namespace ClipboardFiles

// What the local clipboard holds for a remote file list: a placeholder
// whose pasting somewhere starts the download there.
struct RemoteFilePlaceholder {
    // The name of the placeholder created where it is pasted.
    std::string identifier;
    // Where the placeholder lies (the file copy's temporary folder), as a
    // file URL.
    std::string fileUrl;
};

// The clipboard's file copy of the file transfer feature: uploads locally
// copied files, offers remote ones for pasting and downloads them where
// they are pasted.
//
// Threads: every member may be called from any thread.
class ClipboardFileCopy {
public:
    virtual ~ClipboardFileCopy() = default;

    // Offers and uploads the locally copied files (file URLs).
    virtual void performUpload(const std::vector<std::string>& fileUrls) = 0;
    // The payload of packet 336, unread.
    virtual void processClipboardModuleData(noxa::ByteView data) = 0;
    // The remote clipboard now holds these files: the placeholder to put on
    // the local clipboard. The file copy watches for it being pasted and
    // downloads the files there.
    virtual RemoteFilePlaceholder remoteFilesCopied(std::vector<RemoteFileItem> items) = 0;
    // Sharing was switched off: stop watching for pasted placeholders.
    virtual void stopWatching() = 0;
    // A folder the technician has open (the file tab's local folder): a
    // likely place to paste into, watched from now on as well.
    virtual void watchFolder(const std::filesystem::path& folder) = 0;
};

}  // namespace viewer
