#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "platform/SerialQueue.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPScreen.h"
#include "viewer/files/FTPTabRules.h"
#include "viewer/files/FTPTableView.h"
#include "viewer/files/FTPTransferOperationInfo.h"
#include "viewer/files/FTPTransferQueue.h"
#include "viewer/files/FTPTreeView.h"
#include "viewer/filesui/FTPProgressTableViewController.h"
#include "viewer/filesui/VuTableView.h"

class QLabel;
class QPushButton;

namespace viewer {

class FTPAttributesPanel;
class FTPFileTableModel;
class FTPFolderTreeModel;
class FTPMovePanel;
class FTPOverwritePanel;

// The session window's file-transfer tab: the local and remote folder trees
// with their file tables side by side and the transfer queue below. It
// owns the file-transfer model and the transfer queue, fills the views from
// the local disk and from the agent's listings, keeps trees and tables in
// step, and routes the technician's clicks, menu entries, shortcuts and
// drops. Every transfer is confirmed first, one confirmation at a time; an
// existing target file is settled in the overwrite panel; the remote
// computer's requests for its files are checked before anything is asked.
//
// Threads: created, driven and destroyed on the main thread. The model and
// the transfer queue report on their own threads; those reports reach the
// tab through a go-between that moves them to the main queue and drops
// them once the tab is gone. Local listings for the first fill are read on
// the tab's "ftpViewQueue".
class FTPViewController : public QWidget,
                          public FTPScreen,
                          public VuTableView::Delegate,
                          public VuOutlineView::Delegate,
                          public FTPProgressTableDelegate {
public:
    using TextLookup = std::function<std::string(const std::string& key)>;

    // What the tab asks of the session window around it. Every operation
    // has an empty default.
    class Host {
    public:
        virtual ~Host() = default;
        // The context menus, anchored at a rectangle in global coordinates:
        // the folder menu (1 local tree, 0 remote tree), the remote table's,
        // the local table's and the transfer queue's (the `empty` variant
        // when no row applies).
        virtual void OpenFolderMenuPopover(int32_t /*type*/, const QRect& /*anchor*/) {}
        virtual void OpenDownloadMenuPopover(bool /*empty*/, const QRect& /*anchor*/) {}
        virtual void OpenUploadMenuPopover(bool /*empty*/, const QRect& /*anchor*/) {}
        virtual void OpenProgressQueueMenu(bool /*empty*/, const QRect& /*anchor*/) {}
        // The top bar's transfer bar: shown while the queue has elements.
        virtual void UpdateProgressTabBarStatus(int /*count*/) {}
        virtual void UpdateProgressTabBar(double /*progress*/) {}
        // A file of the remote computer arrived for printing: the remote
        // printing window takes it from here, and asks the tab to delete
        // the print job on the remote computer when it is done.
        virtual void ShowRemotePrinting(const std::string& /*localPath*/, const std::string& /*remotePath*/) {}
        // A session event of the file transfer.
        virtual void AddEvent(uint32_t /*type*/, const std::string& /*text*/, int64_t /*value*/, double /*real*/) {}
        // The local table now shows this folder.
        virtual void LocalFolderShown(const std::string& /*path*/) {}
    };

    // How local files are handed to the desktop: opened with their
    // application, printed, shown in the file manager. Tests replace them.
    struct Desktop {
        std::function<bool(const std::string& path)> open;
        std::function<bool(const std::string& path)> print;
        std::function<void(const std::string& path)> reveal;
    };

    explicit FTPViewController(TextLookup lookup, QWidget* parent = nullptr);
    ~FTPViewController() override;

    // Not owned; must outlive the tab.
    void setHost(Host* host) { host_ = host; }
    void setDesktop(Desktop desktop) { desktop_ = std::move(desktop); }
    // The folder of files that the remote computer hands over ("Farlink
    // Files" in the user's documents); print jobs go to its "TmpFiles".
    void setReceivedFilesFolder(std::string folder) { receivedFilesFolder_ = std::move(folder); }
    const std::string& receivedFilesFolder() const { return receivedFilesFolder_; }

    // The session connection: the first call builds the model and the
    // transfer queue, fills the local tree and asks for the remote drives;
    // later calls only bind a new connection (a reconnection) and make sure
    // the transfer worker runs. `sessionType` is the agent's platform.
    void InitializeDataSource(const std::shared_ptr<PacketSender>& connection, PacketRegistry& registry,
                              int32_t sessionType, bool enhancedFileLists);
    bool initialized() const { return initialized_; }
    // A file-transfer packet, for a caller that routes packets itself.
    void ProcessPacket(uint32_t type, noxa::ByteView data);
    // Stops the transfer worker (the session window closes).
    void StopFTPThread();
    const std::shared_ptr<FTPModel>& ftpModel() const { return ftpModel_; }
    const std::shared_ptr<FTPTransferQueue>& transferQueue() const { return transfers_; }

    // --- browsing -----------------------------------------------------------------
    // The tab's texts in the current language.
    void SetTranslations();
    void FillLocalFolderTree();
    // The folders from a root of the local tree down to the home folder,
    // each read on the way; empty when the home folder is not reachable.
    static FTPElementList LocalStartPath(const FTPElementList& roots, const std::string& home);
    // Opens the local tree along `path` and selects its last folder, so
    // the local side starts there; not when a local folder is already
    // selected.
    void OpenLocalStartFolder(const FTPElementList& path);
    void FillRemoteFolderTree();
    void RefreshLocalTree();
    void HighlighItemOnTree(const std::shared_ptr<FTPElement>& element, VuOutlineView* view, FTPTreeView* tree);
    void ReSelectItemOnTreeToRefresh();
    void UpdateLocalTableWithContent(FTPElementList content);
    void UpdateRemoteTableWithContent(FTPElementList content);
    void ReloadLocalFolderSync();
    std::shared_ptr<FTPElement> GetSelectedElementFromLocalTableView() override;
    std::shared_ptr<FTPElement> GetSelectedElementFromRemoteTableView() override;
    FTPElementList GetSelectedElementsFromLocalTableView() const;
    FTPElementList GetSelectedElementsFromRemoteTableView() const;

    // Listing replies and requests of the remote side.
    void UpdateRemoteDrivers(const FTPElementList& drives, bool isMove);
    void UpdateRemoteFolder(const std::shared_ptr<FTPElement>& element, bool isMove);
    void UpdateRemoteFolderAndFiles(const std::shared_ptr<FTPElement>& folder);
    void ExpandRemoteFolderItem(const std::shared_ptr<FTPElement>& element, bool isMove);
    void SelectElementOnRemoteTree(const std::shared_ptr<FTPElement>& element);
    void StartRenameOnRemoteTree();
    void ReloadParentAndRenameItem(const std::shared_ptr<FTPElement>& element);
    void RequestRemoteFolderAndUpdateChild(const std::shared_ptr<FTPElement>& element,
                                           const std::shared_ptr<FTPElement>& child);
    void RequestRemoteFiles(const std::shared_ptr<FTPElement>& element);
    void RequestSelectedRemoteFolder();

    // The transfer queue's table.
    void UpdateProgressView();
    void UpdateProgressViewStateColumn(const std::shared_ptr<FTPQueueElement>& element);
    void UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>& element) override;

    // Clicks.
    void TreeViewRightClick(VuOutlineView* tree) override;
    void MouseClick(VuOutlineView* tree) override;
    void TableViewRightClick(VuTableView* table, const QPoint& at) override;
    void HandleDoubleCLick(VuTableView* table, const QPoint& at) override;
    void HandleLocalTableViewDoubleClick(int64_t row);
    void HandleRemoteTableViewDoubleClick(int64_t row);

    // --- folder and file commands ---------------------------------------------------
    void CreateLocalFolderClick();
    void DeleteLocalFolderClick();
    void RefreshLocalFolderClick();
    void CreateNewRemoteFolder();
    void RenameRemoteFolder();
    void DeleteRemoteFolder();
    void RefreshRemoteFolder();
    void CreateNewRemoteFolderTableView();
    void UploadSelectedFiles();
    void SelectAllLocalFiles();
    void OpenLocalFile();
    void PrintLocalFile();
    void PrintFile(const std::string& path);
    void RefreshLocalFiles() { RefreshLocalFolderClick(); }
    void LevelUpLocal();
    void NewLocalFolder();
    void DeleteLocalSelectedFiles();
    void DeleteLocalFilesOnIndexSet(std::vector<int64_t> rows);
    void RenameLocalFolderOnTableView();
    void DownloadSelectedFiles(bool open, std::function<void(const std::string&)> onFinish);
    void OpenRemoteSelectedFiles() { DownloadSelectedFiles(true, nullptr); }
    void SelectAllRemotelFiles();
    void RemoveRemoteSelectedTableViewItem();
    void RenameRemoteSelectedTableViewItem();
    void RemoteUpOneLevel();
    void PauseItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& element) override;
    void CancelItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& element) override;

    // An entry of the session window's file-transfer menus, by the
    // operation it names; false for one that is not the tab's.
    bool popoverOperation(std::string_view operation);

    // --- drag and drop ---------------------------------------------------------------
    void ValidateOutlineStartDrag(int32_t treeView) override;
    void ValidateFinishDrag() override;
    int32_t validateDragAndDropOperation() override;
    // A drag from a file table ended at a global point with a drop that
    // some view took: a point in the other side's files box (or just above
    // it) but on none of its rows transfers the whole selection.
    void HandleEndDragAtPoint(int32_t x, int32_t y, int32_t tableType) override;
    // Whether the point (global) lies on a row of the table.
    bool DroppedOnRow(VuTableView* table, const QPoint& globalPoint) const;
    void handleDragDropValidationError(uint64_t code, bool upload = true);
    bool transferConfirmationInProgress() const { return transferConfirmationInProgress_; }

    // --- move, attributes and overwrite panels ------------------------------------------
    void OpenLocalMovePanel();
    void FillLocalMoveTree();
    void LocalMoveOkClick();
    void LocalMoveCancelClick();
    void RefreshLocalMoveTreeItem(const std::shared_ptr<FTPElement>& item) override;
    void ExpandLocalMoveTreeItem(const std::shared_ptr<FTPElement>& item) override;
    void OpenRemoteMovePanel();
    void FillRemoteMoveTree();
    void RemoteMoveOKClick();
    void CloseRemoteMovePanel();
    void SetAttributesLocalFile();
    void SetAttributesRemoteFile();
    void OpenAttributesPanel(int32_t side, const FTPElementList& elements);
    void SetAtributesOKClick();
    void SetAttributesCancelClick();
    void HandleFileConflict(const std::shared_ptr<FTPQueueElement>& element);
    void ShowOverwritePanel(const std::shared_ptr<FTPQueueElement>& element);
    void HandleOverWriteAction(const std::shared_ptr<FTPQueueElement>& element);
    void OverwriteOKClick();
    void OverwriteCancel();
    void RestoreRenameSettingsToDefault() { overwritePolicy_.RestoreRenameSettingsToDefault(); }
    const FTPOverwritePolicy& overwritePolicy() const { return overwritePolicy_; }
    // "(<size> bytes) <last_modified_at> <date>" of an element; empty for none.
    std::string fileDescription(const std::shared_ptr<FTPElement>& element) const;
    FTPMovePanel* localMovePanel() const { return LocalMvPanel_; }
    FTPMovePanel* remoteMovePanel() const { return RemoteMvPanel_; }
    FTPAttributesPanel* attributesPanel() const { return SetAttributesPanel_; }
    FTPOverwritePanel* overwritePanel() const { return overwritePanel_; }

    // --- transfers, queue control, shortcuts, remote requests ---------------------------------
    uint64_t initiateUploadOperationWithInfo(const std::shared_ptr<FTPUploadOperationInfo>& info);
    uint64_t initiateDownloadOperationWithInfo(const std::shared_ptr<FTPDownloadOperationInfo>& info);
    bool CheckIfHasPendingDownloadsOrUploads() const;
    void StopFTPQueue();
    void CancelSelectedElementsOnProgressQueue();
    void CancelAllElementsOnProgressQueue();
    void AddFTPEvent(uint32_t type, const std::string& text, int64_t value, double real);
    void hideTipsClick();
    void HandleDownloadUploadShortcut();
    void HandleSelectAllShortcut();
    void HandleOpenShortcut();
    void HandleRefreshShortcut();
    void HandleUpOneLevelShortcut();
    void HandleNewFolderShortcut();
    void HandleDeleteShortcut();
    void HandleRenameShortcut();
    void HandleMoveToShortcut();
    void HandleSeeAttributesShortcut();
    void HandleDraggedFilesToUpload(const std::vector<std::string>& paths, const std::string& remotePath);
    void HandleRemoteDownloadFileRequest(const std::string& text);
    void HandlePrintRemoteFileRequest(const std::string& text);
    static std::shared_ptr<FTPElement> processDownloadFileRequest(const std::string& text);
    void RemoveTemporaryFiles();
    void DeleteFileOnPath(const std::string& remotePath);
    // The folder print jobs are downloaded into.
    std::string printJobsFolder() const { return requestsFolder(true); }
    // The default printer handed to every print job from now on; the
    // empty text when none is chosen.
    void setDefaultPrinterName(std::string name) { defaultPrinterName_ = std::move(name); }
    const std::string& defaultPrinterName() const { return defaultPrinterName_; }
    // Local path of a file received for printing -> its remote path.
    std::map<std::string, std::string> remotePrintQueue() const;
    // The confirmation or transfer error showing, if any.
    QMessageBox* openConfirmation() const { return confirmation_; }

    // --- FTPScreen ------------------------------------------------------------------
    void setLastSelectedTree(uint32_t tree) override { LastSelectedTree_ = tree; }
    void setLastSelectedTable(uint32_t table) override { LastSelectedTable_ = table; }
    uint32_t LastSelectedTree() const { return LastSelectedTree_; }
    uint32_t LastSelectedTable() const { return LastSelectedTable_; }
    std::shared_ptr<FTPElement> GetParentLocalTreeItem(const std::shared_ptr<FTPElement>& element) override;
    std::shared_ptr<FTPElement> GetSelectedFolderFromLocalTree() override;
    std::optional<FTPElementList> GetFoldersAtPath(const std::string& path) override;
    std::optional<FTPElementList> GetFilesAtPath(const std::string& path) override;
    void RefreshLocalTreeItem(const std::shared_ptr<FTPElement>& item, bool reloadChildren,
                              const std::shared_ptr<FTPElement>& childToSelect, bool expand) override;
    void ExpandLocalTreeItem(const std::shared_ptr<FTPElement>& item) override;
    void EditElementAtLocalTableView(const std::string& path) override;
    void ReloadAndRefreshParentAndSelectedLocalTreeElement() override;
    void RenameLocalFolderClick() override;
    bool CheckIfHasPendingListRequest() override;
    void RequestRemoteFolder(const std::shared_ptr<FTPElement>& element, bool select, bool move,
                             bool fromSelection) override;
    void RequestRemoteRename(const std::shared_ptr<FTPElement>& element, const std::string& newPath) override;
    void RequestRemoteRenameTableView(const std::shared_ptr<FTPElement>& element,
                                      const std::string& newPath) override;
    void UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& element) override;
    bool GetWindow() override { return window() != nullptr; }
    void ShowAlert(const FTPAlert& alert) override;
    void setDragSourceElement(const std::shared_ptr<FTPElement>& element) override { dragSourceElement_ = element; }
    void setDragTargetElement(const std::shared_ptr<FTPElement>& element) override { dragTargetElement_ = element; }
    void setSourceDragView(int32_t view) override { sourceDragView_ = view; }
    void setTargetDragView(int32_t view) override { targetDragView_ = view; }
    bool canDragFromSource(int32_t sourceView, int32_t destinationView) override;

    // FTPProgressTableDelegate
    void UpdateProgressTabBarStatus(int count) override;
    void UpdateProgressTabBar(double progress) override;

    // The views and their content, for the session window and for tests.
    VuOutlineView* localTreeView() const { return ovLocalTree_; }
    VuOutlineView* remoteTreeView() const { return ovRemoteTree_; }
    VuTableView* localTableView() const { return tvLocalFiles_; }
    VuTableView* remoteTableView() const { return tvRemoteFiles_; }
    QTableView* progressTableView() const { return progressTableViewController_->view(); }
    FTPTreeView& localFolderTree() const { return *localFolderTree_; }
    FTPTreeView& remoteFolderTree() const { return *remoteFolderTree_; }
    FTPTableView& localTable() const { return *localTableView_; }
    FTPTableView& remoteTable() const { return *remoteTableView_; }
    FTPFolderTreeModel* localTreeModel() const { return localTreeModel_; }
    FTPFolderTreeModel* remoteTreeModel() const { return remoteTreeModel_; }
    FTPFileTableModel* localTableModel() const { return localTableModel_; }
    FTPFileTableModel* remoteTableModel() const { return remoteTableModel_; }
    QLabel* localFilesTitle() const { return localFilesTitle_; }
    QLabel* transferQueuePriorityTitle() const { return transferQueuePriorityTitle_; }
    QPushButton* folderButton(int index) const { return folderButtons_[static_cast<size_t>(index)]; }
    // The one-button dialog showing, if any.
    QMessageBox* openDialog() const { return dialog_; }

private:
    class Reports;
    friend class Reports;

    void SetDataSource();
    void configureButtons();
    QWidget* buildSide(bool local);
    FTPTableView* tableOf(const VuTableView* view) const;
    std::shared_ptr<FTPElement> firstSelected(const VuTableView* view) const;
    FTPElementList allSelected(const VuTableView* view) const;
    void HandleTreeViewRightClick(VuOutlineView* tree);
    void HandleTableViewClick(QTableView* table, const QPoint& at);
    // Opens the name of the row (table) or element (tree) for editing.
    void startEditing(VuTableView* view, int row, bool selectText);
    void startEditing(VuOutlineView* view, const std::shared_ptr<FTPElement>& element);
    void finishEditing();
    std::string text(const std::string& key) const { return lookup_ ? lookup_(key) : key; }
    // A yes/no sheet; `onYes` runs only for the first button.
    QMessageBox* confirm(const std::string& message, std::function<void()> onYes);
    // The current folders and the selected rows.
    std::shared_ptr<FTPElement> currentLocalFolder() const;
    std::shared_ptr<FTPElement> currentRemoteFolder() const;
    std::vector<int64_t> selectedRows(const QAbstractItemView* view) const;
    void selectAllRows(VuTableView* view);
    uint64_t startTransfer(const std::shared_ptr<FTPTransferOperationInfo>& info, bool upload,
                           std::function<void()> transfer);
    void openDownloadedFile(const std::string& path);
    std::string requestsFolder(bool print) const;
    void requestDownload(const std::string& text, bool print);
    void connectButtons();
    static void acceptDrops(QAbstractItemView* view, bool accept);
    // Runs `work` on the main queue while the tab lives; `onMainOf` does
    // the same for a tab known only weakly (from other threads).
    void onMain(std::function<void(FTPViewController&)> work);
    static void onMainOf(const std::weak_ptr<Reports>& reports, std::function<void(FTPViewController&)> work);
    static Desktop defaultDesktop();
    // A one-button "event_error" sheet with the message.
    void showError(const std::string& message);
    // A listing for the remote move panel's tree: its drives, or a folder
    // read again (and expanded).
    void updateRemoteMoveTree(const FTPElementList* drives, const std::shared_ptr<FTPElement>& folder, bool expand);

    TextLookup lookup_;
    Host* host_ = nullptr;
    const std::shared_ptr<Reports> reports_;
    std::shared_ptr<FTPModel> ftpModel_;
    std::shared_ptr<FTPTransferQueue> transfers_;
    std::weak_ptr<PacketSender> connection_;
    bool initialized_ = false;

    std::unique_ptr<FTPTreeView> localFolderTree_;
    std::unique_ptr<FTPTreeView> remoteFolderTree_;
    std::unique_ptr<FTPTableView> localTableView_;
    std::unique_ptr<FTPTableView> remoteTableView_;
    std::unique_ptr<FTPProgressTableViewController> progressTableViewController_;

    std::unique_ptr<platform::SerialQueue> ftpQueue_;
    std::unique_ptr<platform::SerialQueue> downloadProcessQueue_;
    std::unique_ptr<platform::SerialQueue> uploadProcessQueue_;

    uint32_t LastSelectedTree_ = 0;
    uint32_t LastSelectedTable_ = 0;
    int32_t sourceDragView_ = 0;
    int32_t targetDragView_ = 0;
    std::shared_ptr<FTPElement> dragSourceElement_;
    std::shared_ptr<FTPElement> dragTargetElement_;

    VuOutlineView* ovLocalTree_ = nullptr;
    VuOutlineView* ovRemoteTree_ = nullptr;
    VuTableView* tvLocalFiles_ = nullptr;
    VuTableView* tvRemoteFiles_ = nullptr;
    FTPFolderTreeModel* localTreeModel_ = nullptr;
    FTPFolderTreeModel* remoteTreeModel_ = nullptr;
    FTPFileTableModel* localTableModel_ = nullptr;
    FTPFileTableModel* remoteTableModel_ = nullptr;
    FTPSelectionModel* localTreeSelection_ = nullptr;
    FTPSelectionModel* remoteTreeSelection_ = nullptr;
    FTPSelectionModel* localTableSelection_ = nullptr;
    FTPSelectionModel* remoteTableSelection_ = nullptr;
    QLabel* localFilesTitle_ = nullptr;
    QLabel* remoteFilesTitle_ = nullptr;
    QLabel* transferQueueTitle_ = nullptr;
    QLabel* transferQueuePriorityTitle_ = nullptr;
    QLabel* transferInfo1_ = nullptr;
    QLabel* transferInfo2_ = nullptr;
    QPushButton* hideTipsLabel_ = nullptr;
    // Local refresh, create, delete, rename; then the remote four.
    std::array<QPushButton*, 8> folderButtons_{};
    QPointer<QMessageBox> dialog_;
    QPointer<QMessageBox> confirmation_;

    Desktop desktop_;
    std::string receivedFilesFolder_;
    bool transferConfirmationInProgress_ = false;
    bool tipsShown_ = true;
    FTPOverwritePolicy overwritePolicy_;
    std::shared_ptr<FTPQueueElement> overwriteQueueItem_;
    int32_t SettingAttributesTableType_ = -1;
    std::unique_ptr<FTPTreeView> localMoveTree_;
    std::unique_ptr<FTPTreeView> remoteMoveTree_;
    FTPMovePanel* LocalMvPanel_ = nullptr;
    FTPMovePanel* RemoteMvPanel_ = nullptr;
    FTPAttributesPanel* SetAttributesPanel_ = nullptr;
    FTPOverwritePanel* overwritePanel_ = nullptr;
    // Print jobs: local file -> remote file. Main thread.
    std::map<std::string, std::string> remotePrintQueue_;
    std::string defaultPrinterName_;
};

}  // namespace viewer
