#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/dates/Dates.h"
#include "viewer/files/FTPTransferEngine.h"
#include "viewer/files/FTPTransferPackets.h"

namespace viewer {

// Copies one local file into a remote folder for one queue element: the
// upload request announces the file and learns whether the remote one
// exists, blocks of at most 64 KiB go out with at most four unacknowledged
// (the window starts at one and grows by one per acknowledgement), and the
// close request ends it.
//
// Threads: see `FTPTransferEngine`.
class VuFileSend : public FTPTransferEngine {
public:
    static std::shared_ptr<VuFileSend> create() { return std::make_shared<VuFileSend>(); }
    ~VuFileSend() override;

    void ProcessFileInitialize(const std::shared_ptr<FTPQueueElement>& element, const std::string& localPath,
                               const std::string& remotePath, bool restarted) override;
    void ProcessReceivedPacket(noxa::ByteView packet, int32_t state, uint32_t size) override;
    void OverwriteRemoteFile();
    void ResumeRemoteFile();
    void RenameRemoteFile(const std::string& newName);
    void Overwrite() override { OverwriteRemoteFile(); }
    void Resume() override { ResumeRemoteFile(); }
    void Rename(const std::string& newName) override { RenameRemoteFile(newName); }
    void Pause() override;
    void Cancel() override;

    // Figures for tests.
    uint64_t pendingBlockLimit() const;

private:
    // The header fields a block packet was sealed with.
    struct SealedAs {
        uint32_t magicId = 0;
        uint64_t block = 0;
        bool overwrite = false;
        bool operator==(const SealedAs&) const = default;
    };

    int64_t speedRestart() const override { return currentPosition; }

    void initialize(bool restarted);
    void processUploadReply(noxa::ByteView packet);
    void processAck(noxa::ByteView packet);
    void processCloseReply(noxa::ByteView packet);
    bool openLocalFile();
    void closeLocalFile();
    void startSending();
    void sendBlocks();
    // The packet of the block of `length` bytes at `position`, its data read
    // from the file (or taken from the block read ahead); none when the read
    // fell short.
    // `sealedAs` tells how the packet's header was filled, if it was.
    std::optional<noxa::Bytes> blockPacket(int64_t position, size_t length, std::optional<SealedAs>* sealedAs);
    // Reads the block after the last one sent while that one is on the wire.
    void readAhead();
    void finishCancel();
    void sendClose();
    void fail(const char* why);
    void localFileNotFound();

    FTPTransferPackets::OpenReply UploadRequestResponse;
    uint32_t MagicID = 0;
    std::string fullFileName;
    int file_ = -1;
    int64_t currentPosition = 0;
    uint64_t currentFileSize = 0;
    std::optional<noxa::FileDate> LocalFileModifiedDate;
    std::string RemoteFilePath;
    std::string LocalFileName;
    int64_t RemoteFileSize = 0;
    bool overwrite = false;
    std::string initialPath;
    std::string initialRemotePath;
    std::string renameNewName;
    bool pauseUpload = false;
    bool isFirstBlock = false;
    uint64_t PendingBlockLimit = 1;
    uint64_t LastBlockACKed = 0;
    uint64_t nextBlockToSend = 1;
    // The close request of this transfer went out.
    bool closeSent_ = false;
    // The single block of an empty file went out.
    bool emptyBlockSent_ = false;
    // The next block's packet with its data read ahead, for the file
    // position `readAheadPosition_` (-1: none), and the header it was sealed
    // with ahead of time, so that an acknowledgement finds it ready.
    noxa::Bytes readAhead_;
    int64_t readAheadPosition_ = -1;
    SealedAs readAheadSealedAs_;
};

}  // namespace viewer
