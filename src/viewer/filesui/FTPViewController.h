#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/SerialQueue.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPScreen.h"
#include "viewer/files/FTPTableView.h"
#include "viewer/files/FTPTransferOperationInfo.h"
#include "viewer/files/FTPTransferQueue.h"
#include "viewer/files/FTPTreeView.h"
#include "viewer/filesui/FTPProgressTableViewController.h"
#include "viewer/filesui/VuTableView.h"

class QLabel;
class QPushButton;

namespace viewer {

class FTPFileTableModel;
class FTPFolderTreeModel;

// The session window's file-transfer tab: the local and remote folder trees
// with their file tables side by side and the transfer queue below. It
// owns the file-transfer model and the transfer queue, fills the views from
// the local disk and from the agent's listings, keeps trees and tables in
// step, and routes the technician's clicks.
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
    };

    explicit FTPViewController(TextLookup lookup, QWidget* parent = nullptr);
    ~FTPViewController() override;

    // Not owned; must outlive the tab.
    void setHost(Host* host) { host_ = host; }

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
    void FillLocalFolderTree();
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

    // Transfers the tab starts.
    void initiateUploadOperationWithInfo(const std::shared_ptr<FTPUploadOperationInfo>& info);
    void initiateDownloadOperationWithInfo(const std::shared_ptr<FTPDownloadOperationInfo>& info);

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
    void SetTranslations();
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
};

}  // namespace viewer
