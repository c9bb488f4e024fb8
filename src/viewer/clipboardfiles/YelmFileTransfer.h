#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/AsyncTask.h"
#include "platform/FileSystemObserver.h"
#include "platform/SerialQueue.h"
#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboardfiles/YelmFileChannels.h"
#include "viewer/clipboardfiles/YelmFileTransferDownloadService.h"
#include "viewer/clipboardfiles/YelmFileTransferUploadService.h"
#include "viewer/clipboardfiles/YelmRemoteFile.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// What a paste shows: its progress window, the question about a file that
// exists already, and the error alerts. The window classes implement it.
//
// Threads: every member is called on the main thread.
class YelmFileTransferPresenter {
public:
    enum class ReplaceAnswer { Replace, Skip, Cancel };

    virtual ~YelmFileTransferPresenter() = default;
    // Opens the progress window over these files (in download order); its
    // cancel button calls `cancel`.
    virtual void showProgress(const std::vector<YelmRemoteFileItem>& files, std::function<void()> cancel) = 0;
    virtual void setCurrentFile(size_t index) = 0;
    virtual void offsetUpdatedForCurrentFile(uint64_t bytes) = 0;
    virtual void closeProgress() = 0;
    virtual bool hasProgressWindow() const = 0;
    // "An item named ... already exists": Replace, Skip or Cancel, with
    // "Apply to All".
    virtual void askReplace(const std::string& name, std::function<void(ReplaceAnswer, bool applyToAll)> answer) = 0;
    // The paste's error, on the progress window; `closed` runs when the
    // alert is closed.
    virtual void showPasteError(const std::string& description, std::function<void()> closed) = 0;
    // An error of the serving side, on the session window.
    virtual void showUploadError(const std::string& description) = 0;
};

// A remote file and where it is written.
struct YelmLocalFileItem {
    YelmRemoteFileItem remoteFileItem;
    std::filesystem::path localPath;
};

// Copies files and folders between the technician's computer and the
// remote one through the shared clipboard, in both directions.
//
// Offer: the locally copied files are listed (folders recursively) and sent
// as the clipboard's content; the remote side then opens and reads them.
// Only the files of the current offer can be opened, by the exact full path
// the list gave, and only while that path still leads to the file that was
// offered.
//
// Paste: a remote list is put on the local clipboard as a placeholder
// folder; when it appears in a watched folder, it is removed, the remote
// folders are made next to it and the files are fetched one at a time, the
// last-listed first, asking before an existing file is replaced. Names and
// relative paths from the list become local paths only as plain components
// that stay below the paste folder; an entry that does not is left out.
//
// Threads: the clipboard calls from any thread. Messages and the services
// run on the serial queue "com.yelm.fileTransfer"; file I/O on the channel
// queues; the watcher, the presenter and the paste's start and end on the
// main thread. State of the offer and of the paste belongs to the serial
// queue, except `remoteFile_`, `observer_` and the presenter calls, which
// belong to the main thread.
class YelmFileTransfer final : public ClipboardFileCopy,
                               public YelmFileUploadProvider,
                               public YelmFileDownloadProvider,
                               public std::enable_shared_from_this<YelmFileTransfer> {
public:
    struct Options {
        // Whether the remote computer runs Windows (asked at each offer):
        // relative paths are then offered with "\". None: Windows.
        std::function<bool()> isWindowsPeer{};
        std::shared_ptr<YelmFileTransferPresenter> presenter{};
        // Makes the watcher of paste folders (main thread); none: inotify.
        std::function<std::unique_ptr<platform::FileSystemObserver>()> makeObserver{};
        // Watched for pastes; none: the home folder, its Desktop, Documents
        // and Downloads.
        std::optional<std::vector<std::filesystem::path>> pasteFolders{};
    };

    static std::shared_ptr<YelmFileTransfer> initWithVuConnection(std::weak_ptr<PacketSender> connection,
                                                                 Options options);
    ~YelmFileTransfer() override;

    // ClipboardFileCopy.
    void performUpload(const std::vector<std::string>& fileUrls) override;
    void processClipboardModuleData(noxa::ByteView data) override;
    RemoteFilePlaceholder remoteFilesCopied(std::vector<RemoteFileItem> items) override;
    void stopWatching() override;
    void watchFolder(const std::filesystem::path& folder) override;

    // The paste of `remoteFile`'s items next to `pastedPath` (main thread);
    // the task ends when every file has been handled.
    platform::AsyncTask<platform::Done> performDownload(const std::shared_ptr<YelmRemoteFile>& remoteFile,
                                                       const std::filesystem::path& pastedPath);

    // Providers (file-transfer queue).
    platform::AsyncTask<platform::Done> openFile(const std::string& path) override;
    platform::AsyncTask<noxa::Bytes> readFileWithOffset(uint64_t offset, uint64_t bytesToRead) override;
    void closeFile() override;
    platform::AsyncTask<platform::Done> writeData(noxa::Bytes data, int64_t offset) override;

    // The queue everything runs on, for tests that wait for it.
    const std::shared_ptr<platform::SerialQueue>& fileTransferQueue() const { return fileTransferQueue_; }

private:
    YelmFileTransfer(std::weak_ptr<PacketSender> connection, Options options);

    void performUploadBlock(const std::vector<std::string>& fileUrls);
    void handleEvents(const std::vector<platform::FileSystemEvent>& events);
    void downloadFiles(std::vector<YelmLocalFileItem> files, platform::CancellationToken token,
                       platform::AsyncSource<platform::Done> overall);
    void downloadNext(std::shared_ptr<std::vector<YelmLocalFileItem>> files, size_t index,
                      platform::CancellationToken token, platform::AsyncSource<platform::Done> overall);
    platform::AsyncTask<std::optional<YelmLocalFileItem>> checkExistingFile(const YelmLocalFileItem& item,
                                                                            const platform::CancellationToken& token);
    platform::AsyncTask<platform::Done> downloadFile(const YelmLocalFileItem& item,
                                                     const platform::CancellationToken& token);
    void onMain(std::function<void(YelmFileTransferPresenter&)> work);
    void showUploadError(const std::string& description);
    platform::AsyncError error(std::string description) const;

    const std::weak_ptr<PacketSender> connection_;
    const Options options_;
    const std::shared_ptr<platform::SerialQueue> fileTransferQueue_;

    // File-transfer queue.
    std::shared_ptr<platform::SerialQueue> uploadFileChannelQueue_;
    std::shared_ptr<YelmFileTransferUploadService> uploadService_;
    std::shared_ptr<YelmFileReadChannel> uploadFileChannel_;
    // Full path of each offered file -> the path it resolved to when offered.
    std::map<std::string, std::filesystem::path> offeredFiles_;
    std::shared_ptr<platform::SerialQueue> downloadFileChannelQueue_;
    std::shared_ptr<YelmFileTransferDownloadService> downloadService_;
    std::shared_ptr<YelmFileWriteChannel> downloadFileChannel_;
    std::atomic<bool> isReplaceAllChecked_{false};

    // Main thread.
    std::shared_ptr<platform::CancellationTokenSource> cancellationSource_;
    std::shared_ptr<YelmRemoteFile> remoteFile_;
    std::unique_ptr<platform::FileSystemObserver> observer_;
    std::vector<std::filesystem::path> extraFolders_;
};

}  // namespace viewer
