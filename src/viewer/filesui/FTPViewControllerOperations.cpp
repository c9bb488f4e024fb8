// The file-transfer tab's commands: folder and file operations, drag and
// drop, the move, attributes and overwrite panels, the start of every
// transfer with its confirmation, queue control, shortcuts and the remote
// computer's file requests.

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/uiqt/QtText.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "viewer/files/FTPRemoteFileRequest.h"
#include "viewer/filesui/FTPFileTableModel.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "viewer/filesui/FTPTransferPanels.h"
#include "viewer/filesui/FTPViewController.h"
#include "viewer/widgets/VuDialog.h"

namespace viewer {

namespace fs = std::filesystem;

namespace {

using noxa::ui::toQString;

constexpr int64_t kFirstButton = 1000;

}  // namespace

// --- helpers ---------------------------------------------------------------------------------

FTPViewController::Desktop FTPViewController::defaultDesktop() {
    // Builds the three desktop callbacks as std::function values. PrintFile and openDownloadedFile
    // check a callback for emptiness before they call it, so a Desktop with open or print left
    // empty turns that action into a silent no-op instead of a crash.
    Desktop desktop;
    desktop.open = [](const std::string& path) {
        // The bool comes straight from openUrl. openDownloadedFile logs an error when it is false.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(path)));
    };
    // The print system's own command, with the file after the end of the
    // options so that no name reads as one.
    desktop.print = [](const std::string& path) {
        // startDetached only reports whether the process could be started, not whether anything
        // was printed. PrintFile logs the false case.
        return QProcess::startDetached(QStringLiteral("lp"), {QStringLiteral("--"), toQString(path)});
    };
    // The folder, not the file: opening it never runs anything.
    desktop.reveal = [](const std::string& path) {
        // Only the parent folder of the path is handed to openUrl. The file itself is never passed
        // to the desktop here.
        QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(fs::path(path).parent_path().string())));
    };
    return desktop;
}

std::shared_ptr<FTPElement> FTPViewController::currentLocalFolder() const {
    // May return null when nothing is selected in the local tree. Every local folder command below
    // tests for that and returns early.
    return localFolderTree_->GetLastSelectedLocalTreeElement();
}

std::shared_ptr<FTPElement> FTPViewController::currentRemoteFolder() const {
    // The remote counterpart of currentLocalFolder. It may also be null, and the remote commands
    // check it in the same way, together with ftpModel_ where they need the model.
    return remoteFolderTree_->GetLastSelectedRemoteTreeElement();
}

// Returns the selected row numbers in ascending order, or an empty list when there is no view or
// no selection model. Sorting makes rows.front() the topmost selected row, which the rename
// commands edit. DeleteLocalFilesOnIndexSet also relies on it for its bounds test and its
// last-element flag. Example: selecting rows 5, then 2, then 7 yields {2, 5, 7}.
std::vector<int64_t> FTPViewController::selectedRows(const QAbstractItemView* view) const {
    std::vector<int64_t> rows;
    if (!view || !view->selectionModel()) return rows;
    for (const auto& index : view->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects one rectangle from the first cell to the last, and ClearAndSelect replaces any earlier
// selection. The early return on an empty model avoids building the range from row -1. Example: 3
// rows and 4 columns give the range (0,0)-(2,3).
void FTPViewController::selectAllRows(VuTableView* view) {
    auto* model = view->model();
    const int rows = model->rowCount();
    if (rows <= 0) return;
    const QItemSelection all(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1));
    view->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The QPointer lets the callback notice that the controller is gone and then do nothing. onYes
// runs only when the response equals kFirstButton, so every other answer leaves the action unrun.
// confirmation_ always keeps only the latest box, overwriting any earlier pointer.
QMessageBox* FTPViewController::confirm(const std::string& message, std::function<void()> onYes) {
    QPointer<FTPViewController> self(this);
    auto* box = VuDialog::ShowDialogTwoButton(
        text("event_warning"), message, text("yes"), text("no"), window(),
        [self, onYes = std::move(onYes)](int64_t response) {
            if (self && response == kFirstButton && onYes) onYes();
        },
        /*warns=*/true);
    confirmation_ = box;
    return box;
}

void FTPViewController::showError(const std::string& message) {
    // No callback is passed, so closing the box has no follow-up. dialog_ holds the latest error
    // box.
    dialog_ = VuDialog::ShowDialogOneButton(text("event_error"), message, "OK", window(), nullptr);
}

void FTPViewController::connectButtons() {
    // The order of this array pairs with the indices of folderButtons_. Buttons 0-3 are refresh,
    // create, delete and rename for the local tree, and 4-7 are the same for the remote tree.
    // Reordering either side rebinds the buttons, and folderButtons_ must hold at least eight
    // entries.
    const std::array<void (FTPViewController::*)(), 8> actions = {
        &FTPViewController::RefreshLocalFolderClick, &FTPViewController::CreateLocalFolderClick,
        &FTPViewController::DeleteLocalFolderClick,  &FTPViewController::RenameLocalFolderClick,
        &FTPViewController::RefreshRemoteFolder,     &FTPViewController::CreateNewRemoteFolder,
        &FTPViewController::DeleteRemoteFolder,      &FTPViewController::RenameRemoteFolder,
    };
    for (size_t i = 0; i < actions.size(); ++i)
        connect(folderButtons_[i], &QPushButton::clicked, this, [this, action = actions[i]] { (this->*action)(); });
    // Each click flips the tips between shown and hidden through hideTipsClick.
    connect(hideTipsLabel_, &QPushButton::clicked, this, [this] { hideTipsClick(); });
}

// --- folder commands on the trees ---------------------------------------------------------------

void FTPViewController::CreateLocalFolderClick() {
    // Does nothing while the local tree has no selection.
    if (currentLocalFolder()) localFolderTree_->CreateNewFolderOnLocalTree();
}

void FTPViewController::DeleteLocalFolderClick() {
    const auto folder = currentLocalFolder();
    if (!folder) return;
    // The callback captures only this. When the user says yes, the tree deletes whatever it has
    // selected at that moment, not necessarily the folder named in the message.
    confirm(FTPTabRules::folderDeletion(*folder).text(lookup_),
            [this] { localFolderTree_->DeleteSelectedFolderOnLocalTree(); });
}

void FTPViewController::RefreshLocalFolderClick() {
    const auto folder = currentLocalFolder();
    if (!folder) return;
    // Subfolders and files are both read from disk again before the tree item is redrawn. The tree
    // therefore reflects the current disk content rather than the cached lists.
    folder->setSubfolders(GetFoldersAtPath(folder->Path()));
    folder->setFiles(GetFilesAtPath(folder->Path()));
    RefreshLocalTreeItem(folder, false, nullptr, false);
}

void FTPViewController::CreateNewRemoteFolder() {
    if (const auto folder = currentRemoteFolder(); folder && ftpModel_) ftpModel_->RequestNewFolder(folder);
}

void FTPViewController::RenameRemoteFolder() { startEditing(ovRemoteTree_, currentRemoteFolder()); }

void FTPViewController::DeleteRemoteFolder() {
    const auto folder = currentRemoteFolder();
    if (!folder || !ftpModel_) return;
    // Unlike the local deletion, the folder is captured, so the folder named in the question is
    // the one deleted even if the selection moves meanwhile. ftpModel_ is checked again because
    // the answer comes later.
    confirm(FTPTabRules::folderDeletion(*folder).text(lookup_), [this, folder] {
        if (ftpModel_) ftpModel_->SendRemoteFolderDelete(folder);
    });
}

void FTPViewController::RefreshRemoteFolder() { RequestRemoteFolder(currentRemoteFolder(), false, false, true); }

void FTPViewController::CreateNewRemoteFolderTableView() {
    if (const auto folder = currentRemoteFolder(); folder && ftpModel_)
        ftpModel_->RequestNewRemoteFolderOnTableView(folder);
}

// --- the local file table -------------------------------------------------------------------------

void FTPViewController::SelectAllLocalFiles() {
    // The row count is checked right away, while the selection itself is posted through onMain,
    // where the table view is touched.
    if (localTableView_->numberOfRowsInTableView() <= 0) return;
    onMain([](FTPViewController& tab) { tab.selectAllRows(tab.tvLocalFiles_); });
}

void FTPViewController::OpenLocalFile() {
    // Folders are skipped. Each file goes through openDownloadedFile, which asks before opening an
    // executable type.
    for (const auto& element : GetSelectedElementsFromLocalTableView())
        if (!element->isFolder()) openDownloadedFile(element->Path());
}

void FTPViewController::PrintLocalFile() {
    // Every selected element is passed on, folders included. PrintFile only rejects empty paths.
    for (const auto& element : GetSelectedElementsFromLocalTableView()) {
        noxa::log::info("File To Print: {}", element->Path());
        PrintFile(element->Path());
    }
}

void FTPViewController::PrintFile(const std::string& path) {
    // Returns at once when the path is empty or there is no print callback. Any std::exception
    // from the callback is caught and logged so it never leaves this menu handler.
    if (path.empty() || !desktop_.print) return;
    try {
        if (!desktop_.print(path)) noxa::log::error("FTPViewController - the file could not be printed: {}", path);
    } catch (const std::exception& exception) {
        noxa::log::error("Exception: {}", exception.what());
    }
}

void FTPViewController::LevelUpLocal() {
    // Moving up means highlighting the parent in the local tree. When the current folder has no
    // parent, nothing changes.
    const auto folder = currentLocalFolder();
    if (!folder) return;
    if (const auto parent = GetParentLocalTreeItem(folder))
        HighlighItemOnTree(parent, ovLocalTree_, localFolderTree_.get());
}

void FTPViewController::NewLocalFolder() {
    // The table reads the disk and opens the new name on this thread: its
    // content controller belongs to the main thread.
    if (const auto folder = currentLocalFolder()) localTableView_->CreateNewFolderOnLocalTable(folder);
}

void FTPViewController::DeleteLocalSelectedFiles() {
    // The row numbers are captured now and reused when the dialog is answered. A single element is
    // looked up only when exactly one row is selected, so the message can name it. Several rows
    // are described by their count alone, with a null element.
    if (!currentLocalFolder()) return;
    const auto rows = selectedRows(tvLocalFiles_);
    if (rows.empty()) return;
    const auto single = rows.size() == 1 ? localTableView_->GetElementOnRow(rows.front()) : nullptr;
    confirm(FTPTabRules::localDeletion(rows.size(), single.get()).text(lookup_),
            [this, rows] { DeleteLocalFilesOnIndexSet(rows); });
}

void FTPViewController::DeleteLocalFilesOnIndexSet(std::vector<int64_t> rows) {
    // Runs through onMain and re-checks bounds, because the table may have changed between the
    // question and the answer. Since the rows are ascending, a first row already past the end
    // means no row is left.
    onMain([rows = std::move(rows)](FTPViewController& tab) {
        auto& table = *tab.localTableView_;
        if (rows.empty() || rows.front() >= table.numberOfRowsInTableView()) return;
        // The elements first: the table is read again after the last one.
        std::vector<std::pair<std::shared_ptr<FTPElement>, bool>> doomed;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] < table.numberOfRowsInTableView())
                doomed.emplace_back(table.GetElementOnRow(rows[i]), i + 1 == rows.size());
        for (const auto& [element, last] : doomed) table.DeleteElementOnLocalTable(element, last);
    });
}

void FTPViewController::RenameLocalFolderOnTableView() {
    if (!currentLocalFolder()) return;
    const auto rows = selectedRows(tvLocalFiles_);
    // Only the topmost selected row is edited, and only if it still lies inside the table.
    if (rows.empty() || rows.front() >= localTableView_->numberOfRowsInTableView()) return;
    const int row = static_cast<int>(rows.front());
    // The row is narrowed to int for startEditing; row numbers come from QModelIndex::row, so they
    // fit.
    onMain([row](FTPViewController& tab) { tab.startEditing(tab.tvLocalFiles_, row, true); });
}

void FTPViewController::UploadSelectedFiles() {
    const auto items = GetSelectedElementsFromLocalTableView();
    for (const auto& item : items) noxa::log::info("Elements to Upload: {}", item->Path());
    // With no remote folder selected the path is an empty string. That empty path is passed on for
    // startTransfer's validation to judge.
    auto info = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(ftpModel_);
    info->setFiles(items);
    const auto target = currentRemoteFolder();
    info->setPath(target ? target->Path() : std::string());
    initiateUploadOperationWithInfo(info);
}

// --- the remote file table -------------------------------------------------------------------------

void FTPViewController::SelectAllRemotelFiles() {
    if (remoteTableView_->numberOfRowsInTableView() <= 0) return;
    onMain([](FTPViewController& tab) { tab.selectAllRows(tab.tvRemoteFiles_); });
}

void FTPViewController::DownloadSelectedFiles(bool open, std::function<void(const std::string&)> onFinish) {
    const auto items = GetSelectedElementsFromRemoteTableView();
    // The callback, possibly empty, is set on every element before the transfer is queued. The
    // print menu entry depends on this to print each finished copy.
    for (const auto& item : items) item->setOnFinish(onFinish);
    auto info = FTPTransferOperationInfo::infoWithModel<FTPDownloadOperationInfo>(ftpModel_);
    info->setFiles(items);
    const auto target = currentLocalFolder();
    info->setPath(target ? target->Path() : std::string());
    // Only the open shortcut passes true here. The menu entries pass false.
    info->setOpenOnCompletion(open);
    initiateDownloadOperationWithInfo(info);
}

void FTPViewController::RemoveRemoteSelectedTableViewItem() {
    const auto items = GetSelectedElementsFromRemoteTableView();
    if (items.empty()) return;
    // The element list is captured, so the items deleted are those selected when the question was
    // asked. ftpModel_ is checked again at answer time.
    confirm(FTPTabRules::remoteDeletion(items).text(lookup_), [this, items] {
        if (ftpModel_) ftpModel_->SendRemoteRemoveElements(items);
    });
}

void FTPViewController::RenameRemoteSelectedTableViewItem() {
    const auto rows = selectedRows(tvRemoteFiles_);
    if (rows.empty() || rows.front() >= remoteTableView_->numberOfRowsInTableView()) return;
    const int row = static_cast<int>(rows.front());
    onMain([row](FTPViewController& tab) { tab.startEditing(tab.tvRemoteFiles_, row, true); });
}

void FTPViewController::RemoteUpOneLevel() {
    const auto folder = currentRemoteFolder();
    if (!folder) return;
    // The parent comes from the remote tree model, and nothing happens at a root, where parentOf
    // yields nothing.
    if (const auto parent = remoteTreeModel_->parentOf(folder)) RequestRemoteFolder(parent, true, false, false);
}

// --- menu entries -----------------------------------------------------------------------------------------

bool FTPViewController::popoverOperation(std::string_view operation) {
    using Command = FTPTabRules::Command;
    // Returns false only for an unknown operation string. Every known command returns true, even
    // when the command itself finds nothing to do.
    switch (FTPTabRules::commandFor(operation)) {
    case Command::None: return false;
    case Command::UploadSelected: UploadSelectedFiles(); break;
    case Command::SelectAllLocal: SelectAllLocalFiles(); break;
    case Command::OpenLocal: OpenLocalFile(); break;
    case Command::PrintLocal: PrintLocalFile(); break;
    case Command::RefreshLocalFiles: RefreshLocalFiles(); break;
    case Command::LevelUpLocal: LevelUpLocal(); break;
    case Command::NewLocalFolder: NewLocalFolder(); break;
    case Command::DeleteLocalSelected: DeleteLocalSelectedFiles(); break;
    case Command::RenameLocalOnTable: RenameLocalFolderOnTableView(); break;
    case Command::MoveLocal: OpenLocalMovePanel(); break;
    case Command::LocalAttributes: SetAttributesLocalFile(); break;
    case Command::DownloadSelected: DownloadSelectedFiles(false, nullptr); break;
    case Command::SelectAllRemote: SelectAllRemotelFiles(); break;
    case Command::OpenRemote: OpenRemoteSelectedFiles(); break;
    case Command::PrintRemote:
        // The technician's own print: the downloaded copy goes to the
        // printer once it is complete.
        DownloadSelectedFiles(false, [reports = std::weak_ptr<Reports>(reports_)](const std::string& path) {
            onMainOf(reports, [path](FTPViewController& tab) { tab.PrintFile(path); });
        });
        break;
    case Command::RefreshRemoteFolder: RefreshRemoteFolder(); break;
    case Command::RemoteUpOneLevel: RemoteUpOneLevel(); break;
    case Command::NewRemoteFolderOnTable: CreateNewRemoteFolderTableView(); break;
    case Command::DeleteRemoteSelected: RemoveRemoteSelectedTableViewItem(); break;
    case Command::RenameRemoteOnTable: RenameRemoteSelectedTableViewItem(); break;
    case Command::MoveRemote: OpenRemoteMovePanel(); break;
    case Command::RemoteAttributes: SetAttributesRemoteFile(); break;
    case Command::RefreshLocalFolder: RefreshLocalFolderClick(); break;
    case Command::NewLocalTreeFolder: CreateLocalFolderClick(); break;
    case Command::RenameLocalTreeFolder: RenameLocalFolderClick(); break;
    case Command::DeleteLocalTreeFolder: DeleteLocalFolderClick(); break;
    case Command::NewRemoteTreeFolder: CreateNewRemoteFolder(); break;
    case Command::RenameRemoteTreeFolder: RenameRemoteFolder(); break;
    case Command::DeleteRemoteTreeFolder: DeleteRemoteFolder(); break;
    case Command::CancelSelectedTransfers: CancelSelectedElementsOnProgressQueue(); break;
    case Command::CancelAllTransfers: CancelAllElementsOnProgressQueue(); break;
    }
    return true;
}

// --- transfer queue rows -----------------------------------------------------------------------------

void FTPViewController::PauseItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& element) {
    // Does nothing without a queue or an element.
    if (transfers_ && element) transfers_->PauseElementOnQueue(element);
}

void FTPViewController::CancelItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& element) {
    if (!element) return;
    // The message is built before posting. After a yes, the cancellation is sent to ftpQueue_ with
    // the queue held weakly, so a queue already gone by then is skipped.
    const std::string message = FTPTabRules::queueRemoval(*element).text(lookup_);
    onMain([element, message](FTPViewController& tab) {
        tab.confirm(message, [&tab, element] {
            const auto transfers = std::weak_ptr<FTPTransferQueue>(tab.transfers_);
            if (!tab.ftpQueue_) return;
            tab.ftpQueue_->async([transfers, element] {
                if (const auto queue = transfers.lock()) queue->CancelElementOnQueue(element);
            });
        });
    });
}

// --- drag and drop ----------------------------------------------------------------------------------

void FTPViewController::acceptDrops(QAbstractItemView* view, bool accept) {
    // Drops arrive at the viewport, which must say so itself.
    view->setAcceptDrops(accept);
    view->viewport()->setAcceptDrops(accept);
}

// Stops drops on the same-side table and on the other tree. Any other treeView value changes
// nothing. ValidateFinishDrag must follow each drag, or these views keep refusing drops.
void FTPViewController::ValidateOutlineStartDrag(int32_t treeView) {
    // A folder dragged from a tree lands only on the other side's table.
    if (treeView == kLocalTreeView) {
        acceptDrops(ovRemoteTree_, false);
        acceptDrops(tvLocalFiles_, false);
    } else if (treeView == kRemoteTreeView) {
        acceptDrops(ovLocalTree_, false);
        acceptDrops(tvRemoteFiles_, false);
    }
}

void FTPViewController::ValidateFinishDrag() {
    // Turns drops back on for all four views, whichever were turned off.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{ovLocalTree_, ovRemoteTree_,
                                                                              tvLocalFiles_, tvRemoteFiles_})
        acceptDrops(view, true);
}

int32_t FTPViewController::validateDragAndDropOperation() {
    // Copies the current drag state into a DropState and lets FTPTabRules decide. The result is
    // the refusal code, the result of starting the transfer, or 0 when there is nothing to do.
    FTPTabRules::DropState state;
    state.source = dragSourceElement_;
    state.target = dragTargetElement_;
    state.sourceView = sourceDragView_;
    state.targetView = targetDragView_;
    state.confirmationInProgress = transferConfirmationInProgress_;
    state.currentLocalFolder = currentLocalFolder();
    state.currentRemoteFolder = currentRemoteFolder();
    const auto decision = FTPTabRules::validateDrop(state);
    using Kind = FTPTabRules::DropDecision::Kind;
    switch (decision.kind) {
    case Kind::Refuse:
        handleDragDropValidationError(decision.code, decision.upload);
        return static_cast<int32_t>(decision.code);
    case Kind::Upload: {
        auto info = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(ftpModel_);
        // A drag carries a single element, so the list has exactly one entry.
        info->setFiles(FTPElementList{decision.element});
        info->setPath(decision.targetPath);
        return static_cast<int32_t>(initiateUploadOperationWithInfo(info));
    }
    case Kind::Download: {
        auto info = FTPTransferOperationInfo::infoWithModel<FTPDownloadOperationInfo>(ftpModel_);
        info->setFiles(FTPElementList{decision.element});
        info->setPath(decision.targetPath);
        return static_cast<int32_t>(initiateDownloadOperationWithInfo(info));
    }
    case Kind::Nothing: break;
    }
    return 0;
}

void FTPViewController::handleDragDropValidationError(uint64_t code, bool upload) {
    // Neither kStartBusy nor an open confirmation shows a dialog, so refusals never stack. Setting
    // the flag here also makes startTransfer answer busy until OK is clicked.
    if (code == kStartBusy || transferConfirmationInProgress_) return;
    transferConfirmationInProgress_ = true;
    // Every refusal shows the same text of its direction.
    const std::string message =
        text(upload ? "ftp.error.message.no-remote-folder" : "ftp.error.message.no-local-folder");
    QPointer<FTPViewController> self(this);
    // The callback clears the flag when the box is acknowledged. When no dialog could be created,
    // the flag is reset at once so transfers are not blocked for good.
    confirmation_ = VuDialog::ShowDialogOneButton(message, std::nullopt, text("ok"), window(), [self](int64_t) {
        if (self) self->transferConfirmationInProgress_ = false;
    });
    if (!confirmation_) transferConfirmationInProgress_ = false;
}

// Assumes every row has the first row's height. The offset is measured from the first row's top
// inside the viewport. Example: with the list scrolled so that row 0 starts at -10, a drop at
// viewport y 45 is tested at offset 55.
bool FTPViewController::DroppedOnRow(VuTableView* table, const QPoint& globalPoint) const {
    if (!table || !table->model()) return false;
    const int64_t rows = table->model()->rowCount();
    if (rows <= 0) return false;
    const QPoint at = table->viewport()->mapFromGlobal(globalPoint);
    // Rows counted down from the first row's top, as the view lays them.
    const double top = table->rowViewportPosition(0);
    const double height = table->rowHeight(0);
    return FTPTabRules::rowAtOffset(rows, height, at.y() - top).has_value();
}

void FTPViewController::HandleEndDragAtPoint(int32_t x, int32_t y, int32_t tableType) {
    // The names cross over: a drag that started on the remote table lands on the local one, and
    // the reverse. Any other table type is ignored.
    VuTableView* target = tableType == FTPTableView::kRemote  ? tvLocalFiles_
                          : tableType == FTPTableView::kLocal ? tvRemoteFiles_
                                                              : nullptr;
    if (!target) return;
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    // The drop point and the table's origin are both global coordinates, so the band test compares
    // like with like.
    if (!FTPTabRules::insideDropBand(origin.x(), origin.y(), target->width(), target->height(), x, y)) return;
    // A drop on an existing row starts nothing. Only drops on the empty part of the table, or on
    // an empty table, start a transfer.
    if (target->model()->rowCount() > 0 && DroppedOnRow(target, QPoint(x, y))) return;
    if (tableType == FTPTableView::kRemote) DownloadSelectedFiles(false, nullptr);
    else UploadSelectedFiles();
}

// --- starting transfers ----------------------------------------------------------------------------

uint64_t FTPViewController::startTransfer(const std::shared_ptr<FTPTransferOperationInfo>& info, bool upload,
                                          std::function<void()> transfer) {
    // Checks run in order: an open confirmation gives kStartBusy without a dialog, a null info
    // gives kStartNoPath, and a failed validation shows the refusal and returns its code.
    // kStartAccepted only means the question was posted; nothing has been transferred yet.
    if (transferConfirmationInProgress_) return kStartBusy;
    if (!info) return kStartNoPath;
    const uint64_t result = FTPTabRules::validateOperation(*info, lookup_);
    if (result != kStartAccepted) {
        handleDragDropValidationError(result, upload);
        return result;
    }
    // The flag is set before posting, so a second call in the gap already sees busy.
    transferConfirmationInProgress_ = true;
    // An info without a message yields an empty question text.
    const std::string message = info->message(lookup_).value_or("");
    onMain([message, transfer = std::move(transfer)](FTPViewController& tab) {
        QPointer<FTPViewController> self(&tab);
        tab.confirmation_ = VuDialog::ShowDialogTwoButton(
            tab.text("event_warning"), message, tab.text("yes"), tab.text("no"), tab.window(),
            [self, transfer](int64_t response) {
                if (!self) return;
                // The flag is cleared for any answer, before the transfer runs.
                self->transferConfirmationInProgress_ = false;
                if (response == kFirstButton && transfer) transfer();
            },
            /*warns=*/true);
        // When no dialog could be created, the flag is reset so later transfers are not refused as
        // busy.
        if (!tab.confirmation_) tab.transferConfirmationInProgress_ = false;
    });
    return kStartAccepted;
}

uint64_t FTPViewController::initiateUploadOperationWithInfo(const std::shared_ptr<FTPUploadOperationInfo>& info) {
    return startTransfer(info, true, [this, info] {
        // These checks run when the user answers, since the queue or the file list may be gone by
        // then.
        if (!transfers_ || !uploadProcessQueue_ || !info->files()) return;
        // Queued off the main thread: the queue's lock may be held by its
        // worker for a while.
        uploadProcessQueue_->async([transfers = std::weak_ptr<FTPTransferQueue>(transfers_),
                                    reports = std::weak_ptr<Reports>(reports_), files = *info->files(),
                                    path = info->path()] {
            if (const auto queue = transfers.lock()) queue->AddElementsToUpload(files, path);
            // The progress view is refreshed through onMainOf even when the queue could not be
            // locked.
            onMainOf(reports, [](FTPViewController& tab) { tab.UpdateProgressView(); });
        });
    });
}

uint64_t FTPViewController::initiateDownloadOperationWithInfo(const std::shared_ptr<FTPDownloadOperationInfo>& info) {
    return startTransfer(info, false, [this, info] {
        if (!transfers_ || !downloadProcessQueue_ || !info->files()) return;
        downloadProcessQueue_->async([transfers = std::weak_ptr<FTPTransferQueue>(transfers_),
                                      reports = std::weak_ptr<Reports>(reports_), files = *info->files(),
                                      path = info->path(), open = info->openOnCompletion(),
                                      show = info->showOnCompletion()] {
            // The open and show flags travel with the elements. Remote requests use them to show
            // the file in the file manager instead of opening it.
            if (const auto queue = transfers.lock()) queue->AddElementsToDownload(files, path, open, show);
            onMainOf(reports, [](FTPViewController& tab) { tab.UpdateProgressView(); });
        });
    });
}

void FTPViewController::openDownloadedFile(const std::string& path) {
    if (path.empty() || !desktop_.open) return;
    // desktop_.open is checked again inside the lambda, because confirm may run it later.
    const auto open = [this, path] {
        if (desktop_.open && !desktop_.open(path)) noxa::log::error("FTPViewController - cannot open {}", path);
    };
    // A file that would start a program is opened only when asked twice.
    if (!FTPTabRules::isExecutableType(path)) {
        open();
        return;
    }
    std::string message = text("open_executable_warning");
    noxa::replaceAll(message, "#filename#", fs::path(path).filename().string());
    confirm(message, open);
}

// --- queue control -----------------------------------------------------------------------------------

bool FTPViewController::CheckIfHasPendingDownloadsOrUploads() const {
    // False when there is no queue.
    return transfers_ && transfers_->HasPendingElementsOnQueue();
}

void FTPViewController::StopFTPQueue() {
    if (!transfers_) return;
    // The thread is stopped first, then the current element is paused and marked ready.
    transfers_->StopFTPThread();
    transfers_->PauseElementAndSetAsReady();
}

void FTPViewController::CancelSelectedElementsOnProgressQueue() {
    FTPQueueList elements;
    auto* view = progressTableViewController_->view();
    const int rows = view->model()->rowCount();
    // Rows beyond the model's count and rows without an element are skipped. No call is made when
    // nothing remains.
    for (const int64_t row : selectedRows(view))
        if (row < rows)
            if (auto element = progressTableViewController_->GetElementOnRow(static_cast<int>(row)))
                elements.push_back(std::move(element));
    if (!elements.empty() && transfers_) transfers_->CancelSelectedElementsOnQueue(elements);
}

void FTPViewController::CancelAllElementsOnProgressQueue() {
    if (transfers_) transfers_->CancelAllElementsOnQueue();
}

void FTPViewController::AddFTPEvent(uint32_t type, const std::string& value, int64_t number, double real) {
    // Dropped silently when there is no host.
    if (host_) host_->AddEvent(type, value, number, real);
}

void FTPViewController::hideTipsClick() {
    // The two info labels and the button text all follow tipsShown_, starting from whatever value
    // it held before the first click.
    tipsShown_ = !tipsShown_;
    transferInfo1_->setVisible(tipsShown_);
    transferInfo2_->setVisible(tipsShown_);
    hideTipsLabel_->setText(toQString(text(tipsShown_ ? "hide_ftp_info" : "show_ftp_info")));
}

// --- shortcuts ----------------------------------------------------------------------------------------

namespace {

// Runs local or remote by side. Any other side value runs neither, so a shortcut with no chosen
// side does nothing.
template <typename Local, typename Remote>
void bySide(FTPTabRules::Side side, Local local, Remote remote) {
    if (side == FTPTabRules::Side::Local) local();
    else if (side == FTPTabRules::Side::Remote) remote();
}

}  // namespace

void FTPViewController::HandleDownloadUploadShortcut() {
    // The side of the last selected table decides: the local side uploads, the remote side
    // downloads.
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { UploadSelectedFiles(); },
           [this] { DownloadSelectedFiles(false, nullptr); });
}
void FTPViewController::HandleSelectAllShortcut() {
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { SelectAllLocalFiles(); },
           [this] { SelectAllRemotelFiles(); });
}
void FTPViewController::HandleOpenShortcut() {
    // On the remote side, open means downloading with open set to true, so the file is opened once
    // its local copy is complete.
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { OpenLocalFile(); },
           [this] { DownloadSelectedFiles(true, nullptr); });
}
void FTPViewController::HandleRefreshShortcut() {
    // Unlike the other shortcuts, this one goes by the last selected tree. On the local side it
    // refreshes the whole local tree.
    bySide(FTPTabRules::treeSide(LastSelectedTree_), [this] { RefreshLocalTree(); },
           [this] { RefreshRemoteFolder(); });
}
void FTPViewController::HandleUpOneLevelShortcut() {
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { LevelUpLocal(); }, [this] { RemoteUpOneLevel(); });
}
void FTPViewController::HandleNewFolderShortcut() {
    // On the remote side this calls the tree's folder command, CreateNewRemoteFolder, for the
    // folder the remote tree shows.
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { NewLocalFolder(); },
           [this] { CreateNewRemoteFolder(); });
}
void FTPViewController::HandleDeleteShortcut() {
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { DeleteLocalSelectedFiles(); },
           [this] { RemoveRemoteSelectedTableViewItem(); });
}
void FTPViewController::HandleRenameShortcut() {
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { RenameLocalFolderOnTableView(); },
           [this] { RenameRemoteSelectedTableViewItem(); });
}
void FTPViewController::HandleMoveToShortcut() {
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { OpenLocalMovePanel(); },
           [this] { OpenRemoteMovePanel(); });
}
void FTPViewController::HandleSeeAttributesShortcut() {
    bySide(FTPTabRules::tableSide(LastSelectedTable_), [this] { SetAttributesLocalFile(); },
           [this] { SetAttributesRemoteFile(); });
}

// --- files from outside and the remote computer's requests -------------------------------------------------

void FTPViewController::HandleDraggedFilesToUpload(const std::vector<std::string>& paths,
                                                   const std::string& remotePath) {
    // An empty list is logged and ignored, so no confirmation appears.
    if (paths.empty()) {
        noxa::log::info("No dragged filepaths");
        return;
    }
    auto info = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(ftpModel_);
    // The dropped paths are turned into elements. The remote path is used exactly as given.
    info->setFiles(FTPModel::HandleDraggedFTPFiles(paths));
    info->setPath(remotePath);
    initiateUploadOperationWithInfo(info);
}

std::shared_ptr<FTPElement> FTPViewController::processDownloadFileRequest(const std::string& text) {
    const auto request = FTPRemoteFileRequest::parse(text);
    // An unparsable request yields null, which requestDownload treats as nothing to do.
    return request ? request->element() : nullptr;
}

std::string FTPViewController::requestsFolder(bool print) const {
    const std::string base =
        receivedFilesFolder_.empty() ? (platform::Paths::documents() / "Farlink Files").string() : receivedFilesFolder_;
    return print ? base + "/TmpFiles" : base;
}

void FTPViewController::HandleRemoteDownloadFileRequest(const std::string& text) { requestDownload(text, false); }

void FTPViewController::HandlePrintRemoteFileRequest(const std::string& text) {
    noxa::log::info("FTPViewController::HandlePrintRemoteFileRequest - Called...");
    requestDownload(text, true);
}

void FTPViewController::requestDownload(const std::string& request, bool print) {
    // Empty and unparsable requests are dropped without a message.
    if (request.empty()) return;
    const auto element = processDownloadFileRequest(request);
    if (!element) return;
    const std::string folder = requestsFolder(print);
    // The name is the agent's: the file must land inside the folder.
    const auto localPath = FTPRemoteFileRequest::localPathInside(folder, element->Name());
    // An empty result means the name would resolve outside the folder. The request is then logged
    // and dropped.
    if (!localPath) {
        noxa::log::warning("FTPViewController - a requested file would leave {}", folder);
        return;
    }
    auto info = FTPTransferOperationInfo::infoWithModel<FTPDownloadOperationInfo>(ftpModel_);
    info->setFiles(FTPElementList{element});
    // The download goes to the folder itself. localPath only serves as the key of the print queue.
    info->setPath(folder);
    // A request of the remote computer never opens the file here: handed
    // over files are shown in the file manager, print jobs go to the print
    // window where the technician decides.
    info->setOpenOnCompletion(false);
    info->setShowOnCompletion(!print);
    if (print) {
        // When the download finishes, the path handed to the callback is looked up in
        // remotePrintQueue_. Only a path recorded there as a key opens the print window.
        element->setOnFinish([reports = std::weak_ptr<Reports>(reports_)](const std::string& path) {
            noxa::log::info("OnFinish Called...");
            onMainOf(reports, [path](FTPViewController& tab) {
                    const auto entry = tab.remotePrintQueue_.find(path);
                    if (entry != tab.remotePrintQueue_.end() && tab.host_)
                        tab.host_->ShowRemotePrinting(entry->first, entry->second);
                });
        });
    }
    // kStartAccepted comes back once the question is posted, so a print entry is recorded before
    // the technician answers.
    if (initiateDownloadOperationWithInfo(info) != kStartAccepted || !print) return;
    // The key is the local path and the value the remote path. A second request for the same local
    // path replaces the earlier entry.
    remotePrintQueue_[*localPath] = element->Path();
    noxa::log::info("Added to RemotePrinting Queue: {}", *localPath);
}

void FTPViewController::DeleteFileOnPath(const std::string& remotePath) {
    if (remotePath.empty()) return;
    // The local copy stays, and with it its entry, until the session's
    // temporary files go: an application opened on it may still read it.
    if (ftpModel_) ftpModel_->DeleteFileOnPath(remotePath);
}

void FTPViewController::RemoveTemporaryFiles() {
    noxa::log::info("FTPViewController::RemoveTemporaryFiles - Called...");
    const std::string folder = requestsFolder(true);
    for (const auto& [localPath, remotePath] : remotePrintQueue_) {
        // Only entries that resolve inside the TmpFiles folder are removed. The map keeps its
        // entries after removal.
        if (localPath.empty() || !noxa::resolvesInside(folder, localPath)) continue;
        std::error_code error;
        // The error_code overload makes a failed removal a logged message instead of an exception,
        // so the loop goes on.
        fs::remove(localPath, error);
        if (error) noxa::log::error("FTPViewController - cannot remove {}: {}", localPath, error.message());
    }
}

// Returns a copy, so callers cannot change the queue.
std::map<std::string, std::string> FTPViewController::remotePrintQueue() const { return remotePrintQueue_; }

// --- move panels -----------------------------------------------------------------------------------------

void FTPViewController::OpenLocalMovePanel() {
    // The tree and the panel are created once and reused. The delegate is set again on every open,
    // and the buttons are connected only when the panel is created.
    if (!localMoveTree_) {
        localMoveTree_ = std::make_unique<FTPTreeView>();
        localMoveTree_->SetTreeType(FTPTreeView::kLocalMove);
    }
    localMoveTree_->setDelegate(this);
    if (!LocalMvPanel_) {
        LocalMvPanel_ = new FTPMovePanel(lookup_, *localMoveTree_, this);
        connect(LocalMvPanel_->okBtn, &QPushButton::clicked, this, [this] { LocalMoveOkClick(); });
        connect(LocalMvPanel_->cancelBtn, &QPushButton::clicked, this, [this] { LocalMoveCancelClick(); });
    }
    // Refilled on every open so the drives shown are current.
    FillLocalMoveTree();
    LocalMvPanel_->open();
}

void FTPViewController::FillLocalMoveTree() {
    if (!ftpModel_) {
        noxa::log::error("Error, mode is null!!!!");
        return;
    }
    // The drives come with the desktop folder first.
    auto drives = FTPModel::GetLocalDrives();
    // One level of subfolders is read for each drive before the tree is shown.
    for (const auto& drive : drives) drive->setSubfolders(FTPModel::GetFoldersAtPath(drive->Path()));
    localMoveTree_->SetTreeType(FTPTreeView::kLocalMove);
    localMoveTree_->SetSource(std::move(drives));
    // The model is reloaded in full after the source has been replaced.
    LocalMvPanel_->model()->reloadAll();
    noxa::log::info("Local tree loaded...");
}

void FTPViewController::RefreshLocalMoveTreeItem(const std::shared_ptr<FTPElement>& item) {
    if (!LocalMvPanel_ || !item) return;
    LocalMvPanel_->model()->reloadItem(item);
    noxa::log::info("Refresh To Item: {}", item->Path());
}

void FTPViewController::ExpandLocalMoveTreeItem(const std::shared_ptr<FTPElement>& item) {
    if (!LocalMvPanel_) return;
    const QModelIndex at = LocalMvPanel_->model()->indexOf(item);
    // An invalid index means the item is not in the model, and nothing happens.
    if (!at.isValid()) return;
    // Expands only expandable, collapsed items, but scrolls to the item in either case.
    if (FTPTreeView::isItemExpandable(item.get()) && !LocalMvPanel_->ovMoveTree->isExpanded(at))
        LocalMvPanel_->ovMoveTree->expand(at);
    LocalMvPanel_->ovMoveTree->scrollTo(at);
}

void FTPViewController::LocalMoveOkClick() {
    // The panel closes before the checks, so every failure below is shown in a separate box.
    LocalMvPanel_->close();
    const auto target = localMoveTree_->GetLastSelectedLocalTreeElement();
    const auto source = GetSelectedElementFromLocalTableView();
    if (!target || !source || !ftpModel_) return;
    noxa::log::info("Target Move Path: {} Source Move Path: {}", target->Path(), source->Path());
    // Example: a target "/a/b" and a source named "c.txt" give "/a/b/c.txt".
    const std::string newPath = target->Path() + "/" + source->Name();
    // Refused when the target element is the source itself.
    if (target->Path() == source->Path()) {
        showError(text("move_same_destination_error"));
        return;
    }
    if (!FTPModel::MoveLocalFileTo(source->Path(), newPath)) {
        std::string message = text("move_file_error");
        noxa::replaceAll(message, "#filename#", source->Name());
        showError(message);
        return;
    }
    noxa::log::info("Move successfully");
    // After the move, the parent of the current local folder reads its subfolders again. The moved
    // folder, if found by newPath, is passed along to be selected. Without a parent the tree is
    // not refreshed.
    const auto selected = currentLocalFolder();
    const auto parent = selected ? GetParentLocalTreeItem(selected) : nullptr;
    if (!parent) return;
    const auto folders = GetFoldersAtPath(parent->Path());
    parent->setSubfolders(folders);
    std::shared_ptr<FTPElement> moved;
    for (const auto& folder : folders.value_or(FTPElementList{}))
        if (folder && folder->Path() == newPath) moved = folder;
    RefreshLocalTreeItem(parent, true, moved, false);
}

void FTPViewController::LocalMoveCancelClick() {
    if (LocalMvPanel_) LocalMvPanel_->close();
}

void FTPViewController::OpenRemoteMovePanel() {
    if (!remoteMoveTree_) {
        remoteMoveTree_ = std::make_unique<FTPTreeView>();
        remoteMoveTree_->SetTreeType(FTPTreeView::kRemoteMove);
    }
    remoteMoveTree_->setDelegate(this);
    if (!RemoteMvPanel_) {
        RemoteMvPanel_ = new FTPMovePanel(lookup_, *remoteMoveTree_, this);
        connect(RemoteMvPanel_->okBtn, &QPushButton::clicked, this, [this] { RemoteMoveOKClick(); });
        connect(RemoteMvPanel_->cancelBtn, &QPushButton::clicked, this, [this] { CloseRemoteMovePanel(); });
    }
    FillRemoteMoveTree();
    RemoteMvPanel_->open();
}

void FTPViewController::FillRemoteMoveTree() {
    if (!ftpModel_) {
        noxa::log::error("Error, mode is null!!!!");
        return;
    }
    // Only asks for the drives. The panel then opens without waiting for them.
    ftpModel_->GetRemoteDrives(true);
    noxa::log::info("Ask remote drives...");
}

void FTPViewController::RemoteMoveOKClick() {
    // The panel closes first. The target is read afterwards from the move tree.
    CloseRemoteMovePanel();
    if (!remoteMoveTree_ || !RemoteMvPanel_) return;
    const auto target = remoteMoveTree_->GetLastSelectedRemoteTreeElement();
    if (!target) return;
    for (const auto& source : GetSelectedElementsFromRemoteTableView()) {
        // The folder shown does not change inside the loop. Either every element is moved, or the
        // same error is posted once for each selected element.
        const auto shown = currentRemoteFolder();
        if (!shown) continue;
        if (shown->Path() == target->Path()) {
            onMain([](FTPViewController& tab) { tab.showError(tab.text("move_same_destination_error")); });
            continue;
        }
        if (ftpModel_) ftpModel_->RequestRemoteElementMove(source, target->Path());
    }
}

void FTPViewController::CloseRemoteMovePanel() {
    if (RemoteMvPanel_) RemoteMvPanel_->close();
}

void FTPViewController::updateRemoteMoveTree(const FTPElementList* drives, const std::shared_ptr<FTPElement>& folder,
                                             bool expand) {
    if (!remoteMoveTree_ || !RemoteMvPanel_) return;
    auto* model = RemoteMvPanel_->model();
    // For a drive list, the source is replaced and reloaded. Then the folders of each root drive
    // are requested, and the method returns without touching folder.
    if (drives) {
        remoteMoveTree_->SetTreeType(FTPTreeView::kRemoteMove);
        remoteMoveTree_->SetSource(*drives);
        model->reloadAll();
        if (ftpModel_)
            for (const auto& drive : *drives)
                if (drive && drive->isRoot()) ftpModel_->GetRemoteFolders(drive, false, false, false, -1, true, false);
        return;
    }
    if (!folder) return;
    // For a single folder, only that item is reloaded. It is expanded and scrolled to only when
    // expand is set, the index is valid and the item is expandable.
    model->reloadItem(folder);
    const QModelIndex at = model->indexOf(folder);
    if (expand && at.isValid() && FTPTreeView::isItemExpandable(folder.get())) {
        RemoteMvPanel_->ovMoveTree->expand(at);
        RemoteMvPanel_->ovMoveTree->scrollTo(at);
    }
}

// --- attributes panel --------------------------------------------------------------------------------------

void FTPViewController::SetAttributesLocalFile() {
    const auto elements = GetSelectedElementsFromLocalTableView();
    if (ftpModel_ && !elements.empty()) OpenAttributesPanel(0, elements);
}

void FTPViewController::SetAttributesRemoteFile() {
    const auto elements = GetSelectedElementsFromRemoteTableView();
    if (ftpModel_ && !elements.empty()) OpenAttributesPanel(1, elements);
}

void FTPViewController::OpenAttributesPanel(int32_t side, const FTPElementList& elements) {
    // Side 0 is local and side 1 is remote. Any other value, or an empty list, is ignored.
    if ((side != 0 && side != 1) || elements.empty()) return;
    if (!SetAttributesPanel_) {
        SetAttributesPanel_ = new FTPAttributesPanel(lookup_, this);
        connect(SetAttributesPanel_->setAttributesOkBtn, &QPushButton::clicked, this,
                [this] { SetAtributesOKClick(); });
        connect(SetAttributesPanel_->setAttributesCancelBtn, &QPushButton::clicked, this,
                [this] { SetAttributesCancelClick(); });
    }
    // Remembers the side so the OK click knows which table to apply the bits to.
    SettingAttributesTableType_ = side;
    // The boxes show every bit that any of the files has.
    const uint32_t bits = FTPTabRules::attributeUnion(elements);
    SetAttributesPanel_->ReadOnlyBtn->setChecked((bits & FTPTabRules::kReadOnly) != 0);
    SetAttributesPanel_->HiddenBtn->setChecked((bits & FTPTabRules::kHidden) != 0);
    SetAttributesPanel_->SystemBtn->setChecked((bits & FTPTabRules::kSystem) != 0);
    SetAttributesPanel_->open();
}

void FTPViewController::SetAtributesOKClick() {
    if (!SetAttributesPanel_) return;
    const int readOnly = SetAttributesPanel_->ReadOnlyBtn->isChecked() ? 1 : 0;
    const int hidden = SetAttributesPanel_->HiddenBtn->isChecked() ? 1 : 0;
    const int system = SetAttributesPanel_->SystemBtn->isChecked() ? 1 : 0;
    if (ftpModel_ && SettingAttributesTableType_ == 1) {
        // The selection is read again at OK time. Every successful remote change triggers its own
        // refresh, while the local side changes all files and then refreshes once.
        for (const auto& element : GetSelectedElementsFromRemoteTableView())
            if (ftpModel_->SetAttributesToRemoteFile(element, readOnly, hidden, system)) RefreshRemoteFolder();
    } else if (ftpModel_ && SettingAttributesTableType_ == 0) {
        const auto elements = GetSelectedElementsFromLocalTableView();
        for (const auto& element : elements) FTPModel::SetAttributesToLocalFile(element, readOnly, hidden, system);
        if (!elements.empty()) RefreshLocalFolderClick();
    }
    SetAttributesPanel_->close();
}

void FTPViewController::SetAttributesCancelClick() {
    if (SetAttributesPanel_) SetAttributesPanel_->close();
}

// --- overwrite panel ----------------------------------------------------------------------------------------

void FTPViewController::HandleFileConflict(const std::shared_ptr<FTPQueueElement>& element) {
    // Remembers the element for the panel's buttons. The policy decides whether to ask or to apply
    // the remembered action right away.
    overwriteQueueItem_ = element;
    if (overwritePolicy_.shouldAsk()) ShowOverwritePanel(element);
    else if (transfers_) HandleOverWriteAction(element);
}

std::string FTPViewController::fileDescription(const std::shared_ptr<FTPElement>& element) const {
    if (!element) return {};
    // A size that is not a number becomes 0. Example: "1024" gives "(1024 bytes)" followed by the
    // label and the date, and the date is empty when there is no modification time.
    const long long size = std::strtoll(element->Size().c_str(), nullptr, 10);
    QString date;
    if (const auto modified = element->Modified()) {
        // The time is truncated to whole seconds and written as a long date plus HH:mm:ss in the
        // default locale.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(modified->time_since_epoch()).count();
        const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
        const QLocale locale;
        date = locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ') +
               locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
    }
    return fmt::format("({} bytes) {} {}", size, text("last_modified_at"), date.toStdString());
}

void FTPViewController::ShowOverwritePanel(const std::shared_ptr<FTPQueueElement>& element) {
    if (!element) return;
    const auto entry = element->Element();
    // The existing file, looked up in the folder the tree shows.
    const auto findIn = [](const std::shared_ptr<FTPElement>& folder, const std::optional<FTPElementList>& files,
                           const std::string& path) -> std::shared_ptr<FTPElement> {
        // A linear search by path. A null folder or a missing file gives null, and fileDescription
        // turns that into an empty string.
        if (!folder) return nullptr;
        for (const auto& file : files.value_or(FTPElementList{}))
            if (file && file->Path() == path) return file;
        return nullptr;
    };
    std::string localDescription;
    std::string remoteDescription;
    // For a download, the existing file is looked up in the local folder's disk listing. For an
    // upload, it is looked up in the remote folder's cached file list. Other operation types leave
    // both descriptions empty.
    if (element->OperationType() == FTPQueueElement::kDownload) {
        const auto folder = currentLocalFolder();
        const auto files = folder ? GetFilesAtPath(folder->Path()) : std::nullopt;
        localDescription = fileDescription(findIn(folder, files, element->LocalPath()));
        remoteDescription = fileDescription(entry);
    } else if (element->OperationType() == FTPQueueElement::kUpload) {
        const auto folder = currentRemoteFolder();
        const auto files = folder ? folder->files() : std::nullopt;
        remoteDescription = fileDescription(findIn(folder, files, element->RemotePath()));
        localDescription = fileDescription(entry);
    }
    // Created once and connected once, then only refilled.
    if (!overwritePanel_) {
        overwritePanel_ = new FTPOverwritePanel(lookup_, this);
        connect(overwritePanel_->overwriteOkBtn, &QPushButton::clicked, this, [this] { OverwriteOKClick(); });
        connect(overwritePanel_->overwriteCancelBtn, &QPushButton::clicked, this, [this] { OverwriteCancel(); });
    }
    overwritePanel_->overwriteLocalFile->setText(toQString(text("local_file") + ": " + element->LocalPath()));
    overwritePanel_->overwriteRemoteFile->setText(toQString(text("remote_file") + ": " + element->RemotePath()));
    overwritePanel_->overwriteLocalFileDesc->setText(toQString(localDescription));
    overwritePanel_->overwriteRemoteFileDesc->setText(toQString(remoteDescription));
    // The new-name field is prefilled with the entry's name. A rename reads this field.
    overwritePanel_->overwriteNewName->setText(toQString(entry ? entry->Name() : std::string()));
    overwritePanel_->open();
}

void FTPViewController::HandleOverWriteAction(const std::shared_ptr<FTPQueueElement>& element) {
    if (!element || !transfers_) return;
    // Replace and resume act at once, and rename continues below. Any other action cancels the
    // element.
    switch (overwritePolicy_.fileOverwriteAction()) {
    case FTPOverwritePolicy::kReplace: transfers_->OverWriteElement(element); return;
    case FTPOverwritePolicy::kResume: transfers_->ResumeElement(element); return;
    case FTPOverwritePolicy::kRename: break;
    default: transfers_->CancelElementOnQueue(element); return;
    }
    // The name is empty when the panel was never created.
    const std::string name = overwritePanel_ ? overwritePanel_->overwriteNewName->text().toStdString() : std::string();
    const auto entry = element->Element();
    // Wait does nothing, and AskAgain reopens the panel on the main thread. Rename passes the name
    // to the queue.
    switch (FTPOverwritePolicy::renameStep(name, entry.get())) {
    case FTPOverwritePolicy::RenameStep::Wait: return;
    case FTPOverwritePolicy::RenameStep::AskAgain:
        // After the closing sheet is gone.
        onMain([element](FTPViewController& tab) { tab.ShowOverwritePanel(element); });
        return;
    case FTPOverwritePolicy::RenameStep::Rename: transfers_->RenameElement(element, name); return;
    }
}

void FTPViewController::OverwriteOKClick() {
    // The panel closes, the choice is stored in the policy, and then the remembered element is
    // handled with it.
    overwritePanel_->close();
    overwritePolicy_.choose(overwritePanel_->selectedActionCell(), overwritePanel_->selectedSettingRow());
    if (overwriteQueueItem_) HandleOverWriteAction(overwriteQueueItem_);
}

void FTPViewController::OverwriteCancel() {
    overwritePanel_->close();
    // After cancel(), HandleOverWriteAction still runs and follows whatever action the policy then
    // reports.
    overwritePolicy_.cancel();
    if (overwriteQueueItem_) HandleOverWriteAction(overwriteQueueItem_);
}

}  // namespace viewer
