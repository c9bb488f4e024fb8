#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/files/FTPElement.h"
#include "viewer/files/RemoteListingRequests.h"
#include "viewer/files/VuFileCmds.h"

namespace viewer {

// One pending drive, folder or combined listing, and what to do when its
// reply comes.
struct FTPListQueueElement {
    // The request that was sent: 4 drives, 5 folders, 321 folders and files.
    uint32_t requestType = 0;
    std::shared_ptr<FTPElement> element;  // none for drives
    // A subfolder whose files are listed once this listing is in, and which
    // is updated instead of `element`.
    std::shared_ptr<FTPElement> child;
    // A subfolder to look up in the new list (after creating a folder).
    std::string childOnPath;
    bool expandWhenDone = false;
    bool selectOnTree = false;
    bool renameChildWhenDone = false;
    bool activateEdit = false;
    int32_t editTreeOrTable = -1;  // 1 remote tree, 2 remote file table, -1 neither
    bool download = false;
    std::string LocalPath;
    bool isMove = false;
};

// One pending file listing (packet 6).
struct FTPListFileQueueElement {
    std::shared_ptr<FTPElement> Element;
    bool Download = false;
    std::string LocalPath;
};

// One remote file-system command waiting for its reply.
struct FTPFileSysCmdsQueueItem {
    std::shared_ptr<FTPElement> element;
    std::string path;
    int32_t commandType = 0;
    int32_t tableOrTree = 0;  // 1 remote tree, 2 remote table, -1 not said, 0 made without a path
    // A command whose reply nobody waits for (the delete of a printed
    // file): it holds its place in the order and its reply is dropped.
    bool silent = false;

    static FTPFileSysCmdsQueueItem Initialize(std::shared_ptr<FTPElement> element, int32_t commandType);
    static FTPFileSysCmdsQueueItem Initialize(std::shared_ptr<FTPElement> element, std::string path,
                                              int32_t commandType);
};

// A one-button alert the view shows on the main queue: title, message and
// button are language keys, "#filename#" in the message is replaced by
// `fileName`; `buttonKey` is shown as it is when `buttonIsLiteral`.
struct FTPAlert {
    std::string titleKey;
    std::string messageKey;
    std::string fileName;
    std::string buttonKey = "ok";
    bool buttonIsLiteral = false;

    bool operator==(const FTPAlert&) const = default;
};

// What the model tells the file-transfer screen. Called on the "ftp" queue
// (replies) or the caller's thread; the screen moves its widget work to the
// main thread itself. Every operation has an empty default.
class FTPModelDelegate {
public:
    virtual ~FTPModelDelegate() = default;

    // Remote listings.
    virtual void UpdateRemoteDrivers(const FTPElementList& /*drives*/, bool /*isMove*/) {}
    virtual void UpdateRemoteFolder(const std::shared_ptr<FTPElement>& /*folder*/, bool /*isAsync*/,
                                    bool /*isMove*/) {}
    virtual void ExpandRemoteFolderItem(const std::shared_ptr<FTPElement>& /*folder*/, bool /*isMove*/) {}
    virtual void UpdateRemoteFolderAndFiles(const std::shared_ptr<FTPElement>& /*folder*/) {}
    virtual void SelectElementOnRemoteTree(const std::shared_ptr<FTPElement>& /*folder*/) {}
    virtual void StartRenameOnRemoteTree() {}
    virtual void ReloadParentAndRenameItem(const std::shared_ptr<FTPElement>& /*element*/) {}
    // A listing that feeds a folder download: the transfer queue takes the
    // entries into the local folder.
    virtual void AddElementsToDownload(const FTPElementList& /*elements*/, const std::string& /*localPath*/) {}

    // Remote commands.
    virtual void UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& /*element*/) {}
    virtual void RequestSelectedRemoteFolder() {}
    virtual void RefreshRemoteFolder() {}
    virtual void ShowAlert(const FTPAlert& /*alert*/) {}
};

// The file-transfer model's remote side: the listing requests and the
// file-system commands, each paired with its reply by order (the agent's
// replies name no request), and the local file listings.
//
// Pairing: every request that went out appends exactly one entry to the
// queue of its kind, and every reply consumes exactly one entry of its kind:
// listings of drives, folders and folders-with-files share one queue (each
// reply takes the oldest entry of its own request type; older entries of
// another type, whose replies never came, are dropped with it), file
// listings have a queue of their own, commands another.
//
// Threads: requests come from the main thread, the transfer worker and the
// reply handling; replies arrive on the session's "ftp" queue. The queues
// are guarded by `queuesMutex_`; appending an entry and sending its packet
// happen together under `sendMutex_`, so that the queue order is the wire
// order whatever thread asks. The screen is called without a lock held.
class FTPModel : public PacketReceiver, public std::enable_shared_from_this<FTPModel> {
public:
    // The listing replies (4, 5, 6, 321) and the command replies (7), on the
    // "ftp" queue.
    static inline const std::vector<PacketRoute> kRoutes = {
        {4, 7, PacketQueue::FileTransfer},
        {321, 321, PacketQueue::FileTransfer},
    };

    // Registers `kRoutes` under "ftp".
    static std::shared_ptr<FTPModel> create(PacketRegistry& registry, std::weak_ptr<PacketSender> connection,
                                            std::weak_ptr<FTPModelDelegate> delegate);
    FTPModel(std::weak_ptr<PacketSender> connection, std::weak_ptr<FTPModelDelegate> delegate);

    // The agent's platform (0 Windows, 1 macOS, 2 Linux) and whether it
    // announced the combined listing at login.
    void setRemotePlatform(int32_t sessionType, bool supportsEnhancedFileLists);
    int32_t sessionType() const { return sessionType_.load(); }
    // Replaces the connection and forgets every pending request.
    void setVuConn(std::weak_ptr<PacketSender> connection);

    void receivePacket(uint32_t type, noxa::ByteView data) override;
    void ProcessPacket(uint32_t type, noxa::ByteView data) { receivePacket(type, data); }

    // Remote listings.
    void GetRemoteDrives(bool isMove);
    void GetRemoteFolders(const std::shared_ptr<FTPElement>& element, bool expand, bool select, bool edit,
                          int32_t tableOrTree, bool isMove, bool fromSelection);
    void GetRemoteFoldersEx(const std::shared_ptr<FTPElement>& element, bool expand,
                            const std::shared_ptr<FTPElement>& child);
    void GetRemoteFoldersEx(const std::shared_ptr<FTPElement>& element, bool expand, const std::string& childOnPath,
                            bool select, bool rename, int32_t tableOrTree);
    void GetRemoteFoldersAndDownload(const std::shared_ptr<FTPElement>& element, const std::string& localPath);
    void GetRemoteFiles(const std::shared_ptr<FTPElement>& element, bool download, const std::string& localPath);
    bool CheckIfHasPendingRemoteListRequests() const;
    size_t pendingFileListings() const;
    size_t pendingCommands() const;

    // Remote file-system commands.
    void SendRemoteFileDelete(const std::shared_ptr<FTPElement>& element);
    void SendRemoteFolderDelete(const std::shared_ptr<FTPElement>& element);
    void SendRemoteRemoveElements(const FTPElementList& elements);
    void SendRemoteRename(const std::shared_ptr<FTPElement>& element, const std::string& newPath);
    void SendRemoteTableViewRename(const std::shared_ptr<FTPElement>& element, const std::string& newPath);
    void RequestNewFolder(const std::shared_ptr<FTPElement>& parent);
    void RequestNewRemoteFolderOnTableView(const std::shared_ptr<FTPElement>& parent);
    bool RequestRemoteElementMove(const std::shared_ptr<FTPElement>& element, const std::string& targetFolder);
    // The command's result comes later; always false.
    bool SetAttributesToRemoteFile(const std::shared_ptr<FTPElement>& element, int readOnly, int hidden, int system);
    void DeleteFileOnPath(const std::string& remotePath);
    // Creates a remote folder whose reply nobody waits for (an empty folder
    // of an upload); its reply is dropped in its turn. False when nothing
    // was sent.
    bool CreateRemoteFolderOnPath(const std::string& remotePath);

    // The attribute word of the attributes panel: bit 0 read-only, 1 hidden,
    // 2 system (each set only when its value is exactly 1), bits 16 to 31
    // kept from the element's current attributes. 0 without an element or
    // path.
    static uint64_t GetValueForAttributes(const std::shared_ptr<FTPElement>& element, int readOnly, int hidden,
                                          int system);

    // Local listings (no state of the model; any thread).
    // The desktop folder first, then the mounted file systems with a
    // device, each named by its mount point.
    static FTPElementList GetLocalDrives(const std::string& mountTable = "/proc/self/mounts");
    static FTPElementList GetFoldersAtPath(const std::string& path);
    static FTPElementList GetFilesAtPath(const std::string& path);
    static FTPElementList HandleDraggedFTPFiles(const std::vector<std::string>& paths);
    // "0x000000" and 10 to 13: directory bit, plus read-only (no write
    // bit, or immutable) and hidden (a dot-name).
    static std::string LocalAttributeText(const std::string& path);
    static bool SetAttributesToLocalFile(const std::shared_ptr<FTPElement>& element, int readOnly, int hidden,
                                         int system);
    static bool MoveLocalFileTo(const std::string& sourcePath, const std::string& targetPath);

private:
    std::shared_ptr<PacketSender> connection() const;
    std::shared_ptr<FTPModelDelegate> delegate() const { return delegate_.lock(); }
    char separator() const;

    // Appends the entry and sends its request under `sendMutex_`; the entry
    // stays only when the packet went out.
    void queueListing(FTPListQueueElement entry, const std::string& path, bool combined);
    void queueFileListing(FTPListFileQueueElement entry);
    bool queueCommand(FTPFileSysCmdsQueueItem entry, uint32_t command, const std::string& firstPath,
                      const std::string& secondPath, const uint64_t* value);

    // The oldest listing entry of the given request type; older entries of
    // other types are dropped (their replies never came). Nothing when no
    // entry of the type is pending.
    std::optional<FTPListQueueElement> takeListing(uint32_t replyType);

    void ProcessRemoteDrives(noxa::ByteView body);
    void ProcessFolders(noxa::ByteView body);
    void ProcessRemoteFiles(noxa::ByteView body);
    void ProcessRemoteFilesAndFolders(noxa::ByteView body);
    void ProcessFileSysCommands(noxa::ByteView body);
    // Steps shared by the folder and the combined reply once the subfolders
    // are in place.
    // The folders of a reply go to the download that asked for them, or
    // into the tree; true when they went into the tree.
    bool downloadOrInstallFolders(const FTPListQueueElement& entry, const std::string& text);
    void installSubfolders(const FTPListQueueElement& entry, FTPElementList folders);
    void finishFolderListing(const FTPListQueueElement& entry);
    void postEvent(uint32_t event, const std::string& text);

    platform::Locked<std::weak_ptr<PacketSender>> connection_;
    const std::weak_ptr<FTPModelDelegate> delegate_;
    VuFileCmds fileCmds_;
    std::atomic<int32_t> sessionType_{0};
    std::atomic<bool> enhancedFileLists_{false};
    std::atomic<int32_t> newFolderIndex{0};

    std::mutex sendMutex_;
    mutable std::mutex queuesMutex_;
    std::deque<FTPListQueueElement> ListFolderQueue;
    std::deque<FTPListFileQueueElement> ListFilesQueue;
    std::deque<FTPFileSysCmdsQueueItem> FileSysCommandsQueue;
};

}  // namespace viewer
