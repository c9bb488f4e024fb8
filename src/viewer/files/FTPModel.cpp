/*
 * Sends listing requests and file-system commands to the remote agent and matches each reply to
 * the request that caused it. Each request queues an entry holding the context for its reply.
 * Drive, folder and combined listings share ListFolderQueue, file listings use ListFilesQueue, and
 * commands use FileSysCommandsQueue. Replies come in through receivePacket, are parsed with
 * FTPListingReply, and are reported to the delegate. Some replies start follow-up requests, such
 * as a file listing after a folder listing or the probe-then-create steps for a new folder.
 * sendMutex_ keeps queue order equal to send order, and queuesMutex_ guards the queues.
 */
#include "viewer/files/FTPModel.h"

#include <algorithm>
#include <cstdlib>

#include "noxautils/log/Log.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPListingReply.h"
#include "viewer/files/RemoteListingRequests.h"

namespace viewer {

namespace {

namespace events = SessionEventCodes;

// True for an empty text or one made only of blanks and line breaks.
bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Builds the event text for a rename or a move. For example, "C:\a" to "C:\b" gives
// "<from>C:\a</from><to>C:\b</to>".
std::string fromTo(const std::string& from, const std::string& to) {
    return "<from>" + from + "</from><to>" + to + "</to>";
}

}  // namespace

// Only element and commandType are set here; path, tableOrTree and silent keep their defaults.
FTPFileSysCmdsQueueItem FTPFileSysCmdsQueueItem::Initialize(std::shared_ptr<FTPElement> element, int32_t commandType) {
    FTPFileSysCmdsQueueItem item;
    item.element = std::move(element);
    item.commandType = commandType;
    return item;
}

// tableOrTree starts at -1. The callers that need a tree (1) or table (2) origin overwrite it.
FTPFileSysCmdsQueueItem FTPFileSysCmdsQueueItem::Initialize(std::shared_ptr<FTPElement> element, std::string path,
                                                            int32_t commandType) {
    FTPFileSysCmdsQueueItem item = Initialize(std::move(element), commandType);
    item.path = std::move(path);
    item.tableOrTree = -1;
    return item;
}

// Registering under kRoutes is what routes this model's packet types to receivePacket. The model
// holds the connection and the delegate only as weak references.
std::shared_ptr<FTPModel> FTPModel::create(PacketRegistry& registry, std::weak_ptr<PacketSender> connection,
                                           std::weak_ptr<FTPModelDelegate> delegate) {
    auto model = std::make_shared<FTPModel>(std::move(connection), std::move(delegate));
    registry.registerPackets("ftp", kRoutes, model);
    return model;
}

// The connection is copied rather than moved, because fileCmds_ is built from the same value.
FTPModel::FTPModel(std::weak_ptr<PacketSender> connection, std::weak_ptr<FTPModelDelegate> delegate)
    : connection_(connection), delegate_(std::move(delegate)), fileCmds_(connection) {}

// Both values are read later through load() from the request and reply paths, so they can change
// between calls.
void FTPModel::setRemotePlatform(int32_t sessionType, bool supportsEnhancedFileLists) {
    sessionType_ = sessionType;
    enhancedFileLists_ = supportsEnhancedFileLists;
}

// sendMutex_ is taken before queuesMutex_, the same order the queueing methods use.
void FTPModel::setVuConn(std::weak_ptr<PacketSender> connection) {
    std::lock_guard send(sendMutex_);
    connection_.set(connection);
    fileCmds_.setConnetion(connection);
    // The old connection's replies will never come: any entry left would
    // meet a reply of the new one.
    std::lock_guard lock(queuesMutex_);
    ListFolderQueue.clear();
    ListFilesQueue.clear();
    FileSysCommandsQueue.clear();
}

// Returns null once the connection is gone, and every sender bails out on that.
std::shared_ptr<PacketSender> FTPModel::connection() const { return connection_.get().lock(); }

// The path separator follows the remote session type and is read fresh on each call.
char FTPModel::separator() const { return remoteSeparator(sessionType_.load()); }

// --- requests ---------------------------------------------------------------

void FTPModel::queueListing(FTPListQueueElement entry, const std::string& path, bool combined) {
    // With no connection nothing is queued, so the queue never holds an entry whose request was
    // not sent.
    const auto sender = connection();
    if (!sender) return;
    // The platform is read once, so the blank-path check and the request use the same value.
    const int32_t platform = sessionType_.load();
    // A blank path sends nothing, so it must queue nothing: its entry would
    // meet the next folder's reply.
    if (entry.requestType != RemoteListingRequests::kDrives && RemoteListingRequests::getPath(path).empty()) {
        noxa::log::warning("FTPModel::queueListing - no request for a blank path");
        return;
    }
    // The type is copied out because the entry is moved into the queue before the request is
    // chosen.
    const uint32_t type = entry.requestType;
    // Queueing and sending happen under the same lock. Entries therefore stand in the order the
    // requests went out, which is the order takeListing relies on.
    std::lock_guard send(sendMutex_);
    {
        std::lock_guard lock(queuesMutex_);
        ListFolderQueue.push_back(std::move(entry));
    }
    // The drives request carries no path, which is why the blank-path check exempts it.
    if (type == RemoteListingRequests::kDrives) RemoteListingRequests::RequestRemoteDrivers(*sender);
    else if (combined) RemoteListingRequests::RequestRemoteFilesAndFolders(*sender, path, platform);
    else RemoteListingRequests::RequestRemoteFolder(*sender, path, platform);
}

void FTPModel::queueFileListing(FTPListFileQueueElement entry) {
    const auto sender = connection();
    // An entry with no element is dropped, because ProcessRemoteFiles could not place its reply.
    if (!sender || !entry.Element) return;
    const std::string path = entry.Element->Path();
    if (RemoteListingRequests::getPath(path).empty()) {
        noxa::log::warning("FTPModel::GetRemoteFiles - no request for a blank path");
        return;
    }
    std::lock_guard send(sendMutex_);
    {
        std::lock_guard lock(queuesMutex_);
        ListFilesQueue.push_back(std::move(entry));
    }
    RemoteListingRequests::RequestRemoteFiles(*sender, path, sessionType_.load());
}

bool FTPModel::queueCommand(FTPFileSysCmdsQueueItem entry, uint32_t command, const std::string& firstPath,
                            const std::string& secondPath, const uint64_t* value) {
    // The packet is built first. If building fails or there is no connection, nothing is queued
    // and the call returns false, which keeps queue and wire in step.
    const auto packet = VuFileCmds::BuildFileCmd(command, firstPath, secondPath, value);
    const auto sender = connection();
    if (!packet || !sender) return false;
    std::lock_guard send(sendMutex_);
    {
        std::lock_guard lock(queuesMutex_);
        FileSysCommandsQueue.push_back(std::move(entry));
    }
    sender->sendPacketWithType(VuFileCmds::kPacketType, *packet);
    return true;
}

// The path is empty here, which is allowed only for the drives request.
void FTPModel::GetRemoteDrives(bool isMove) {
    FTPListQueueElement entry;
    entry.requestType = RemoteListingRequests::kDrives;
    entry.isMove = isMove;
    queueListing(std::move(entry), {}, false);
}

void FTPModel::GetRemoteFolders(const std::shared_ptr<FTPElement>& element, bool expand, bool select, bool edit,
                                int32_t tableOrTree, bool isMove, bool fromSelection) {
    if (!element) return;
    // The combined request is used only for a selection on an agent that supports enhanced lists.
    // Its reply then arrives as kFilesAndFolders and brings the files with the folders.
    const bool combined = fromSelection && enhancedFileLists_.load();
    FTPListQueueElement entry;
    entry.requestType = combined ? RemoteListingRequests::kFilesAndFolders : RemoteListingRequests::kFolders;
    entry.element = element;
    entry.expandWhenDone = expand;
    entry.selectOnTree = select;
    entry.activateEdit = edit;
    entry.editTreeOrTable = tableOrTree;
    entry.isMove = isMove;
    queueListing(std::move(entry), element->Path(), combined);
}

// When the child is set, the reply updates and expands the child instead of the listed folder,
// then lists the child's files.
void FTPModel::GetRemoteFoldersEx(const std::shared_ptr<FTPElement>& element, bool expand,
                                  const std::shared_ptr<FTPElement>& child) {
    if (!element) return;
    FTPListQueueElement entry;
    entry.requestType = RemoteListingRequests::kFolders;
    entry.element = element;
    entry.expandWhenDone = expand;
    entry.child = child;
    queueListing(std::move(entry), element->Path(), false);
}

// childOnPath names a subfolder expected in the reply. On arrival, finishFolderListing selects
// that subfolder and may start a rename, by tree or by table according to tableOrTree.
void FTPModel::GetRemoteFoldersEx(const std::shared_ptr<FTPElement>& element, bool expand,
                                  const std::string& childOnPath, bool select, bool rename, int32_t tableOrTree) {
    if (!element) return;
    FTPListQueueElement entry;
    entry.requestType = RemoteListingRequests::kFolders;
    entry.element = element;
    entry.expandWhenDone = expand;
    entry.childOnPath = childOnPath;
    entry.selectOnTree = select;
    entry.renameChildWhenDone = rename;
    entry.editTreeOrTable = tableOrTree;
    queueListing(std::move(entry), element->Path(), false);
}

// The reply's folders go to the download list instead of being installed under the element.
void FTPModel::GetRemoteFoldersAndDownload(const std::shared_ptr<FTPElement>& element, const std::string& localPath) {
    if (!element) return;
    FTPListQueueElement entry;
    entry.requestType = RemoteListingRequests::kFolders;
    entry.element = element;
    entry.download = true;
    entry.LocalPath = localPath;
    queueListing(std::move(entry), element->Path(), false);
}

void FTPModel::GetRemoteFiles(const std::shared_ptr<FTPElement>& element, bool download, const std::string& localPath) {
    // The braces fill element, download flag and local path in that order.
    queueFileListing({element, download, localPath});
}

// Only folder, drive and combined listings count here. File listings and commands are counted by
// the two methods below.
bool FTPModel::CheckIfHasPendingRemoteListRequests() const {
    std::lock_guard lock(queuesMutex_);
    if (ListFolderQueue.empty()) return false;
    noxa::log::debug("FTPModel::CheckIfHasPendingRemoteListRequests - Has pending list requests");
    return true;
}

size_t FTPModel::pendingFileListings() const {
    std::lock_guard lock(queuesMutex_);
    return ListFilesQueue.size();
}

size_t FTPModel::pendingCommands() const {
    std::lock_guard lock(queuesMutex_);
    return FileSysCommandsQueue.size();
}

// --- commands ---------------------------------------------------------------

void FTPModel::SendRemoteFileDelete(const std::shared_ptr<FTPElement>& element) {
    // A missing element or an empty path sends nothing and queues nothing.
    if (!element || element->Path().empty()) return;
    queueCommand(FTPFileSysCmdsQueueItem::Initialize(element, VuFileCmds::kDeleteFile), VuFileCmds::kDeleteFile,
                 element->Path(), {}, nullptr);
}

void FTPModel::SendRemoteFolderDelete(const std::shared_ptr<FTPElement>& element) {
    if (!element || element->Path().empty()) return;
    queueCommand(FTPFileSysCmdsQueueItem::Initialize(element, VuFileCmds::kDeleteFolder), VuFileCmds::kDeleteFolder,
                 element->Path(), {}, nullptr);
}

void FTPModel::SendRemoteRemoveElements(const FTPElementList& elements) {
    for (const auto& element : elements) {
        if (!element) continue;
        // Each element gets its own command and queue entry, so each reply is matched to one
        // element in order.
        if (element->isFolder()) SendRemoteFolderDelete(element);
        else SendRemoteFileDelete(element);
    }
}

// newPath travels in the entry so that the reply can report the change from the old path to the
// new one.
void FTPModel::SendRemoteRename(const std::shared_ptr<FTPElement>& element, const std::string& newPath) {
    if (!element || element->Path().empty() || newPath.empty()) return;
    queueCommand(FTPFileSysCmdsQueueItem::Initialize(element, newPath, VuFileCmds::kRename), VuFileCmds::kRename,
                 element->Path(), newPath, nullptr);
}

void FTPModel::SendRemoteTableViewRename(const std::shared_ptr<FTPElement>& element, const std::string& newPath) {
    if (!element || element->Path().empty() || newPath.empty()) return;
    auto entry = FTPFileSysCmdsQueueItem::Initialize(element, newPath, VuFileCmds::kRename);
    // 2 marks a request made from the table view rather than the tree.
    entry.tableOrTree = 2;
    queueCommand(std::move(entry), VuFileCmds::kRename, element->Path(), newPath, nullptr);
}

// Resets the suffix counter, then starts the probe for a free name. A trailing separator is
// removed from the parent's path and written back to the parent. For example, "C:\" becomes "C:"
// and the first candidate is "C:\New Folder".
void FTPModel::RequestNewFolder(const std::shared_ptr<FTPElement>& parent) {
    newFolderIndex = 0;
    if (!parent) return;
    const char sep = separator();
    std::string path = parent->Path();
    if (!path.empty() && path.back() == sep) {
        path.pop_back();
        parent->setPath(path);
    }
    const std::string candidate = path + sep + "New Folder";
    auto entry = FTPFileSysCmdsQueueItem::Initialize(parent, candidate, VuFileCmds::kPathExists);
    entry.tableOrTree = 1;
    // A reply of 1 (name taken) probes "New Folder (1)", "(2)" and so on. A reply of 0 creates the
    // last candidate.
    queueCommand(std::move(entry), VuFileCmds::kPathExists, candidate, {}, nullptr);
}

void FTPModel::RequestNewRemoteFolderOnTableView(const std::shared_ptr<FTPElement>& parent) {
    newFolderIndex = 0;
    if (!parent) return;
    // Unlike RequestNewFolder, the parent path is used exactly as it is, with no trailing
    // separator removed.
    const std::string candidate = parent->Path() + separator() + "New Folder";
    auto entry = FTPFileSysCmdsQueueItem::Initialize(parent, candidate, VuFileCmds::kPathExists);
    entry.tableOrTree = 2;
    queueCommand(std::move(entry), VuFileCmds::kPathExists, candidate, {}, nullptr);
}

bool FTPModel::RequestRemoteElementMove(const std::shared_ptr<FTPElement>& element, const std::string& targetFolder) {
    if (!element || targetFolder.empty()) return false;
    // The element keeps its name in the target folder. For example, "D:\Docs" and "a.txt" give
    // "D:\Docs\a.txt".
    const std::string target = targetFolder + separator() + element->Name();
    const uint64_t value = VuFileCmds::kMoveValue;
    return queueCommand(FTPFileSysCmdsQueueItem::Initialize(element, target, VuFileCmds::kMove), VuFileCmds::kMove,
                        element->Path(), target, &value);
}

bool FTPModel::SetAttributesToRemoteFile(const std::shared_ptr<FTPElement>& element, int readOnly, int hidden,
                                         int system) {
    if (!element || element->Path().empty()) return false;
    // The value is computed before queueing, from the element's current attribute text.
    const uint64_t value = GetValueForAttributes(element, readOnly, hidden, system);
    queueCommand(FTPFileSysCmdsQueueItem::Initialize(element, VuFileCmds::kSetAttributes), VuFileCmds::kSetAttributes,
                 element->Path(), {}, &value);
    return false;
}

void FTPModel::DeleteFileOnPath(const std::string& remotePath) {
    noxa::log::debug("FTPModel::DeleteFileOnPath - Called...");
    if (isBlank(remotePath)) return;
    noxa::log::info("FTPModel::DeleteFileOnPath - Called: {}", remotePath);
    // Its reply must not be taken for another command's.
    auto entry = FTPFileSysCmdsQueueItem::Initialize(nullptr, VuFileCmds::kDeleteFile);
    entry.silent = true;
    queueCommand(std::move(entry), VuFileCmds::kDeleteFile, remotePath, {}, nullptr);
}

bool FTPModel::CreateRemoteFolderOnPath(const std::string& remotePath) {
    if (isBlank(remotePath)) return false;
    auto entry = FTPFileSysCmdsQueueItem::Initialize(nullptr, VuFileCmds::kCreateFolder);
    entry.silent = true;
    // The path is sent as both the first and the second path of the command.
    return queueCommand(std::move(entry), VuFileCmds::kCreateFolder, remotePath, remotePath, nullptr);
}

uint64_t FTPModel::GetValueForAttributes(const std::shared_ptr<FTPElement>& element, int readOnly, int hidden,
                                         int system) {
    if (!element || element->Path().empty()) return 0;
    noxa::log::debug("FTPModel::GetValueForAttributes - Setting attributes for path: {}", element->Path());
    uint64_t value = 0;
    // A flag counts only when its argument is exactly 1. For example, hidden=1 with the other two
    // at 0 gives 2.
    if (readOnly == 1) value += 1;
    if (hidden == 1) value += 2;
    if (system == 1) value += 4;
    // Only the three low flag bits are replaced; the upper 16 bits of the current attributes are
    // kept. For example, current 0x00010021 with hidden=1 gives 0x00010002.
    return value | (attributesValue(element->Attributes()) & 0xFFFF0000u);
}

// --- replies ----------------------------------------------------------------

void FTPModel::receivePacket(uint32_t type, noxa::ByteView data) {
    // Packet types not listed here are ignored.
    switch (type) {
    case RemoteListingRequests::kDrives: ProcessRemoteDrives(data); break;
    case RemoteListingRequests::kFolders: ProcessFolders(data); break;
    case RemoteListingRequests::kFiles: ProcessRemoteFiles(data); break;
    case RemoteListingRequests::kFilesAndFolders: ProcessRemoteFilesAndFolders(data); break;
    case VuFileCmds::kPacketType: ProcessFileSysCommands(data); break;
    default: break;
    }
}

// Takes the oldest entry of the reply's type. For example, with a queue of [Folders, Drives,
// Folders], a Drives reply drops the first Folders entry as unanswered and leaves [Folders]. With
// no match, the queue is left untouched.
std::optional<FTPListQueueElement> FTPModel::takeListing(uint32_t replyType) {
    std::lock_guard lock(queuesMutex_);
    const auto match = std::find_if(ListFolderQueue.begin(), ListFolderQueue.end(),
                                    [replyType](const FTPListQueueElement& e) { return e.requestType == replyType; });
    if (match == ListFolderQueue.end()) {
        noxa::log::warning("FTPModel - listing reply {} without a pending request, dropped", replyType);
        return std::nullopt;
    }
    const auto skipped = match - ListFolderQueue.begin();
    if (skipped > 0)
        noxa::log::warning("FTPModel - {} listing request(s) got no reply before a reply {}, dropped", skipped,
                           replyType);
    FTPListQueueElement entry = std::move(*match);
    ListFolderQueue.erase(ListFolderQueue.begin(), match + 1);
    return entry;
}

void FTPModel::ProcessRemoteDrives(noxa::ByteView body) {
    // The model takes the drive request's entry itself, whatever the reply
    // holds: left in the queue, it would meet the next folder reply.
    const auto entry = takeListing(RemoteListingRequests::kDrives);
    if (!entry) return;
    const auto text = FTPListingReply::textOf(body);
    // A body over the cap or not in UTF-8 is treated like a reply with no drives.
    const auto drives = text ? FTPListingReply::drives(*text) : FTPElementList{};
    if (drives.empty()) {
        noxa::log::warning("FTPModel::ProcessRemoteDrives - no drives in the reply");
        return;
    }
    if (const auto view = delegate()) view->UpdateRemoteDrivers(drives, entry->isMove);
}

// When the folder already has subfolders, they are cleared and the view is told first, so it
// removes the old items before the new list goes in. The update showing the new list comes later
// from finishFolderListing.
void FTPModel::installSubfolders(const FTPListQueueElement& entry, FTPElementList folders) {
    const auto& folder = entry.element;
    const auto old = folder->subfolders();
    if (old && !old->empty()) {
        folder->setSubfolders(FTPElementList{});
        if (const auto view = delegate()) view->UpdateRemoteFolder(folder, false, entry.isMove);
    }
    folder->setSubfolders(std::move(folders));
}

// With a child, only the child is updated and expanded, and select and edit are skipped. Otherwise
// editTreeOrTable chooses the view: 1 is the tree and 2 is the table.
void FTPModel::finishFolderListing(const FTPListQueueElement& entry) {
    const auto view = delegate();
    const auto& folder = entry.element;
    if (entry.child) {
        if (view) view->UpdateRemoteFolder(entry.child, true, entry.isMove);
        const auto childFolders = entry.child->subfolders();
        if (entry.expandWhenDone && childFolders && !childFolders->empty() && view)
            view->ExpandRemoteFolderItem(entry.child, entry.isMove);
        return;
    }
    if (view) view->UpdateRemoteFolder(folder, true, entry.isMove);
    const auto subfolders = folder->subfolders().value_or(FTPElementList{});
    if (entry.expandWhenDone && !subfolders.empty()) {
        if (view) view->ExpandRemoteFolderItem(folder, entry.isMove);
        if (!entry.childOnPath.empty()) {
            for (const auto& sub : subfolders) {
                if (sub->Path() != entry.childOnPath) continue;
                if (entry.editTreeOrTable == 2) {
                    if (view) view->ReloadParentAndRenameItem(sub);
                } else {
                    // This lists the found subfolder with expand and select, and passes
                    // renameChildWhenDone as the edit flag. That is how a newly created folder
                    // reaches a rename on the tree.
                    GetRemoteFolders(sub, true, true, entry.renameChildWhenDone, entry.editTreeOrTable, false, false);
                }
            }
        }
    }
    if (entry.selectOnTree && entry.editTreeOrTable != 2 && view) view->SelectElementOnRemoteTree(folder);
    if (entry.activateEdit && view) {
        if (entry.editTreeOrTable == 1) view->StartRenameOnRemoteTree();
        else if (entry.editTreeOrTable == 2) view->ReloadParentAndRenameItem(folder);
    }
}

void FTPModel::ProcessFolders(noxa::ByteView body) {
    // Every reply takes its entry, also an empty one: left in place, the
    // entry would meet the next folder's reply and update the wrong folder.
    const auto entry = takeListing(RemoteListingRequests::kFolders);
    if (!entry || !entry->element) return;
    const auto text = FTPListingReply::textOf(body);
    if (!text || isBlank(*text)) {
        noxa::log::warning("FTPModel::ProcessFolders - empty reply for {}", entry->element->Path());
        return;
    }
    // A download entry stops here, after handing the folders to the download list.
    if (!downloadOrInstallFolders(*entry, *text)) return;
    // A file listing follows for the child or for the expanded folder. Table edits and moves get
    // none.
    if (entry->child) GetRemoteFiles(entry->child, false, {});
    else if (entry->expandWhenDone && entry->editTreeOrTable != 2 && !entry->isMove)
        GetRemoteFiles(entry->element, false, {});
    finishFolderListing(*entry);
}

bool FTPModel::downloadOrInstallFolders(const FTPListQueueElement& entry, const std::string& text) {
    auto folders = FTPListingReply::folders(text, entry.element->Path(), separator());
    if (entry.download && !entry.LocalPath.empty()) {
        if (const auto view = delegate()) view->AddElementsToDownload(folders, entry.LocalPath);
        return false;
    }
    installSubfolders(entry, std::move(folders));
    return true;
}

void FTPModel::ProcessRemoteFiles(noxa::ByteView body) {
    // File listings have their own queue and one reply type, so the front entry is the one being
    // answered.
    std::optional<FTPListFileQueueElement> entry;
    {
        std::lock_guard lock(queuesMutex_);
        if (!ListFilesQueue.empty()) {
            entry = std::move(ListFilesQueue.front());
            ListFilesQueue.pop_front();
        }
    }
    if (!entry || !entry->Element) {
        noxa::log::warning("FTPModel::ProcessRemoteFiles - file listing without a pending request, dropped");
        return;
    }
    const auto text = FTPListingReply::textOf(body);
    // A bad or blank body yields an empty list that is still delivered, so the view is updated for
    // the folder.
    auto files = text && !isBlank(*text) ? FTPListingReply::files(*text, entry->Element->Path(), separator())
                                         : FTPElementList{};
    const auto view = delegate();
    if (entry->Download) {
        if (view) view->AddElementsToDownload(files, entry->LocalPath);
        return;
    }
    // Files are stored only when the element already holds a files list; otherwise only the view
    // is told.
    if (entry->Element->files()) entry->Element->setFiles(std::move(files));
    if (view) view->UpdateRemoteFolderAndFiles(entry->Element);
}

void FTPModel::ProcessRemoteFilesAndFolders(noxa::ByteView body) {
    // The entry is taken before the element and the body are checked, so even a bad reply uses up
    // its entry.
    const auto entry = takeListing(RemoteListingRequests::kFilesAndFolders);
    if (!entry) return;
    if (!entry->element) {
        noxa::log::error("FTPModel::ProcessRemoteFilesAndFolders - Error, invalid element...");
        return;
    }
    const auto text = FTPListingReply::textOf(body);
    if (!text || isBlank(*text)) {
        noxa::log::warning("FTPModel::ProcessRemoteFilesAndFolders - Invalid XML data...");
        return;
    }
    if (!downloadOrInstallFolders(*entry, *text)) return;
    if (entry->child) {
        GetRemoteFiles(entry->child, false, {});
    } else if (entry->expandWhenDone && entry->editTreeOrTable != 2 && !entry->isMove) {
        // The combined reply already holds the files, so they are read from the same text and no
        // file request is sent.
        auto files = FTPListingReply::files(*text, entry->element->Path(), separator());
        if (entry->element->files()) entry->element->setFiles(std::move(files));
        if (const auto view = delegate()) view->UpdateRemoteFolderAndFiles(entry->element);
    }
    finishFolderListing(*entry);
}

void FTPModel::postEvent(uint32_t event, const std::string& text) {
    // Without a connection the event is silently not posted.
    if (const auto sender = connection()) sender->addSessionEvent(event, text, 0);
}

void FTPModel::ProcessFileSysCommands(noxa::ByteView body) {
    // The entry is popped before the body is read, so every reply uses up exactly one entry in
    // send order.
    std::optional<FTPFileSysCmdsQueueItem> entry;
    {
        std::lock_guard lock(queuesMutex_);
        if (!FileSysCommandsQueue.empty()) {
            entry = std::move(FileSysCommandsQueue.front());
            FileSysCommandsQueue.pop_front();
        }
    }
    if (!entry) {
        noxa::log::warning("FTPModel::ProcessFileSysCommands - reply without a pending command, dropped");
        return;
    }
    if (entry->silent) return;
    const auto result = VuFileCmds::ReplyResult(body);
    if (!result)
        noxa::log::warning("FTPModel::ProcessFileSysCommands - reply of {} bytes taken as a failure", body.size());
    // A reply too short to hold its result is a failure; for the existence
    // probe there is no safe reading of it, so the dialogue ends there.
    const uint32_t r = result.value_or(entry->commandType == VuFileCmds::kPathExists ? 0xFFFFFFFFu : 0u);
    const auto& E = entry->element;
    // Entries with no element end here, after their queue slot has been used.
    if (!E) return;
    const auto view = delegate();
    const bool folder = E->isFolder();
    // Shared by both delete cases; the alert texts depend on whether the element is a folder.
    const auto deleteFailed = [&] {
        if (!view) return;
        if (folder) view->ShowAlert({"delete_folder_error_title", "delete_folder_error", E->Name()});
        else view->ShowAlert({"delete_file_error_title", "delete_file_error", E->Name()});
    };
    switch (entry->commandType) {
    case VuFileCmds::kDeleteFile:
        // Results other than 1 and 0 leave the view and the events unchanged.
        if (r == 1) {
            if (view) {
                if (folder) view->UpdateParentOnRemoteTree(E);
                else view->RequestSelectedRemoteFolder();
            }
            postEvent(events::FTP_FILE_DELETED, E->Name());
        } else if (r == 0) {
            deleteFailed();
        }
        break;
    case VuFileCmds::kDeleteFolder:
        if (r == 1) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - FOLDER_DELETE SUCCESS");
            if (view) view->UpdateParentOnRemoteTree(E);
            postEvent(events::FTP_FOLDER_DELETED, E->Name());
        } else if (r == 0) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - FOLDER_DELETE FAILED");
            deleteFailed();
        }
        break;
    case VuFileCmds::kRename:
        if (r == 1) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - RENAME SUCCESS");
            if (view) {
                if (folder) view->UpdateParentOnRemoteTree(E);
                else view->RefreshRemoteFolder();
            }
            postEvent(folder ? events::FTP_FOLDER_RENAMED : events::FTP_FILE_RENAMED, fromTo(E->Path(), entry->path));
        } else if (r == 0) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - RENAME FAILED");
            if (view) {
                // A failed rename still refreshes the parent, so the view drops the name the user
                // typed.
                view->UpdateParentOnRemoteTree(E);
                view->ShowAlert({"rename_title", "rename_error_generic", E->Name()});
            }
        }
        break;
    case VuFileCmds::kCreateFolder:
        if (r == 1) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - CREATE_FOLDER SUCCESS");
            // Lists the parent with the new folder's path as childOnPath, with select and rename
            // on, so finishFolderListing starts a rename of the new folder. tableOrTree picks the
            // tree or the table.
            GetRemoteFoldersEx(E, true, entry->path, true, true, entry->tableOrTree);
            postEvent(events::FTP_FOLDER_CREATED, E->Path());
        } else if (r == 0) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - CREATE_FOLDER FAILED");
            if (view) view->ShowAlert({"new_folder_title", "new_folder_error", E->Name()});
        }
        break;
    case VuFileCmds::kPathExists:
        if (r == 1) {
            // The counter starts at 0 from the new-folder request and rises once per taken name.
            // The first retry is therefore "New Folder (1)", built from the parent path stored on
            // E.
            const int32_t n = ++newFolderIndex;
            const std::string next = E->Path() + separator() + "New Folder (" + std::to_string(n) + ")";
            auto probe = FTPFileSysCmdsQueueItem::Initialize(E, next, VuFileCmds::kPathExists);
            probe.tableOrTree = entry->tableOrTree;
            queueCommand(std::move(probe), VuFileCmds::kPathExists, next, {}, nullptr);
        } else if (r == 0) {
            noxa::log::info("FTPModel::ProcessFileSysCommands - Folder: {} doesn't exists... Creating...", entry->path);
            // The probed path is the one created, and the origin view is carried over to the
            // create entry.
            auto create = FTPFileSysCmdsQueueItem::Initialize(E, entry->path, VuFileCmds::kCreateFolder);
            create.tableOrTree = entry->tableOrTree;
            queueCommand(std::move(create), VuFileCmds::kCreateFolder, entry->path, {}, nullptr);
        }
        break;
    case VuFileCmds::kSetAttributes:
        // Here any result other than 1, including a missing one, shows the failure alert.
        if (r == 1) {
            if (view) view->RefreshRemoteFolder();
        } else if (view) {
            view->ShowAlert({"event_error", "set_attrs_fail", E->Name()});
        }
        break;
    case VuFileCmds::kMove:
        if (r == 1) {
            if (view) view->RefreshRemoteFolder();
            postEvent(folder ? events::FTP_FOLDER_MOVED : events::FTP_FILE_MOVED, fromTo(E->Path(), entry->path));
        } else if (r == 0 && view) {
            view->ShowAlert({"event_error", "move_file_error", E->Name(), "OK", true});
        }
        break;
    default: break;
    }
}

}  // namespace viewer
