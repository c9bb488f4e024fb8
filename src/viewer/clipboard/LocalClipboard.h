#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboard/ClipboardRecord.h"

namespace viewer {

// What the local clipboard holds, as the shared clipboard sends it.
struct LocalClipboardContents {
    // The clipboard holds no types or no items at all.
    bool empty = true;
    // File URLs of locally copied files; files that came from the remote
    // computer (our own placeholders) are left out.
    std::vector<std::string> fileUrls{};
    // Formats 1, 3 and 4: UTF-8 plain text, RTF, HTML, each as the
    // clipboard holds it.
    std::optional<noxa::Bytes> text{};
    std::optional<noxa::Bytes> rtf{};
    std::optional<noxa::Bytes> html{};
    std::optional<ClipboardImage> image{};
};

// The technician's clipboard as the shared clipboard uses it.
//
// `changeCount` moves on whenever the clipboard is changed by anyone but
// this object: what the remote side wrote into it through here therefore
// never looks like a new local copy, and is not sent back.
//
// Threads: `changeCount` and the writing members may be called from any
// thread; writes are applied in the order they were made. `contents`,
// `setOnChange` and the change handler run on the main thread.
class LocalClipboard {
public:
    virtual ~LocalClipboard() = default;

    virtual uint64_t changeCount() = 0;
    // Called after every change that moved the change count (someone else
    // copied something); replaces the handler set before. A clipboard that
    // cannot tell when it changes never calls it.
    virtual void setOnChange(std::function<void()> /*handler*/) {}
    virtual LocalClipboardContents contents() = 0;

    virtual void clear() = 0;
    // Adds format 1, 2, 3 or 4 to what the clipboard holds (2: UTF-16
    // text as the remote side wrote it).
    virtual void addData(ClipboardType format, noxa::Bytes data) = 0;
    virtual void addImage(ClipboardImage image) = 0;
    // Adds the placeholder of a remote file list, marked as the remote
    // computer's.
    virtual void addRemoteFiles(RemoteFilePlaceholder placeholder) = 0;
};

}  // namespace viewer
