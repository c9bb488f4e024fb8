/*
 * Uploads one local file for a queue element through the transfer engine's send and reply calls.
 * ProcessFileInitialize resets the state and sends the upload request. The reply either opens the
 * file and starts sending blocks, resumes a restarted upload, or hands a name conflict to the
 * queue, which answers through OverwriteRemoteFile, ResumeRemoteFile or RenameRemoteFile. Each
 * acknowledgement widens the window and calls sendBlocks again; once the position reaches the file
 * size, a close request goes out, and its reply posts the result and finishes the element. The
 * public entry points take mutex_ before touching the shared fields.
 */
#include "viewer/files/VuFileSend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "noxautils/dates/Dates.h"
#include "noxautils/log/Log.h"
#include "viewer/feature/SessionEventCodes.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

namespace packets = FTPTransferPackets;
namespace events = SessionEventCodes;

namespace {

// The element's attribute text as hexadecimal ("0x" allowed); 0 when it
// cannot be read.
uint32_t attributeValue(const std::string& text) {
    // A leading "0x" or "0X" is optional, so "0x20" and "20" both give 32.
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) rest.remove_prefix(2);
    uint32_t value = 0;
    // Parsing stops at the first non-hex character and the remainder is ignored, so "1Fz" gives
    // 0x1F; empty text, no leading digit or a value beyond 32 bits gives 0.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
    (void)end;
    return error == std::errc() ? value : 0;
}

uint64_t fileTimeOf(const timespec& time) {
    // Only whole seconds are kept; the nanoseconds of the timestamp are dropped.
    return noxa::convertToFILETIME(noxa::FileDate(std::chrono::seconds(time.tv_sec)));
}

}  // namespace

// Releases the descriptor and any block read ahead if the transfer ends without closing them.
VuFileSend::~VuFileSend() { closeLocalFile(); }

uint64_t VuFileSend::pendingBlockLimit() const {
    std::lock_guard lock(mutex_);
    return PendingBlockLimit;
}

// Every failure path ends here: the progress timer stops, the file and its read-ahead are
// released, and the element is marked failed.
void VuFileSend::fail(const char* why) {
    noxa::log::error("[FTP File Send] - {} - {}", why, fullFileName);
    stopProgressTimer();
    closeLocalFile();
    setState(FTPQueueElement::kFailed);
}

void VuFileSend::localFileNotFound() {
    if (const auto queue = delegate())
        queue->ShowErrorMsg({"error", "localfile_not_found", LocalFileName, "OK", true});
}

void VuFileSend::ProcessFileInitialize(const std::shared_ptr<FTPQueueElement>& element, const std::string& localPath,
                                       const std::string& remotePath, bool restarted) {
    std::lock_guard lock(mutex_);
    noxa::log::info("[FTP File Send] - ProcessFileInitialize - {} to {}", localPath, remotePath);
    setItem(element);
    initialize(restarted);
}

// Shared by a fresh start and a rename: every counter and flag of the previous attempt is cleared
// before the new upload request goes out.
void VuFileSend::initialize(bool restarted) {
    closeLocalFile();
    pauseUpload = restarted;
    cancel = false;
    currentPosition = 0;
    nextBlockToSend = 1;
    PendingBlockLimit = 1;
    LastBlockACKed = 0;
    closeSent_ = false;
    emptyBlockSent_ = false;
    // Without an element nothing is sent and the transfer stays reset.
    if (!queueItem || !queueItem->Element()) return;

    const auto element = queueItem->Element();
    const std::string name = element->Name();
    const std::string remote = queueItem->RemotePath();
    const std::string local = queueItem->LocalPath();
    // The folders are the paths with the element's name cut off from its last occurrence, e.g.
    // remote "\\docs\\a.txt" and name "a.txt" give "\\docs\\"; when the name is absent the whole
    // path is taken as the folder.
    const auto remoteAt = remote.rfind(name);
    const auto localAt = local.rfind(name);
    initialRemotePath = remoteAt == std::string::npos ? remote : remote.substr(0, remoteAt);
    initialPath = localAt == std::string::npos ? local : local.substr(0, localAt);
    fullFileName = initialPath + name;
    LocalFileName = name;
    const uint32_t attributes = attributeValue(element->Attributes());
    // A name chosen through RenameRemoteFile is used for this one request and then cleared.
    const std::string remoteName = renameNewName.empty() ? name : renameNewName;
    renameNewName.clear();
    // Agents of every platform take the folder with a closing backslash.
    RemoteFilePath = initialRemotePath;
    // An empty folder becomes "\\".
    if (RemoteFilePath.empty() || RemoteFilePath.back() != '\\') RemoteFilePath += '\\';

    struct stat info {};
    // stat follows links; a directory, device or missing path fails here.
    if (::stat(fullFileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        fail("ProcessFileInitialize - local file not readable");
        // The "not found" dialog appears only when nothing exists at the path, not when it exists
        // but is not a regular file.
        if (!VuFtpFunctions::PathToFileExists(fullFileName)) localFileNotFound();
        return;
    }
    overwrite = false;
    LocalFileModifiedDate = noxa::FileDate(std::chrono::seconds(info.st_mtim.tv_sec));
    currentFileSize = static_cast<uint64_t>(info.st_size);
    // Progress and speed start from byte 0 of the whole file.
    resetSpeed(static_cast<int64_t>(currentFileSize), 0);
    // Linux keeps no creation time that every file system reports: the
    // modification time stands in for it.
    const uint64_t written = fileTimeOf(info.st_mtim);
    const auto request = packets::uploadRequest(currentFileSize, RemoteFilePath, remoteName, written, written,
                                                attributes);
    // The request builder yields nothing when the paths do not fit in a request.
    if (!request) {
        fail("ProcessFileInitialize - path too long for a request");
        return;
    }
    send(packets::kUploadRequest, *request);
}

void VuFileSend::ProcessReceivedPacket(noxa::ByteView packet, int32_t state, uint32_t size) {
    std::lock_guard lock(mutex_);
    // The body is cut to the declared size, and never runs past the buffer when that size is
    // larger.
    const auto body = packet.first(std::min<size_t>(packet.size(), size));
    // The state numbers the replies in the order they are expected: upload reply, block
    // acknowledgement, close reply.
    switch (state) {
    case 0: processUploadReply(body); break;
    case 1: processAck(body); break;
    case 2: processCloseReply(body); break;
    default: break;
    }
}

void VuFileSend::processUploadReply(noxa::ByteView packet) {
    const auto reply = packets::decodeUploadReply(packet);
    if (!reply) {
        fail("upload reply of the wrong size");
        return;
    }
    UploadRequestResponse = *reply;
    // MagicID names this transfer in every block header and is checked on every acknowledgement
    // and close reply.
    MagicID = reply->MagicID;
    if (reply->ResultCode != 0) {
        LogErrorData(reply->ResultCode);
        fail("upload refused");
        return;
    }
    RemoteFileSize = reply->FileSize;
    // An existing remote file stops the upload here: a restarted transfer resumes at the remote
    // size, otherwise the queue asks what to do and one of Overwrite, Resume or Rename continues
    // it.
    if (reply->FileExists) {
        if (pauseUpload) {
            pauseUpload = false;
            ResumeRemoteFile();
        } else if (const auto queue = delegate()) {
            queue->HandleFileConflict(queueItem);
        }
        return;
    }
    if (!openLocalFile()) {
        const bool missing = !VuFtpFunctions::PathToFileExists(fullFileName);
        fail("local file cannot be opened");
        if (missing) localFileNotFound();
        return;
    }
    startSending();
}

bool VuFileSend::openLocalFile() {
    closeLocalFile();
    file_ = ::open(fullFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_ < 0) return false;
    struct stat info {};
    // The opened descriptor is checked again, since the file may have been replaced between the
    // stat in initialize and this open.
    if (::fstat(file_, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeLocalFile();
        return false;
    }
    // Read front to back: the system may read ahead of the blocks.
    ::posix_fadvise(file_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void VuFileSend::closeLocalFile() {
    // The read-ahead belongs to the descriptor, so it is dropped with it.
    readAheadPosition_ = -1;
    readAhead_ = {};
    if (file_ >= 0 && ::close(file_) != 0)
        noxa::log::warning("[FTP File Send] - ProcessFileBlock - Failed to close file");
    file_ = -1;
}

void VuFileSend::startSending() {
    TransferStartTime = platform::Clock::shared()->now();
    // Makes the next sendBlocks post the start event and the announcement exactly once per start.
    isFirstBlock = true;
    sendBlocks();
}

void VuFileSend::sendClose() {
    closeSent_ = true;
    send(packets::kUploadClose, packets::closeRequest(MagicID));
}

void VuFileSend::sendBlocks() {
    if (isFirstBlock) {
        postEvent(events::FTP_SEND_FILE_START, initialPath + LocalFileName, RemoteFileSize);
        if (const auto sender = connection())
            sender->sendPacketWithType(packets::kAnnouncement, packets::announcement(LocalFileName, RemoteFilePath));
        isFirstBlock = false;
    }
    const auto size = static_cast<int64_t>(currentFileSize);
    // An empty file still sends one block with no data, so the agent sees a block before the close
    // request.
    const bool emptyBlockDue = size == 0 && !emptyBlockSent_;
    if (!pauseUpload) {
        // Once everything has gone, the next call to sendBlocks sends the close request;
        // closeSent_ keeps it to one.
        if (currentPosition == size && !emptyBlockDue) {
            if (!closeSent_) sendClose();
        } else {
            // At most PendingBlockLimit blocks are unacknowledged: with limit 1 only block 1 goes;
            // after its acknowledgement the limit is 2, and blocks 2 and 3 go before 4 - 1 exceeds
            // 2.
            while ((currentPosition < size && nextBlockToSend - LastBlockACKed <= PendingBlockLimit) ||
                   (size == 0 && !emptyBlockSent_)) {
                // With 65536-byte blocks, a 150000-byte file goes as 65536, 65536 and 18928 bytes.
                const auto length = static_cast<size_t>(std::min<int64_t>(size - currentPosition, packets::kBlockSize));
                std::optional<SealedAs> sealedAs;
                auto packet = blockPacket(currentPosition, length, &sealedAs);
                // The block is not sent and position and number stay put, so the next
                // acknowledgement tries the same block again.
                if (!packet) {
                    noxa::log::error("[FTP File Send] - short read of '{}' at {}", fullFileName, currentPosition);
                    break;
                }
                // A fresh read has no seal, and a read-ahead sealed with another transfer id,
                // block number or overwrite flag is sealed again.
                if (sealedAs != SealedAs{MagicID, nextBlockToSend, overwrite}) {
                    packets::sealUploadBlock(*packet, MagicID, static_cast<uint32_t>(nextBlockToSend),
                                             static_cast<uint64_t>(currentPosition), overwrite);
                }
                send(packets::kUploadBlock, std::move(*packet));
                countBytes(static_cast<int64_t>(length));
                if (currentPosition + static_cast<int64_t>(length) >= size) {
                    // The last block keeps its number: the acknowledgement
                    // after it brings the close request.
                    currentPosition = size;
                    emptyBlockSent_ = true;
                    closeLocalFile();
                    break;
                }
                currentPosition += static_cast<int64_t>(length);
                ++nextBlockToSend;
            }
            readAhead();
        }
    }
    if (cancel) finishCancel();
}

std::optional<noxa::Bytes> VuFileSend::blockPacket(int64_t position, size_t length, std::optional<SealedAs>* sealedAs) {
    // The read-ahead is used only for the same position and length, and at most once.
    if (readAheadPosition_ == position && readAhead_.size() == packets::kUploadBlockHeader + length) {
        readAheadPosition_ = -1;
        *sealedAs = readAheadSealedAs_;
        return std::move(readAhead_);
    }
    // Read straight into the packet, behind the header's place.
    noxa::Bytes packet(packets::kUploadBlockHeader + length, 0);
    // pread leaves the file offset alone; a zero-length block skips the read and yields a
    // header-only packet.
    const ssize_t got = length == 0 ? 0 : ::pread(file_, packet.data() + packets::kUploadBlockHeader, length, position);
    if (got < 0 || static_cast<size_t>(got) != length) return std::nullopt;
    return packet;
}

void VuFileSend::readAhead() {
    const auto size = static_cast<int64_t>(currentFileSize);
    // Nothing is read when the file is closed after the last block, at the end, or when this
    // position is already read.
    if (file_ < 0 || currentPosition >= size || readAheadPosition_ == currentPosition) return;
    const auto length = static_cast<size_t>(std::min<int64_t>(size - currentPosition, packets::kBlockSize));
    std::optional<SealedAs> unused;
    auto packet = blockPacket(currentPosition, length, &unused);
    // A failed read here is silent, since blockPacket reads the block again when it is due.
    if (!packet) return;  // read again, and reported, when the block is due
    // Sealed as the block it will most likely be; checked again when sent.
    readAheadSealedAs_ = {MagicID, nextBlockToSend, overwrite};
    packets::sealUploadBlock(*packet, MagicID, static_cast<uint32_t>(nextBlockToSend),
                             static_cast<uint64_t>(currentPosition), overwrite);
    readAhead_ = std::move(*packet);
    readAheadPosition_ = currentPosition;
}

void VuFileSend::finishCancel() {
    stopProgressTimer();
    // The close request goes out even when one was sent before.
    sendClose();
    closeLocalFile();
    pauseUpload = false;
    cancel = false;
}

void VuFileSend::processAck(noxa::ByteView packet) {
    // Every acknowledgement restarts the progress timer, including the ones that fail the
    // transfer.
    startProgressTimer();
    const auto ack = packets::decodeAck(packet);
    if (!ack || ack->resultCode != 0 || ack->magicId != MagicID) {
        if (ack && ack->resultCode != 0) LogErrorData(ack->resultCode);
        // The window and block number go back to the first unacknowledged block before failing.
        PendingBlockLimit = 1;
        nextBlockToSend = LastBlockACKed + 1;
        fail("acknowledgement refused or not for this transfer");
        return;
    }
    // Acknowledgements are counted, not matched to block numbers.
    ++LastBlockACKed;
    // The window grows 1, 2, 3, ... up to kMaxWindow and stays there.
    PendingBlockLimit = std::min<uint64_t>(PendingBlockLimit + 1, packets::kMaxWindow);
    sendBlocks();
}

void VuFileSend::processCloseReply(noxa::ByteView packet) {
    if (!closeSent_) {
        // The agent closes when asked to: a close reply before the request
        // would end as done an upload whose blocks have not all gone.
        noxa::log::warning("[FTP File Send] - close reply that was not asked for - {}", fullFileName);
        return;
    }
    const auto reply = packets::decodeCloseReply(packet);
    // A refused or malformed close reply still finishes the element, but without the events and
    // without marking it completed.
    if (!reply || reply->magicId != MagicID || reply->resultCode != 0) {
        noxa::log::warning("[FTP File Send] - close reply of {} bytes refused or failed", packet.size());
        if (reply) LogErrorData(reply->resultCode);
    } else {
        const auto localSize = static_cast<int64_t>(currentFileSize);
        const auto [T, V] = transferTiming(localSize);
        const std::string path = initialPath + LocalFileName;
        // The file size is reported as the bytes received, and jsonString renders the names as
        // JSON strings.
        const std::string record = "{\"action\":\"upload\",\"file\":" + packets::jsonString(LocalFileName) +
                                   ",\"path\":" + packets::jsonString(path) +
                                   ",\"filesize\": " + std::to_string(localSize) +
                                   ",\"bytesrcvd\":" + std::to_string(localSize) +
                                   ",\"trnsftime\":" + std::to_string(T) +
                                   ",\"trnsfspd\": " + std::to_string(static_cast<int64_t>(V)) + "}";
        postEvent(events::MIVO_EVENT_FTP_SEND_FILE_PERF_DATA, record, localSize);
        postEvent(events::FTP_SEND_FILE_END, path, localSize);
        if (queueItem) queueItem->setCompleted(true);
    }
    closeLocalFile();
    stopProgressTimer();
    setState(FTPQueueElement::kFinished);
}

void VuFileSend::OverwriteRemoteFile() {
    std::lock_guard lock(mutex_);
    currentPosition = 0;
    // The flag is carried in every block header from here on.
    overwrite = true;
    resetSpeed(static_cast<int64_t>(currentFileSize), 0);
    if (!openLocalFile()) {
        fail("OverwriteRemoteFile - Local file NOT ok");
        return;
    }
    startSending();
}

void VuFileSend::ResumeRemoteFile() {
    std::lock_guard lock(mutex_);
    // A remote file longer than the local one is not a part of it.
    if (RemoteFileSize < 0 || static_cast<uint64_t>(RemoteFileSize) > currentFileSize) {
        fail("ResumeRemoteFile - remote file longer than the local one");
        return;
    }
    currentPosition = RemoteFileSize;
    resetSpeed(static_cast<int64_t>(currentFileSize), currentPosition);
    if (!openLocalFile()) {
        fail("ResumeRemoteFile - Local file NOT ok");
        return;
    }
    startSending();
}

void VuFileSend::RenameRemoteFile(const std::string& newName) {
    std::lock_guard lock(mutex_);
    // initialize sends a new upload request under this name, which may meet another conflict.
    renameNewName = newName;
    initialize(false);
}

void VuFileSend::Pause() {
    std::lock_guard lock(mutex_);
    // sendBlocks sends nothing while this is set; a restart with restarted set resumes at the
    // remote size.
    pauseUpload = true;
    stopProgressTimer();
    sendClose();
}

void VuFileSend::Cancel() {
    std::lock_guard lock(mutex_);
    cancel = true;
    pauseUpload = true;
    // At once, also while blocks are in flight: the queue delivers nothing
    // more to a cancelled element.
    finishCancel();
}

}  // namespace viewer
