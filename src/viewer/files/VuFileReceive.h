#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/dates/Dates.h"
#include "platform/Timer.h"
#include "viewer/files/FTPTransferEngine.h"

namespace viewer {

// Copies one remote file into a local folder for one queue element: the
// download request opens the remote file, blocks of at most 64 KiB are
// fetched with a window that starts at one block and grows by one per block
// written up to four, and the close request ends it. The local file is
// written only under the element's local folder, with the remote name when
// that is a plain base name; it never gets an exec bit.
//
// Threads: see `FTPTransferEngine`.
class VuFileReceive : public FTPTransferEngine {
public:
    static std::shared_ptr<VuFileReceive> create() { return std::make_shared<VuFileReceive>(); }

    void ProcessFileInitialize(const std::shared_ptr<FTPQueueElement>& element, const std::string& localPath,
                               const std::string& remotePath, bool restarted) override;
    void ProcessReceivedPacket(noxa::ByteView packet, int32_t state, uint32_t size) override;
    void OverwriteLocalFile();
    void ResumeLocalFile();
    void RenameLocalFile(const std::string& newName);
    void Overwrite() override { OverwriteLocalFile(); }
    void Resume() override { ResumeLocalFile(); }
    void Rename(const std::string& newName) override { RenameLocalFile(newName); }
    void Pause() override;
    void Cancel() override;
    void holdReplies() override { owesReplies_ = true; }

    // Figures for tests.
    uint64_t pendingBlockLimit() const;
    std::string fileName() const;
    int64_t remoteFileSize() const;

    ~VuFileReceive() override;

protected:
    // Appends a block to the open local file; false when it could not be
    // written whole (a full disk, say).
    virtual bool appendToLocalFile(noxa::ByteView data);

private:
    int64_t speedRestart() const override { return static_cast<int64_t>(LocalFilePos); }

    void processDownloadReply(noxa::ByteView packet);
    void processBlockReply(noxa::ByteView packet);
    void processCloseReply(noxa::ByteView packet);
    // Creates the file empty (or opens it as it is) for updating.
    bool openLocalFile(bool truncate);
    void closeLocalFile();
    void startBlockTransfer();
    void requestBlocks();
    // Sends the close request, unless one is already waiting for its reply.
    void sendClose();
    // After an early end: owes the replies still on their way when a close
    // request is waiting for its reply, else nothing.
    void settleReplies();
    // A reply that reached the transfer while it owes replies: the close
    // reply settles them, the others are dropped.
    void drainReply(int32_t state);
    void stopOwing();
    // Blocks requested and not yet received.
    uint32_t outstandingBlocks() const;
    void cleanUpCancel();
    void fail(const char* why);
    void applyFileDates();

    uint32_t MagicID = 0;
    uint32_t nextBlockToSend = 1;
    uint32_t lastBlockReceived = 0;
    uint64_t PendingBlockLimit = 1;
    uint64_t LocalFilePos = 0;
    uint64_t RemoteFileReqPos = 0;
    uint64_t RemoteFileReqvPos = 0;
    bool RemoteFileExists = false;
    int64_t RemoteFileSize = 0;
    uint64_t RemoteFileCreationTime = 0;
    uint64_t RemoteFileLastWriteTime = 0;
    uint64_t RemoteFileLastAccessTime = 0;
    uint32_t RemoteFileAttributes = 0;
    bool LocalFileExists = false;
    uint64_t LocalFileSize = 0;
    std::optional<noxa::FileDate> LocalFileModifiedDate;
    std::string LocalFileName;
    std::string RemoteFilePath;
    std::string LocalPath;
    std::string fullFileName;
    int file_ = -1;
    bool pauseDownload = false;
    // Nothing more is requested or written once a block failed or the
    // transfer was cancelled.
    bool failed_ = false;
    // This transfer opened the local file for writing.
    bool wroteFile_ = false;
    // A close request was sent and its reply has not come.
    bool closeDue_ = false;
    // Blocks in flight when the transfer ended early, and replies dropped
    // since.
    uint32_t owedBlocks_ = 0;
    uint32_t droppedReplies_ = 0;
    platform::Timer owedTimer_;  // the main queue's
};

}  // namespace viewer
