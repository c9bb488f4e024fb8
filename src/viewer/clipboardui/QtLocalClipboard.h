#pragma once

#include <functional>
#include <memory>

#include "viewer/clipboard/LocalClipboard.h"
#include "viewer/clipboardui/RemoteFileMimeData.h"

class QObject;

namespace viewer {

// The technician's clipboard through Qt's `QClipboard`: plain text, RTF
// ("text/rtf"), HTML, pictures and file URLs.
//
// Qt's clipboard may only be touched on the main thread: writes made on
// another thread are queued to it in order. Every change Qt reports that
// this object did not make itself advances the change count, which is read
// from any thread, and then calls the change handler. A remote file list
// is written as its placeholder's file URL with a marker format of ours, so
// that it is never taken for locally copied files.
//
// Threads: make and destroy it on the main thread; `contents` and
// `setOnChange` on the main thread; the rest from any thread.
class QtLocalClipboard final : public LocalClipboard {
public:
    // The format that marks a remote file list's placeholder.
    static constexpr const char* kRemoteFilesMarker = RemoteFileMimeData::kRemoteFilesMarker;
    static constexpr const char* kRtfType = "text/rtf";

    QtLocalClipboard();
    ~QtLocalClipboard() override;
    QtLocalClipboard(const QtLocalClipboard&) = delete;
    QtLocalClipboard& operator=(const QtLocalClipboard&) = delete;

    uint64_t changeCount() override;
    void setOnChange(std::function<void()> handler) override;
    LocalClipboardContents contents() override;
    void clear() override;
    void addData(ClipboardType format, noxa::Bytes data) override;
    void addImage(ClipboardImage image) override;
    void addRemoteFiles(RemoteFilePlaceholder placeholder) override;

private:
    struct State;

    const std::shared_ptr<State> state_;
    // Owns the signal connection; lives on the main thread.
    std::unique_ptr<QObject> context_;
};

}  // namespace viewer
