/*
 * Downloads one remote file into a local folder, driven by packets from the agent and by the
 * conflict answers given through its public calls. ProcessFileInitialize checks the local name,
 * measures any existing local file and sends the download request; the reply then raises a
 * conflict, resumes, or creates the file and starts requesting blocks. Blocks go out in a window
 * that grows by one per accepted block up to kMaxWindow; each reply is checked for order, CRC and
 * length before it is appended, and the close request follows the last block. After a failure,
 * pause or cancel with a close outstanding, later replies are counted and dropped until the close
 * reply comes or a timer gives up, and only then is the queue told.
 */
#include "viewer/files/VuFileReceive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "noxautils/dates/Dates.h"
#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/MainQueue.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPTransferPackets.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

namespace packets = FTPTransferPackets;
namespace events = SessionEventCodes;

namespace {

// Everything before the last '/': "/home/u/a.txt" gives "/home/u"; "/a.txt" and a path with no
// slash both give "".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

timespec timespecOf(noxa::FileDate date) {
    timespec value{};
    // Only tv_sec is set, from the date's tick count; tv_nsec stays zero.
    value.tv_sec = static_cast<time_t>(date.time_since_epoch().count());
    return value;
}

}  // namespace

// Cancels the owed-replies timer and closes any open descriptor; nothing is sent to the agent from
// here.
VuFileReceive::~VuFileReceive() {
    owedTimer_.cancel();
    closeLocalFile();
}

uint64_t VuFileReceive::pendingBlockLimit() const {
    std::lock_guard lock(mutex_);
    return PendingBlockLimit;
}

int64_t VuFileReceive::remoteFileSize() const {
    std::lock_guard lock(mutex_);
    return RemoteFileSize;
}

std::string VuFileReceive::fileName() const {
    std::lock_guard lock(mutex_);
    return fullFileName;
}

// Runs with the mutex held. Afterwards failed_ makes processBlockReply return at once and keeps
// requestBlocks from sending.
void VuFileReceive::fail(const char* why) {
    noxa::log::error("[FTP File Receive] - {} - {}", why, fullFileName);
    failed_ = true;
    stopProgressTimer();
    closeLocalFile();
    // Blocks still in flight: the close request stops the agent, and their
    // replies are owed to this transfer, not the next. Before the state, so
    // that the queue sees the debt as soon as it sees the failure.
    if (outstandingBlocks() != 0) sendClose();
    settleReplies();
    setState(FTPQueueElement::kFailed);
}

// With no close outstanding there is nothing to wait for, so any earlier debt ends and the queue
// is told. With one, the blocks in flight are recorded, the drop count is reset, and owesReplies_
// makes ProcessReceivedPacket route every packet to drainReply. A main-queue timer ends the debt
// if the close reply never comes; with no main queue there is no timer, and only the close reply
// ends it.
void VuFileReceive::settleReplies() {
    owedTimer_.cancel();
    if (!closeDue_) {
        stopOwing();
        return;
    }
    owedBlocks_ = outstandingBlocks();
    droppedReplies_ = 0;
    owesReplies_ = true;
    if (const auto main = platform::MainQueue::current()) {
        // The timer holds a weak pointer and keeps no engine alive; once the engine is destroyed
        // the callback does nothing.
        const std::weak_ptr<FTPTransferEngine> weak = weak_from_this();
        owedTimer_ = main->after(kOwedRepliesLimit, [weak] {
            const auto engine = std::static_pointer_cast<VuFileReceive>(weak.lock());
            if (!engine) return;
            std::lock_guard lock(engine->mutex_);
            // A close reply that came first has already cleared the flag, and the timer then does
            // nothing.
            if (!engine->owesReplies_) return;
            noxa::log::warning("[FTP File Receive] - no close reply after {} s - {}", kOwedRepliesLimit.count(),
                               engine->fullFileName);
            // Clearing closeDue_ lets a later sendClose send again, and a close reply that still
            // arrives is logged and ignored.
            engine->closeDue_ = false;
            engine->stopOwing();
        });
    }
}

void VuFileReceive::stopOwing() {
    owedTimer_.cancel();
    // The exchange lets only the first of the close reply and the timer report RepliesSettled for
    // a debt.
    const bool owed = owesReplies_.exchange(false);
    if (owed)
        if (const auto queue = delegate()) queue->RepliesSettled();
}

void VuFileReceive::drainReply(int32_t state) {
    // State 2 is the close reply; any other state is a reply to an earlier request and is only
    // counted.
    if (state != 2) {
        ++droppedReplies_;
        return;
    }
    // Every reply to a request sent before the close comes before its
    // reply.
    noxa::log::info("[FTP File Receive] - {} late replies dropped ({} blocks were in flight) - {}", droppedReplies_,
                    owedBlocks_, fullFileName);
    closeDue_ = false;
    stopOwing();
}

void VuFileReceive::ProcessFileInitialize(const std::shared_ptr<FTPQueueElement>& element,
                                          const std::string& localPath, const std::string& remotePath,
                                          bool restarted) {
    std::lock_guard lock(mutex_);
    noxa::log::info("[FTP File Receive] - ProcessFileInitialize - {} into {}", remotePath, localPath);
    // Every per-transfer field is reset first, so one object serves successive queue elements; the
    // old descriptor is closed and any old debt ended without waiting.
    closeLocalFile();
    setItem(element);
    pauseDownload = restarted;
    cancel = false;
    failed_ = false;
    wroteFile_ = false;
    closeDue_ = false;
    stopOwing();
    // Block numbers start at 1: nextBlockToSend 1 and lastBlockReceived 0 mean nothing in flight,
    // and with PendingBlockLimit 1 the first request sends one block.
    nextBlockToSend = 1;
    lastBlockReceived = 0;
    PendingBlockLimit = 1;
    RemoteFileReqPos = 0;
    // With no element the state is reset, but nothing is sent.
    if (!element || !element->Element()) return;

    const std::string name = element->Element()->Name();
    const std::string remote = element->RemotePath();
    const std::string local = element->LocalPath();
    // The folders are whatever comes before the last occurrence of the name: a local path
    // "/home/u/Down/a.txt" with name "a.txt" gives LocalPath "/home/u/Down/" and fullFileName
    // "/home/u/Down/a.txt".
    const auto remoteAt = remote.rfind(name);
    const auto localAt = local.rfind(name);
    LocalFileName = name;
    RemoteFilePath = remoteAt == std::string::npos ? remote : remote.substr(0, remoteAt);
    LocalPath = localAt == std::string::npos ? local : local.substr(0, localAt);
    fullFileName = LocalPath + name;
    // The name is the agent's: it may only name an entry of the chosen
    // folder, so the file lands there and nowhere else.
    if (!noxa::isPlainFileName(name) || localAt == std::string::npos || localAt + name.size() != local.size() ||
        LocalPath.empty() || LocalPath.back() != '/') {
        // For example, a local path "/d/a.txt.old" with name "a.txt" goes past the name, and a
        // bare "a.txt" leaves LocalPath empty; both are refused here.
        fail("ProcessFileInitialize - refused local name");
        return;
    }

    struct stat info {};
    // lstat follows no link, so a symlink or any other non-regular entry counts as no local file;
    // the later open uses O_NOFOLLOW and does not write through such a link.
    const bool exists = ::lstat(fullFileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    LocalFileExists = exists;
    LocalFileSize = exists ? static_cast<uint64_t>(info.st_size) : 0;
    // All three positions start at the local size, so the request and later blocks continue from
    // where the local file ends; with no file they start at 0.
    LocalFilePos = RemoteFileReqPos = RemoteFileReqvPos = LocalFileSize;
    LocalFileModifiedDate = exists ? std::optional(noxa::FileDate(std::chrono::seconds(info.st_mtim.tv_sec)))
                                   : std::nullopt;

    const auto request = packets::downloadRequest(LocalFileSize, RemoteFilePath, name);
    if (!request) {
        fail("ProcessFileInitialize - path too long for a request");
        return;
    }
    send(packets::kDownloadRequest, *request);
}

void VuFileReceive::ProcessReceivedPacket(noxa::ByteView packet, int32_t state, uint32_t size) {
    std::lock_guard lock(mutex_);
    // The body is cut to the reported size, or stays the whole packet when the size is larger.
    const auto body = packet.first(std::min<size_t>(packet.size(), size));
    // While replies are owed, every packet goes to drainReply whatever its state, so a stale block
    // reply is not written into this or the next transfer.
    if (owesReplies_) {
        drainReply(state);
        return;
    }
    switch (state) {
    // States 0, 1 and 2 are the download, block and close replies; other states are ignored.
    case 0: processDownloadReply(body); break;
    case 1: processBlockReply(body); break;
    case 2: processCloseReply(body); break;
    default: break;
    }
}

void VuFileReceive::processDownloadReply(noxa::ByteView packet) {
    // Restarting at 0 makes this download's first accepted block number 1.
    lastBlockReceived = 0;
    const auto reply = packets::decodeDownloadReply(packet);
    if (!reply) {
        fail("download reply of the wrong size");
        return;
    }
    if (reply->ResultCode != 0) {
        LogErrorData(reply->ResultCode);
        fail("download refused");
        return;
    }
    if (!reply->FileExists) {
        fail("remote file does not exist");
        return;
    }
    MagicID = reply->MagicID;
    RemoteFileExists = reply->FileExists;
    RemoteFileSize = reply->FileSize;
    RemoteFileCreationTime = reply->FileCreationTime;
    RemoteFileLastWriteTime = reply->FileLastWriteTime;
    RemoteFileLastAccessTime = reply->FileLastAccessTime;
    RemoteFileAttributes = reply->FileAttributes;
    resetSpeed(RemoteFileSize, static_cast<int64_t>(LocalFilePos));

    // An existing local file is resumed when the element was restarted, and otherwise handed to
    // the queue as a conflict, after which nothing is requested until OverwriteLocalFile,
    // ResumeLocalFile or RenameLocalFile continues it. pauseDownload is cleared first because
    // requestBlocks sends nothing while it is set.
    if (LocalFileExists) {
        if (pauseDownload) {
            pauseDownload = false;
            ResumeLocalFile();
        } else if (const auto queue = delegate()) {
            queue->HandleFileConflict(queueItem);
        }
        return;
    }
    // A missing parent folder is created before the open; a folder that could not be made shows up
    // as the open's failure.
    const std::string folder = folderOf(fullFileName);
    if (!VuFtpFunctions::PathExists(folder) && !VuFtpFunctions::PathToFileExists(folder))
        VuFtpFunctions::CreateFolderAtPath(folder);
    if (!openLocalFile(true)) {
        fail("local file cannot be created");
        return;
    }
    startBlockTransfer();
}

bool VuFileReceive::openLocalFile(bool truncate) {
    closeLocalFile();
    // No link is followed, and a downloaded file is never executable.
    const int flags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0);
    // Mode 0644 applies only to a new file. With O_APPEND each write lands at the end, which
    // matches LocalFilePos because a resume starts at the file's size and the other paths
    // truncate.
    file_ = ::open(fullFileName.c_str(), flags, 0644);
    if (file_ < 0) {
        noxa::log::error("[FTP File Receive] - cannot open '{}': {}", fullFileName, std::strerror(errno));
        return false;
    }
    struct stat info {};
    // The open can still reach a FIFO or device; such an entry is closed and counted as a failure.
    if (::fstat(file_, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeLocalFile();
        return false;
    }
    // Any execute bit is cleared and the other bits kept: 0755 becomes 0644.
    if (info.st_mode & 0111) ::fchmod(file_, info.st_mode & 07666);
    // wroteFile_ marks that this transfer opened the file for writing, which is what allows
    // cleanUpCancel to delete it.
    wroteFile_ = true;
    return true;
}

void VuFileReceive::closeLocalFile() {
    if (file_ >= 0) ::close(file_);
    // Calling this again does nothing, since the descriptor is left at -1.
    file_ = -1;
}

bool VuFileReceive::appendToLocalFile(noxa::ByteView data) {
    size_t done = 0;
    // Loops because write may take fewer bytes than given; EINTR retries, and a zero-byte write
    // ends the loop as a failure instead of spinning.
    while (done < data.size()) {
        const ssize_t n = ::write(file_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            noxa::log::error("[FTP File Receive] - write to '{}' failed: {}", fullFileName,
                             n < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void VuFileReceive::startBlockTransfer() {
    // A free-space figure of 0 or less stops the download before any block is requested.
    if (VuFtpFunctions::GetFreeDiskSpaceFromPath(LocalPath) <= 0) {
        fail("no free space on the local volume");
        return;
    }
    const int64_t remaining = RemoteFileSize - static_cast<int64_t>(LocalFilePos);
    // An empty remote file, or a local file already at or past the remote size, fails: local 100
    // bytes against remote 100 gives remaining 0.
    if (RemoteFileSize < 1 || remaining <= 0) {
        fail("nothing to download");
        return;
    }
    requestBlocks();
    TransferStartTime = platform::Clock::shared()->now();
    postEvent(events::FTP_GET_FILE_START, RemoteFilePath + LocalFileName, RemoteFileSize);
    if (const auto sender = connection())
        sender->sendPacketWithType(packets::kAnnouncement, packets::announcement(LocalFileName, RemoteFilePath));
}

void VuFileReceive::requestBlocks() {
    // A negative remote size is clamped to 0, which the checks below turn into no request.
    const auto size = static_cast<uint64_t>(std::max<int64_t>(RemoteFileSize, 0));
    // Nothing is requested while paused or failed, for an empty file, or once every byte has been
    // asked for.
    if (pauseDownload || failed_ || RemoteFileSize < 1 || LocalFilePos >= size || RemoteFileReqPos >= size) return;
    // The unsigned difference is the blocks in flight plus one, so at most PendingBlockLimit are
    // outstanding: limit 3 with blocks 1 and 2 sent and none received sends block 3, then stops at
    // next 4.
    while (static_cast<uint32_t>(nextBlockToSend - lastBlockReceived) <= PendingBlockLimit) {
        // Each block is kBlockSize bytes except the last, which takes what is left; 10 bytes left
        // gives a 10-byte request.
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(size - RemoteFileReqPos, packets::kBlockSize));
        send(packets::kDownloadBlock, packets::blockRequest(MagicID, nextBlockToSend, RemoteFileReqPos, length));
        countBytes(length);
        RemoteFileReqPos += length;
        ++nextBlockToSend;
        if (RemoteFileReqPos >= size) break;
    }
}

void VuFileReceive::processBlockReply(noxa::ByteView packet) {
    // After a failure, stray block replies are ignored without a message.
    if (failed_) return;
    startProgressTimer();
    const auto block = packets::decodeBlockReply(packet);
    if (!block) {
        fail("block reply malformed or longer than its bytes");
        return;
    }
    if (block->resultCode != 0) {
        LogErrorData(block->resultCode);
        fail("block refused");
        return;
    }
    // A block must carry this download's magic id, be the next one in order and match its CRC; any
    // gap, repeat or corruption ends the download.
    if (block->magicId != MagicID || block->blockNumber != lastBlockReceived + 1 ||
        noxa::VuCRC32::CRC32(block->data) != block->crc) {
        fail("unexpected block");
        return;
    }
    // Only a block that was asked for, with the length asked for: anything
    // else would make the local file differ from the remote one while the
    // download still ends as done.
    if (outstandingBlocks() == 0) {
        fail("block that was not requested");
        return;
    }
    const auto size = static_cast<uint64_t>(std::max<int64_t>(RemoteFileSize, 0));
    // The expected length follows the received position: with 10 bytes left it is 10, and with
    // none left it is 0, which no data block matches.
    const uint64_t expected =
        size > RemoteFileReqvPos ? std::min<uint64_t>(size - RemoteFileReqvPos, packets::kBlockSize) : 0;
    if (block->data.size() != expected) {
        fail("block of another length than requested");
        return;
    }
    if (file_ < 0 && !openLocalFile(true)) {
        fail("local file cannot be reopened");
        return;
    }
    ++lastBlockReceived;
    RemoteFileReqvPos += block->data.size();
    // The window grows by one per accepted block, from 1 up to kMaxWindow.
    PendingBlockLimit = std::min<uint64_t>(PendingBlockLimit + 1, packets::kMaxWindow);
    const uint64_t written = LocalFilePos + block->data.size();
    // No more blocks once this one reaches the remote size: size 100, LocalFilePos 90 and a
    // 10-byte block give written 100.
    const bool more = RemoteFileSize > 0 && size >= written && size - written != 0;
    // The next blocks are asked for before this one is written: the agent
    // reads and sends them while the disk takes this one. The block is
    // written from the packet itself, the one copy.
    if (more && !cancel) requestBlocks();
    if (!appendToLocalFile(block->data)) {
        fail("local file cannot be written");
        return;
    }
    LocalFilePos = written;
    // A cancel seen here gets the same clean-up as Cancel.
    if (cancel) {
        cleanUpCancel();
        return;
    }
    // The close request goes out only after the last block is written.
    if (!more) sendClose();
}

// nextBlockToSend is one past the last requested block, so next 5 and last received 2 give 2
// blocks in flight.
uint32_t VuFileReceive::outstandingBlocks() const { return nextBlockToSend - 1 - lastBlockReceived; }

void VuFileReceive::sendClose() {
    // At most one close is outstanding: a second call before its reply sends nothing.
    if (closeDue_) return;
    closeDue_ = true;
    send(packets::kDownloadClose, packets::closeRequest(MagicID));
}

void VuFileReceive::processCloseReply(noxa::ByteView packet) {
    if (!closeDue_) {
        // The agent closes when asked to: a close reply before the request
        // would end as done a download whose blocks have not all come.
        noxa::log::warning("[FTP File Receive] - close reply that was not asked for - {}", fullFileName);
        return;
    }
    closeDue_ = false;
    if (failed_) {
        // The close of a failed download: the element keeps its failure.
        noxa::log::info("[FTP File Receive] - close reply after a failure - {}", fullFileName);
        return;
    }
    const auto reply = packets::decodeCloseReply(packet);
    // A reply that does not decode, or that carries another magic id, still ends the element as
    // finished, but without the completion mark, the events or the file dates.
    if (!reply || reply->magicId != MagicID) {
        noxa::log::warning("[FTP File Receive] - close reply of {} bytes not for this transfer", packet.size());
        closeLocalFile();
    } else {
        // A non-zero result leaves the element finished but not completed; the file dates are
        // still set.
        if (reply->resultCode != 0) {
            noxa::log::warning("[FTP File Receive] - close reply with result {:#x}", reply->resultCode);
            LogErrorData(reply->resultCode);
        } else {
            const auto [T, V] = transferTiming(RemoteFileSize);
            const std::string path = RemoteFilePath + LocalFileName;
            // The performance record is a JSON object of name, remote path, size, time T and speed
            // V cut to a whole number; names pass through jsonString.
            const std::string record = "{\"action\":\"download\",\"file\":" + packets::jsonString(LocalFileName) +
                                       ",\"path\":" + packets::jsonString(path) +
                                       ",\"filesize\": " + std::to_string(RemoteFileSize) +
                                       ",\"bytesrcvd\":" + std::to_string(RemoteFileSize) +
                                       ",\"trnsftime\":" + std::to_string(T) +
                                       ",\"trnsfspd\": " + std::to_string(static_cast<int64_t>(V)) + "}";
            postEvent(events::MIVO_EVENT_FTP_RECEIVE_FILE_PERF_DATA, record, RemoteFileSize);
            postEvent(events::FTP_GET_FILE_END, path, RemoteFileSize);
            if (queueItem) queueItem->setCompleted(true);
        }
        // The file is closed before its dates are set, so no later write through this descriptor
        // moves the modification time.
        closeLocalFile();
        applyFileDates();
    }
    stopProgressTimer();
    setState(FTPQueueElement::kFinished);
}

void VuFileReceive::applyFileDates() {
    // Linux keeps no settable creation time: the remote file's last write
    // time becomes the modification time, the access time is left alone.
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is; tv_sec is ignored for that entry.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timespecOf(noxa::dateWithFILETIME(RemoteFileLastWriteTime));
    // With AT_SYMLINK_NOFOLLOW, a symlink at the path has its own times changed, not its target's.
    if (::utimensat(AT_FDCWD, fullFileName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        noxa::log::warning("Can't set attributes for '{}': {}", fullFileName, std::strerror(errno));
}

void VuFileReceive::OverwriteLocalFile() {
    std::lock_guard lock(mutex_);
    // Overwriting starts from byte 0: every position resets, and the speed figures count from
    // zero.
    LocalFilePos = RemoteFileReqPos = RemoteFileReqvPos = 0;
    resetSpeed(RemoteFileSize, 0);
    // The existing file is deleted before a new one is created; when deletion fails, the element
    // fails and the technician sees localfile_delete_fail.
    if (!VuFtpFunctions::DeleteFile(fullFileName)) {
        fail("OverwriteLocalFile - delete failed");
        if (const auto queue = delegate())
            queue->ShowErrorMsg({"error", "localfile_delete_fail", LocalFileName, "OK", true});
        return;
    }
    if (!openLocalFile(true)) {
        fail("OverwriteLocalFile - cannot create the file");
        return;
    }
    startBlockTransfer();
}

void VuFileReceive::ResumeLocalFile() {
    std::lock_guard lock(mutex_);
    // Resuming continues from the local size measured in ProcessFileInitialize, opening without
    // truncation.
    LocalFilePos = RemoteFileReqPos = RemoteFileReqvPos = LocalFileSize;
    resetSpeed(RemoteFileSize, static_cast<int64_t>(LocalFilePos));
    if (!openLocalFile(false)) {
        fail("ResumeLocalFile - cannot open the file");
        return;
    }
    startBlockTransfer();
}

void VuFileReceive::RenameLocalFile(const std::string& newName) {
    std::lock_guard lock(mutex_);
    LocalFilePos = RemoteFileReqPos = RemoteFileReqvPos = 0;
    resetSpeed(RemoteFileSize, 0);
    // The new name replaces the last path component: "/d/a.txt" with "b.txt" gives "/d/b.txt"; the
    // name check follows, so a refused name fails with fullFileName already changed.
    fullFileName = folderOf(fullFileName) + "/" + newName;
    if (!noxa::isPlainFileName(newName)) {
        fail("RenameLocalFile - refused name");
        return;
    }
    if (!openLocalFile(true)) {
        fail("RenameLocalFile - cannot create the file");
        return;
    }
    startBlockTransfer();
}

void VuFileReceive::Pause() {
    std::lock_guard lock(mutex_);
    // With pauseDownload set, requestBlocks sends nothing more.
    pauseDownload = true;
    stopProgressTimer();
    sendClose();
    // sendClose leaves closeDue_ set, so settleReplies starts owing replies here for the blocks
    // still in flight.
    settleReplies();
}

void VuFileReceive::Cancel() {
    std::lock_guard lock(mutex_);
    cancel = true;
    pauseDownload = true;
    // At once, also while blocks are in flight: the queue delivers nothing
    // more to a cancelled element, so a clean-up left for the next block
    // would never run.
    cleanUpCancel();
}

void VuFileReceive::cleanUpCancel() {
    // Shared by Cancel and by a block reply that finds cancel set.
    stopProgressTimer();
    sendClose();
    closeLocalFile();
    // Only a file this transfer wrote goes: a cancel while the technician
    // is still asked about an existing file keeps that file.
    if (wroteFile_ && VuFtpFunctions::PathToFileExists(fullFileName) && !VuFtpFunctions::DeleteFile(fullFileName))
        noxa::log::error("[FTP File Receive] - Cancel - Error Deleting File - {}", fullFileName);
    // pauseDownload and cancel are cleared, but failed_ below still stops requestBlocks and makes
    // block replies return at once.
    pauseDownload = false;
    cancel = false;
    // A late block must not create the file again.
    failed_ = true;
    settleReplies();
}

}  // namespace viewer
