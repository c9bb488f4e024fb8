/*
 * Drives the file-transfer tab: a local side and a remote side, each with a folder tree and a file
 * table, plus the transfer queue table and two tip lines. Each view reads a content controller
 * (FTPTreeView or FTPTableView) through a Qt model that the tab owns. The local disk is read on a
 * serial background queue, remote listings come from FTPModel, and queue progress comes from
 * FTPTransferQueue. The model and the queue report through the Reports object, which reposts every
 * call onto the main queue and drops it once the tab has detached. InitializeDataSource creates
 * the model and queue; many methods check for the model and do nothing without it.
 */
#include "viewer/filesui/FTPViewController.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "noxautils/uiqt/QtText.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "viewer/files/FTPClickRules.h"
#include "viewer/files/FTPTabRules.h"
#include "viewer/filesui/FTPFileTableModel.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "viewer/filesui/FTPTransferPanels.h"

namespace viewer {

namespace {

using noxa::ui::toQString;

// The file tables' name column at its start, in pixels.
constexpr int kNameColumnWidth = 200;

// The tab's titles: bold, two points above the tab font of 13 points.
void titleFont(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(15);
    label->setFont(font);
}

// Replaces every occurrence of the placeholder, resuming the search after the inserted value. For
// example, "a #f# b #f#" with "x" finds the first at 2, becomes "a x b #f#", finds the next at 6
// and gives "a x b x".
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

// The model's and the transfer queue's reports, from their threads to the
// tab on the main queue. The tab clears `screen` as it goes, so reports
// still queued then are dropped.
class FTPViewController::Reports final : public FTPModelDelegate,
                                         public FTPTransferQueueDelegate,
                                         public std::enable_shared_from_this<FTPViewController::Reports> {
public:
    explicit Reports(FTPViewController* screen) : screen_(screen) {}

    // Called from the tab's destructor; work still waiting on the main queue then finds a null
    // screen and is skipped.
    void detach() { screen_ = nullptr; }
    // Kept under a lock because AddElementsToDownload reads it on the reporting thread instead of
    // on the main queue.
    void setTransfers(std::weak_ptr<FTPTransferQueue> transfers) { transfers_.set(std::move(transfers)); }

    // Runs `work` on the main queue while the tab lives.
    void onMain(std::function<void(FTPViewController&)> work) {
        // The closure holds only a weak reference, so a queued job neither keeps the Reports
        // object alive nor runs after it is gone.
        platform::MainQueue::shared().async([weak = weak_from_this(), work = std::move(work)] {
            const auto self = weak.lock();
            // Both checks happen on the main thread when the job runs: the Reports must still
            // exist and the tab must not have detached it.
            if (self && self->screen_) work(*self->screen_);
        });
    }

    // FTPModelDelegate
    void UpdateRemoteDrivers(const FTPElementList& drives, bool isMove) override {
        // Each override copies its arguments into the closure, because the caller's references may
        // no longer be valid when the main queue runs it.
        onMain([drives, isMove](FTPViewController& tab) { tab.UpdateRemoteDrivers(drives, isMove); });
    }
    // The middle flag is not passed on to the tab.
    void UpdateRemoteFolder(const std::shared_ptr<FTPElement>& folder, bool, bool isMove) override {
        onMain([folder, isMove](FTPViewController& tab) { tab.UpdateRemoteFolder(folder, isMove); });
    }
    void ExpandRemoteFolderItem(const std::shared_ptr<FTPElement>& folder, bool isMove) override {
        onMain([folder, isMove](FTPViewController& tab) { tab.ExpandRemoteFolderItem(folder, isMove); });
    }
    void UpdateRemoteFolderAndFiles(const std::shared_ptr<FTPElement>& folder) override {
        onMain([folder](FTPViewController& tab) { tab.UpdateRemoteFolderAndFiles(folder); });
    }
    void SelectElementOnRemoteTree(const std::shared_ptr<FTPElement>& folder) override {
        onMain([folder](FTPViewController& tab) { tab.SelectElementOnRemoteTree(folder); });
    }
    void StartRenameOnRemoteTree() override {
        onMain([](FTPViewController& tab) { tab.StartRenameOnRemoteTree(); });
    }
    void ReloadParentAndRenameItem(const std::shared_ptr<FTPElement>& element) override {
        onMain([element](FTPViewController& tab) { tab.ReloadParentAndRenameItem(element); });
    }
    void AddElementsToDownload(const FTPElementList& elements, const std::string& localPath) override {
        // The queue is safe to fill from any thread.
        if (const auto transfers = transfers_.get().lock())
            transfers->AddElementsToDownload(elements, localPath, false, false);
    }
    void UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& element) override {
        onMain([element](FTPViewController& tab) { tab.UpdateParentOnRemoteTree(element); });
    }
    void RequestSelectedRemoteFolder() override {
        onMain([](FTPViewController& tab) { tab.RequestSelectedRemoteFolder(); });
    }
    // Answered the same way as RequestSelectedRemoteFolder: the selected remote folder is asked
    // for again.
    void RefreshRemoteFolder() override {
        onMain([](FTPViewController& tab) { tab.RequestSelectedRemoteFolder(); });
    }
    void ShowAlert(const FTPAlert& alert) override {
        onMain([alert](FTPViewController& tab) { tab.ShowAlert(alert); });
    }

    // FTPTransferQueueDelegate
    void UpdateProgressViewStateColumn(const std::shared_ptr<FTPQueueElement>& element) override {
        onMain([element](FTPViewController& tab) { tab.UpdateProgressViewStateColumn(element); });
    }
    void UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>& element) override {
        onMain([element](FTPViewController& tab) { tab.UpdateProgressViewProgressColumn(element); });
    }
    void UpdateProgressView() override {
        onMain([](FTPViewController& tab) { tab.UpdateProgressView(); });
    }
    void ReSelectItemOnTreeToRefresh() override {
        onMain([](FTPViewController& tab) { tab.ReSelectItemOnTreeToRefresh(); });
    }
    void HandleFileConflict(const std::shared_ptr<FTPQueueElement>& element) override {
        // The transfer waits for the technician's answer (or the
        // remembered one), given on the main thread.
        onMain([element](FTPViewController& tab) { tab.HandleFileConflict(element); });
    }
    void RestoreRenameSettingsToDefault() override {
        onMain([](FTPViewController& tab) { tab.RestoreRenameSettingsToDefault(); });
    }
    void AddFTPEvent(uint32_t type, const std::string& text, int64_t value, double real) override {
        onMain([type, text, value, real](FTPViewController& tab) { tab.AddFTPEvent(type, text, value, real); });
    }
    // Finishing actions of downloads the technician asked to open or show.
    void OpenLocalFile(const std::string& path) override {
        // Goes through the tab's openDownloadedFile, not through the desktop hook directly.
        onMain([path](FTPViewController& tab) { tab.openDownloadedFile(path); });
    }
    void RevealInFileViewer(const std::string& path) override {
        onMain([path](FTPViewController& tab) {
            // The reveal hook may be unset, in which case the report does nothing.
            if (tab.desktop_.reveal) tab.desktop_.reveal(path);
        });
    }
    // Shown through the same one-at-a-time alert box as ShowAlert.
    void ShowErrorMsg(const FTPAlert& alert) override {
        onMain([alert](FTPViewController& tab) { tab.ShowAlert(alert); });
    }

private:
    FTPViewController* screen_;  // main thread only
    platform::Locked<std::weak_ptr<FTPTransferQueue>> transfers_;
};

// Posts through the shared Reports, so work queued here is also dropped once the tab has detached
// it.
void FTPViewController::onMain(std::function<void(FTPViewController&)> work) { reports_->onMain(std::move(work)); }

// For background jobs that must not hold the tab: if the Reports has already expired, the work is
// dropped before it is posted.
void FTPViewController::onMainOf(const std::weak_ptr<Reports>& reports,
                                 std::function<void(FTPViewController&)> work) {
    if (const auto self = reports.lock()) self->onMain(std::move(work));
}

// --- set-up ---------------------------------------------------------------------------

FTPViewController::FTPViewController(TextLookup lookup, QWidget* parent)
    : QWidget(parent),
      lookup_(std::move(lookup)),
      reports_(std::make_shared<Reports>(this)),
      localFolderTree_(std::make_unique<FTPTreeView>()),
      remoteFolderTree_(std::make_unique<FTPTreeView>()),
      localTableView_(std::make_unique<FTPTableView>()),
      remoteTableView_(std::make_unique<FTPTableView>()) {
    // Both content controllers get their side before any view or model is built over them.
    localFolderTree_->SetTreeType(FTPTreeView::kLocal);
    remoteFolderTree_->SetTreeType(FTPTreeView::kRemote);

    auto* layout = new QVBoxLayout(this);
    auto* sides = new QSplitter(Qt::Horizontal, this);
    // The local side is built first, so folderButtons_ slots 0–3 belong to the local side and 4–7
    // to the remote side.
    sides->addWidget(buildSide(true));
    sides->addWidget(buildSide(false));
    // Stretch 3 against the queue table's 1 gives the two sides three quarters of the spare
    // height.
    layout->addWidget(sides, 3);

    auto* queueTitles = new QHBoxLayout;
    transferQueueTitle_ = new QLabel(this);
    transferQueuePriorityTitle_ = new QLabel(this);
    queueTitles->addWidget(transferQueueTitle_);
    queueTitles->addWidget(transferQueuePriorityTitle_);
    queueTitles->addStretch();
    layout->addLayout(queueTitles);
    // Created before SetDataSource, which makes the tab its delegate.
    progressTableViewController_ = std::make_unique<FTPProgressTableViewController>(lookup_, this);
    layout->addWidget(progressTableViewController_->view(), 1);

    auto* tips = new QHBoxLayout;
    transferInfo1_ = new QLabel(this);
    transferInfo2_ = new QLabel(this);
    hideTipsLabel_ = new QPushButton(this);
    hideTipsLabel_->setFlat(true);
    auto* tipLines = new QVBoxLayout;
    tipLines->addWidget(transferInfo1_);
    tipLines->addWidget(transferInfo2_);
    tips->addLayout(tipLines, 1);
    tips->addWidget(hideTipsLabel_);
    layout->addLayout(tips);

    // SetDataSource needs the trees and tables that buildSide stored, so it runs after the layout
    // is built.
    SetDataSource();
    desktop_ = defaultDesktop();
    connectButtons();
}

QWidget* FTPViewController::buildSide(bool local) {
    auto* side = new QWidget(this);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(side);
    (local ? localFilesTitle_ : remoteFilesTitle_) = title;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(title);
    buttons->addStretch();
    const QStyle::StandardPixmap icons[] = {QStyle::SP_BrowserReload, QStyle::SP_FileDialogNewFolder,
                                            QStyle::SP_TrashIcon, QStyle::SP_FileDialogDetailedView};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(side);
        button->setIcon(style()->standardIcon(icons[i]));
        button->setFlat(true);
        // Slot order within a side is refresh, new folder, delete and the detailed-view icon; the
        // hint list in SetTranslations follows the same order, with the fourth slot being rename.
        folderButtons_[static_cast<size_t>((local ? 0 : 4) + i)] = button;
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    auto* split = new QSplitter(Qt::Horizontal, side);
    auto* tree = new VuOutlineView(split);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragEnabled(true);
    // A drop on the remote tree is refused: uploads go onto the remote
    // table's folders.
    acceptDrops(tree, local);
    tree->setDropIndicatorShown(true);
    auto* table = new VuTableView(split);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSortingEnabled(true);
    // Sorting stays enabled while the sort arrow is hidden.
    table->horizontalHeader()->setSortIndicatorShown(false);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    // One line per item, and every column reachable: a pane narrower than
    // its columns scrolls rather than cutting the date and attributes off.
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setDragEnabled(true);
    acceptDrops(table, true);
    table->setDropIndicatorShown(true);
    split->addWidget(tree);
    split->addWidget(table);
    // Spare width goes to the table rather than the tree.
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    if (local) {
        ovLocalTree_ = tree;
        tvLocalFiles_ = table;
    } else {
        ovRemoteTree_ = tree;
        tvRemoteFiles_ = table;
    }
    return side;
}

// Connects each view to a model over its content controller and to a selection model that consults
// the controller, then hooks up the queue table and the end of editing. The models are parented to
// the tab, but the destructor deletes them explicitly.
void FTPViewController::SetDataSource() {
    localTreeModel_ = new FTPFolderTreeModel(*localFolderTree_, this);
    remoteTreeModel_ = new FTPFolderTreeModel(*remoteFolderTree_, this);
    localTableModel_ = new FTPFileTableModel(*localTableView_, this);
    remoteTableModel_ = new FTPFileTableModel(*remoteTableView_, this);
    localFolderTree_->setDelegate(this);
    remoteFolderTree_->setDelegate(this);
    localTableView_->SetTableType(FTPTableView::kLocal);
    localTableView_->SetDelegate(this);
    remoteTableView_->SetTableType(FTPTableView::kRemote);
    remoteTableView_->SetDelegate(this);

    // treeVeto binds a model and a tree so an index can be turned into an element for the tree to
    // check; tableVeto passes only the row number to the table.
    const auto treeVeto = [](FTPFolderTreeModel* model, FTPTreeView* tree) {
        return [model, tree](const QModelIndex& index) { return tree->shouldSelectItem(model->elementAt(index)); };
    };
    const auto tableVeto = [](FTPTableView* table) {
        return [table](const QModelIndex& index) { return table->shouldSelectRow(index.row()); };
    };
    ovLocalTree_->setModel(localTreeModel_);
    localTreeSelection_ =
        new FTPSelectionModel(localTreeModel_, treeVeto(localTreeModel_, localFolderTree_.get()), this);
    ovLocalTree_->setSelectionModel(localTreeSelection_);
    ovLocalTree_->setTree(localFolderTree_.get());
    ovRemoteTree_->setModel(remoteTreeModel_);
    remoteTreeSelection_ =
        new FTPSelectionModel(remoteTreeModel_, treeVeto(remoteTreeModel_, remoteFolderTree_.get()), this);
    ovRemoteTree_->setSelectionModel(remoteTreeSelection_);
    ovRemoteTree_->setTree(remoteFolderTree_.get());
    tvLocalFiles_->setModel(localTableModel_);
    localTableSelection_ = new FTPSelectionModel(localTableModel_, tableVeto(localTableView_.get()), this);
    tvLocalFiles_->setSelectionModel(localTableSelection_);
    tvLocalFiles_->setTable(localTableView_.get());
    tvRemoteFiles_->setModel(remoteTableModel_);
    remoteTableSelection_ = new FTPSelectionModel(remoteTableModel_, tableVeto(remoteTableView_.get()), this);
    tvRemoteFiles_->setSelectionModel(remoteTableSelection_);
    tvRemoteFiles_->setTable(remoteTableView_.get());
    for (QTableView* table : {tvLocalFiles_, tvRemoteFiles_}) {
        // The name gets a fixed start the technician may widen; the other
        // columns are as wide as their texts, the last one filling the rest.
        QHeaderView* header = table->horizontalHeader();
        // The global mode is set first; setting it after the name column would override that
        // column's Interactive mode.
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(FTPFileTableModel::Name, QHeaderView::Interactive);
        header->resizeSection(FTPFileTableModel::Name, kNameColumnWidth);
        header->setStretchLastSection(true);
    }
    progressTableViewController_->SetDelegate(this);

    ovLocalTree_->InitWithDelegate(this);
    ovRemoteTree_->InitWithDelegate(this);
    tvLocalFiles_->InitWithDelegate(this);
    tvRemoteFiles_->InitWithDelegate(this);
    auto* queue = progressTableViewController_->view();
    // Right clicks on the queue table arrive as Qt context-menu requests and go through the same
    // HandleTableViewClick as the file tables, which then opens the queue menu.
    queue->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(queue, &QWidget::customContextMenuRequested, this,
            [this, queue](const QPoint& at) { HandleTableViewClick(queue, at); });

    // An edit that ends without a committed name closes the field again.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{ovLocalTree_, ovRemoteTree_,
                                                                              tvLocalFiles_, tvRemoteFiles_})
        connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { finishEditing(); });
}

// Order matters: the reports are detached first so no queued report reaches a half-destroyed tab.
// Then the transfer thread stops and the serial queues are released. The panels and models are
// deleted before the content controllers they read, which as members go only after this body.
FTPViewController::~FTPViewController() {
    reports_->detach();
    if (transfers_) transfers_->StopFTPThread();
    // Queued background work holds no pointer to the tab; stopping the
    // queues lets it drain.
    ftpQueue_.reset();
    downloadProcessQueue_.reset();
    uploadProcessQueue_.reset();
    // The panels' trees read their content controllers.
    delete LocalMvPanel_;
    delete RemoteMvPanel_;
    // The views' models read the content controllers until they go.
    delete localTreeModel_;
    delete remoteTreeModel_;
    delete localTableModel_;
    delete remoteTableModel_;
}

// The first call creates the model, the transfer queue and the three serial queues, registers the
// model and queue for packets, and starts filling both trees. Later calls only rebind to a
// different connection and restart the transfer thread.
void FTPViewController::InitializeDataSource(const std::shared_ptr<PacketSender>& connection,
                                             PacketRegistry& registry, int32_t sessionType,
                                             bool enhancedFileLists) {
    if (initialized_) {
        // Without a model from the first call there is nothing to rebind.
        if (!ftpModel_) return;
        // The same connection again (the tab chosen once more) keeps the
        // pending listings; only a new one replaces them.
        if (connection_.lock() != connection) {
            connection_ = connection;
            ftpModel_->setVuConn(connection);
            ftpModel_->setRemotePlatform(sessionType, enhancedFileLists);
            // Both route sets are registered again, with the registry passed to this call.
            registry.registerPackets("ftp", FTPModel::kRoutes, ftpModel_);
            transfers_->setVuConn(connection);
            registry.registerPackets("ftp-transfers", FTPTransferQueue::kRoutes, transfers_);
        }
        // Also runs for the same connection, so the transfer thread is started again after a
        // StopFTPThread.
        transfers_->StartFTPThread();
        return;
    }
    connection_ = connection;
    ftpModel_ = FTPModel::create(registry, connection, reports_);
    ftpModel_->setRemotePlatform(sessionType, enhancedFileLists);
    transfers_ = FTPTransferQueue::create(registry, connection, ftpModel_, reports_);
    reports_->setTransfers(transfers_);
    // The source holds only a weak pointer, so once the queue is gone the table reads an empty
    // list.
    progressTableViewController_->SetSource(
        [weak = std::weak_ptr<FTPTransferQueue>(transfers_)] {
            const auto transfers = weak.lock();
            return transfers ? transfers->GetCurrentItemsOnList() : FTPQueueList{};
        });
    transfers_->StartFTPThread();
    initialized_ = true;
    // The serial queues must exist before FillLocalFolderTree below, which logs an error and
    // returns without ftpQueue_.
    ftpQueue_ = std::make_unique<platform::SerialQueue>("ftpViewQueue");
    downloadProcessQueue_ = std::make_unique<platform::SerialQueue>("downloadProcess");
    uploadProcessQueue_ = std::make_unique<platform::SerialQueue>("uploadProcess");
    // Texts and icon sizes are applied on a later turn of the main queue, not within this call.
    reports_->onMain([](FTPViewController& tab) {
        tab.SetTranslations();
        tab.configureButtons();
    });
    FillLocalFolderTree();
    FillRemoteFolderTree();
}

// Packet types 16–18 and 32–34 go to the transfer queue and all others to the model; before
// initialization, packets are dropped.
void FTPViewController::ProcessPacket(uint32_t type, noxa::ByteView data) {
    if (!ftpModel_) return;
    if ((type >= 16 && type <= 18) || (type >= 32 && type <= 34)) transfers_->receivePacket(type, data);
    else ftpModel_->ProcessPacket(type, data);
}

void FTPViewController::StopFTPThread() {
    if (transfers_) transfers_->StopFTPThread();
}

void FTPViewController::SetTranslations() {
    localFilesTitle_->setText(toQString(text("local_list")));
    remoteFilesTitle_->setText(toQString(text("remote_list")));
    transferQueueTitle_->setText(toQString(text("transfer_queue")));
    transferQueuePriorityTitle_->setText(toQString(text("transfer_queue_priority")));
    // The priority title gets its text but stays hidden.
    transferQueuePriorityTitle_->hide();
    transferInfo1_->setText(toQString(text("ftp_info_1")));
    transferInfo2_->setText(toQString(text("ftp_info_2")));
    hideTipsLabel_->setText(toQString(text("hide_ftp_info")));
    QStringList headers;
    // Both file tables share one list of header texts.
    for (const char* key : {"name", "size", "type", "modified", "attr"}) headers << toQString(text(key));
    localTableModel_->setHeaderTexts(headers);
    remoteTableModel_->setHeaderTexts(headers);
    for (QLabel* title : {localFilesTitle_, remoteFilesTitle_, transferQueueTitle_}) titleFont(title);
    const char* const hints[] = {"ftp.local.button.hint.refresh",  "ftp.local.button.hint.create",
                                 "ftp.local.button.hint.delete",   "ftp.local.button.hint.rename",
                                 "ftp.remote.button.hint.refresh", "ftp.remote.button.hint.create",
                                 "ftp.remote.button.hint.delete",  "ftp.remote.button.hint.rename"};
    // hints is indexed by button slot, so its order must match the slots that buildSide fills.
    for (size_t i = 0; i < folderButtons_.size(); ++i) folderButtons_[i]->setToolTip(toQString(text(hints[i])));
}

void FTPViewController::configureButtons() {
    for (QPushButton* button : folderButtons_) button->setIconSize(QSize(16, 16));
}

// --- local side --------------------------------------------------------------------------

void FTPViewController::FillLocalFolderTree() {
    if (!ftpModel_ || !ftpQueue_) {
        noxa::log::error("Error, mode is null!!!!");
        return;
    }
    // The disk is read on the tab's queue; the tree takes it on the main
    // queue.
    ftpQueue_->async([reports = std::weak_ptr<Reports>(reports_)] {
        // Each drive's first level of folders and files is read here on the background queue, so
        // the tree and table have content as soon as the drives are shown.
        auto drives = FTPModel::GetLocalDrives();
        for (const auto& drive : drives) {
            const std::string path = drive->Path();
            drive->setSubfolders(FTPModel::GetFoldersAtPath(path));
            drive->setFiles(FTPModel::GetFilesAtPath(path));
        }
        // The chain of elements from a drive down to the home folder, or empty when none is found.
        auto startPath = LocalStartPath(drives, platform::Paths::home().string());
        // The tab may be gone by the time the disk has been read; an expired Reports drops the
        // result.
        if (const auto self = reports.lock())
            self->onMain([drives = std::move(drives), startPath = std::move(startPath)](FTPViewController& tab) {
                // Type and delegate are set again around the new source, and then the whole model
                // is rebuilt from it.
                tab.localFolderTree_->SetTreeType(FTPTreeView::kLocal);
                tab.localFolderTree_->SetSource(drives);
                tab.localFolderTree_->setDelegate(&tab);
                tab.localTreeModel_->reloadAll();
                noxa::log::info("Local tree loaded");
                tab.OpenLocalStartFolder(startPath);
            });
    });
}

// Turns the rules' start, a root plus folder names, into the element chain below that root. For
// example, steps {"a", "b"} give [root, a, b], and no steps give [root] alone.
FTPElementList FTPViewController::LocalStartPath(const FTPElementList& roots, const std::string& home) {
    const auto start = FTPTabRules::localStart(roots, home);
    if (!start) return {};
    // Each folder on the way is read so that the next one can be found in
    // it; a folder that cannot be read ends the way where it is.
    FTPElementList path{start->root};
    for (const auto& name : start->steps) {
        const auto& folder = path.back();
        // The root's folders were already read before this call, so only deeper folders are read
        // here.
        if (folder != start->root) folder->setSubfolders(FTPModel::GetFoldersAtPath(folder->Path()));
        const auto subfolders = folder->subfolders().value_or(FTPElementList{});
        const auto next = std::find_if(subfolders.begin(), subfolders.end(),
                                       [&](const auto& sub) { return sub && sub->Name() == name; });
        // A name not found makes the whole result empty, so no start folder is opened.
        if (next == subfolders.end()) return {};
        path.push_back(*next);
    }
    return path;
}

void FTPViewController::OpenLocalStartFolder(const FTPElementList& path) {
    if (path.empty() || !ovLocalTree_) return;
    // A folder the technician chose while the disk was read stays chosen.
    if (localFolderTree_->GetLastSelectedLocalTreeElement()) return;
    // Every folder but the last is expanded; the last one is only selected.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        // Its rows are made before the view opens it, so the next folder
        // has a row to be found by.
        const QModelIndex at = localTreeModel_->indexOf(path[i]);
        if (!at.isValid()) return;
        localTreeModel_->rowCount(at);
        ovLocalTree_->expand(at);
    }
    // The shortcuts keep acting on the tree the technician used last.
    const uint32_t lastTree = LastSelectedTree();
    HighlighItemOnTree(path.back(), ovLocalTree_, localFolderTree_.get());
    setLastSelectedTree(lastTree);
}

void FTPViewController::RefreshLocalTree() { localTreeModel_->reloadAll(); }

void FTPViewController::RefreshLocalTreeItem(const std::shared_ptr<FTPElement>& item, bool /*reloadChildren*/,
                                             const std::shared_ptr<FTPElement>& childToSelect, bool expand) {
    if (!item) return;
    // The rows below the item follow its current list either way.
    localTreeModel_->reloadItem(item);
    // The local table shows the item's content, and the host is told the path now shown.
    UpdateLocalTableWithContent(FTPClickRules::CreateContentToUpdateFromElement(*item));
    if (host_) host_->LocalFolderShown(item->Path());
    // Expansion comes after the reload, so the new rows are what open.
    if (expand) ExpandLocalTreeItem(item);
    if (childToSelect) HighlighItemOnTree(childToSelect, ovLocalTree_, localFolderTree_.get());
}

// Calls the controller's shouldSelectItem for what it records, ignoring its answer. It then
// selects the row without going through the selection check, so the controller is not consulted
// twice.
void FTPViewController::HighlighItemOnTree(const std::shared_ptr<FTPElement>& element, VuOutlineView* view,
                                           FTPTreeView* tree) {
    if (!element || !view || !tree) return;
    tree->shouldSelectItem(element);
    // Any view other than the local tree is treated as the remote one.
    auto* model = view == ovLocalTree_ ? localTreeModel_ : remoteTreeModel_;
    const QModelIndex at = model->indexOf(element);
    if (!at.isValid()) return;
    auto* selection = view == ovLocalTree_ ? localTreeSelection_ : remoteTreeSelection_;
    selection->selectWithoutAsking(at);
}

// Reloads the parent of the selected local folder, or the folder itself when it has no parent. The
// reloaded item is shown in the table and expanded, and the previously selected folder is selected
// again.
void FTPViewController::ReloadAndRefreshParentAndSelectedLocalTreeElement() {
    const auto selected = localFolderTree_->GetLastSelectedLocalTreeElement();
    if (!selected) return;
    auto parent = GetParentLocalTreeItem(selected);
    if (!parent) parent = selected;
    RefreshLocalTreeItem(parent, true, selected, true);
}

void FTPViewController::ReSelectItemOnTreeToRefresh() {
    const auto selected = localFolderTree_->GetLastSelectedLocalTreeElement();
    if (!selected) return;
    const QModelIndex at = localTreeModel_->indexOf(selected);
    // The view's selection is left untouched; only the open state changes before the controller is
    // told again.
    if (at.isValid() && ovLocalTree_->isExpanded(at)) ovLocalTree_->collapse(at);
    localFolderTree_->shouldSelectItem(selected);
}

std::shared_ptr<FTPElement> FTPViewController::GetParentLocalTreeItem(const std::shared_ptr<FTPElement>& element) {
    // A null element gives null without asking the model.
    return element ? localTreeModel_->parentOf(element) : nullptr;
}

void FTPViewController::ExpandLocalTreeItem(const std::shared_ptr<FTPElement>& item) {
    const QModelIndex at = localTreeModel_->indexOf(item);
    // Items without a row, and items the controller says cannot expand, are left alone.
    if (!at.isValid() || !FTPTreeView::isItemExpandable(item.get())) return;
    if (!ovLocalTree_->isExpanded(at)) ovLocalTree_->expand(at);
    ovLocalTree_->scrollTo(at);
}

std::optional<FTPElementList> FTPViewController::GetFoldersAtPath(const std::string& path) {
    // An empty path, or a call before the model exists, gives nullopt rather than an empty list.
    if (path.empty() || !ftpModel_) return std::nullopt;
    return FTPModel::GetFoldersAtPath(path);
}

std::optional<FTPElementList> FTPViewController::GetFilesAtPath(const std::string& path) {
    if (path.empty() || !ftpModel_) return std::nullopt;
    return FTPModel::GetFilesAtPath(path);
}

std::shared_ptr<FTPElement> FTPViewController::GetSelectedFolderFromLocalTree() {
    return localFolderTree_->GetLastSelectedLocalTreeElement();
}

void FTPViewController::UpdateLocalTableWithContent(FTPElementList content) {
    // Order matters: the model's reload reads the rows that SetSource has just set.
    localTableView_->SetSource(std::move(content));
    localTableModel_->reload();
}

void FTPViewController::UpdateRemoteTableWithContent(FTPElementList content) {
    remoteTableView_->SetSource(std::move(content));
    remoteTableModel_->reload();
}

// Reads the selected local folder from disk on the calling thread, unlike FillLocalFolderTree, and
// shows the fresh content in the table.
void FTPViewController::ReloadLocalFolderSync() {
    const auto folder = localFolderTree_->GetLastSelectedLocalTreeElement();
    if (!folder) return;
    folder->setSubfolders(GetFoldersAtPath(folder->Path()));
    folder->setFiles(GetFilesAtPath(folder->Path()));
    UpdateLocalTableWithContent(FTPClickRules::CreateContentToUpdateFromElement(*folder));
}

void FTPViewController::EditElementAtLocalTableView(const std::string& path) {
    // The table is read again at once on this thread, so the new entry's
    // row is there without waiting.
    ReloadLocalFolderSync();
    for (int64_t row = 0; row < localTableView_->numberOfRowsInTableView(); ++row) {
        // Rows are matched by full path; the first match is selected and edited, and no match
        // leaves nothing in edit.
        if (localTableView_->GetElementOnRow(row)->Path() != path) continue;
        localTableView_->shouldSelectRow(row);
        // false puts the caret at the end of the name with no text selected.
        startEditing(tvLocalFiles_, static_cast<int>(row), false);
        return;
    }
}

void FTPViewController::RenameLocalFolderClick() {
    startEditing(ovLocalTree_, localFolderTree_->GetLastSelectedLocalTreeElement());
}

// --- selection readers ------------------------------------------------------------------------

FTPTableView* FTPViewController::tableOf(const VuTableView* view) const {
    // Maps a file table view to its content controller; any other view gives null.
    if (view == tvLocalFiles_) return localTableView_.get();
    if (view == tvRemoteFiles_) return remoteTableView_.get();
    return nullptr;
}

std::shared_ptr<FTPElement> FTPViewController::firstSelected(const VuTableView* view) const {
    const auto all = allSelected(view);
    // The top-most selected row's element, because allSelected sorts the rows.
    return all.empty() ? nullptr : all.front();
}

FTPElementList FTPViewController::allSelected(const VuTableView* view) const {
    FTPElementList elements;
    const FTPTableView* table = tableOf(view);
    if (!table || !view->selectionModel()) return elements;
    std::vector<int> rows;
    // Selected rows are sorted so the list follows table order rather than click order; rows
    // without an element are left out, and any other view yields an empty list.
    for (const auto& index : view->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    for (const int row : rows)
        if (auto element = table->GetElementOnRow(row)) elements.push_back(std::move(element));
    return elements;
}

std::shared_ptr<FTPElement> FTPViewController::GetSelectedElementFromLocalTableView() {
    return firstSelected(tvLocalFiles_);
}
std::shared_ptr<FTPElement> FTPViewController::GetSelectedElementFromRemoteTableView() {
    return firstSelected(tvRemoteFiles_);
}
FTPElementList FTPViewController::GetSelectedElementsFromLocalTableView() const { return allSelected(tvLocalFiles_); }
FTPElementList FTPViewController::GetSelectedElementsFromRemoteTableView() const {
    return allSelected(tvRemoteFiles_);
}

// --- in-place editing --------------------------------------------------------------------------

void FTPViewController::startEditing(VuTableView* view, int row, bool selectText) {
    // Any view other than the local table is taken as the remote one; editing always targets the
    // Name column of the given row.
    auto* model = view == tvLocalFiles_ ? localTableModel_ : remoteTableModel_;
    auto* selection = view == tvLocalFiles_ ? localTableSelection_ : remoteTableSelection_;
    const QModelIndex at = model->index(row, FTPFileTableModel::Name);
    if (!at.isValid()) return;
    // The row is selected without the check, marked editable in the model and announced to the
    // controller before the editor opens; finishEditing sets the mark back to -1.
    selection->selectWithoutAsking(at);
    model->setEditableRow(row);
    tableOf(view)->controlTextDidBeginEditing();
    view->edit(at);
    // With selectText false, every line edit in the viewport loses its selection and gets its
    // caret at the end; the freshly opened editor is meant to be among them.
    if (!selectText)
        for (auto* field : view->viewport()->findChildren<QLineEdit*>()) {
            field->deselect();
            field->end(false);
        }
}

void FTPViewController::startEditing(VuOutlineView* view, const std::shared_ptr<FTPElement>& element) {
    auto* model = view == ovLocalTree_ ? localTreeModel_ : remoteTreeModel_;
    const QModelIndex at = model->indexOf(element);
    // An element that has no row in the model leaves nothing in edit.
    if (!at.isValid()) return;
    noxa::log::info("RENAME: {}", element->Path());
    model->setEditableElement(element);
    (view == ovLocalTree_ ? localFolderTree_ : remoteFolderTree_)->controlTextDidBeginEditing();
    view->edit(at);
}

// Clears all four edit marks at once, whichever view was editing; -1 and nullptr stand for no
// editable row or element.
void FTPViewController::finishEditing() {
    localTableModel_->setEditableRow(-1);
    remoteTableModel_->setEditableRow(-1);
    localTreeModel_->setEditableElement(nullptr);
    remoteTreeModel_->setEditableElement(nullptr);
}

// --- remote side -----------------------------------------------------------------------------

void FTPViewController::FillRemoteFolderTree() {
    if (!ftpModel_) {
        noxa::log::error("Error, mode is null!!!!");
        return;
    }
    // Only sends the request; the answer comes back as UpdateRemoteDrivers through Reports.
    ftpModel_->GetRemoteDrives(false);
    noxa::log::info("Ask remote drives...");
}

void FTPViewController::UpdateRemoteDrivers(const FTPElementList& drives, bool isMove) {
    noxa::log::debug("FTPViewController::UpdateRemoteDrivers - Called...");
    // With isMove the drives go to the move panel's tree instead of the main remote tree.
    if (isMove) {
        updateRemoteMoveTree(&drives, nullptr, false);
        return;
    }
    if (!ftpModel_) return;
    remoteFolderTree_->SetTreeType(FTPTreeView::kRemote);
    remoteFolderTree_->SetSource(drives);
    remoteFolderTree_->setDelegate(this);
    noxa::log::debug("FTPViewController::UpdateRemoteDrivers - Updating UI...");
    remoteTreeModel_->reloadAll();
    // After the rebuild, the folders of each root drive are requested, with the move flag false.
    for (const auto& drive : drives)
        if (drive && drive->isRoot()) ftpModel_->GetRemoteFolders(drive, false, false, false, -1, isMove, false);
}

void FTPViewController::UpdateRemoteFolder(const std::shared_ptr<FTPElement>& element, bool isMove) {
    if (!element) return;
    if (isMove) {
        updateRemoteMoveTree(nullptr, element, false);
        return;
    }
    // Reloads only the rows below the element; the remote table is updated separately by
    // UpdateRemoteFolderAndFiles.
    remoteTreeModel_->reloadItem(element);
}

void FTPViewController::UpdateRemoteFolderAndFiles(const std::shared_ptr<FTPElement>& folder) {
    if (!folder) return;
    noxa::log::debug("Updating table view....");
    UpdateRemoteTableWithContent(FTPClickRules::CreateContentToUpdateFromElement(*folder));
}

void FTPViewController::ExpandRemoteFolderItem(const std::shared_ptr<FTPElement>& element, bool isMove) {
    if (!element) return;
    if (isMove) {
        updateRemoteMoveTree(nullptr, element, true);
        return;
    }
    const QModelIndex at = remoteTreeModel_->indexOf(element);
    // Elements without a row, or that cannot expand, are left as they are.
    if (!at.isValid() || !FTPTreeView::isItemExpandable(element.get())) return;
    ovRemoteTree_->expand(at);
    ovRemoteTree_->scrollTo(at);
}

void FTPViewController::SelectElementOnRemoteTree(const std::shared_ptr<FTPElement>& element) {
    const QModelIndex at = remoteTreeModel_->indexOf(element);
    if (!at.isValid()) return;
    // Selected without the check, so the element is recorded as last selected here instead.
    remoteTreeSelection_->selectWithoutAsking(at);
    remoteFolderTree_->UpdateLastSelectedRemoteTreeElement(element);
}

void FTPViewController::StartRenameOnRemoteTree() {
    startEditing(ovRemoteTree_, remoteFolderTree_->GetLastSelectedRemoteTreeElement());
}

// After a remote rename, shows the parent's content in the remote table and opens the renamed
// entry's name for editing with its text selected. Nothing is edited if the parent is unknown or
// no row has the element's path.
void FTPViewController::ReloadParentAndRenameItem(const std::shared_ptr<FTPElement>& element) {
    if (!element) return;
    remoteTableModel_->reload();
    const auto parent = remoteTreeModel_->parentOf(element);
    if (!parent) return;
    UpdateRemoteTableWithContent(FTPClickRules::CreateContentToUpdateFromElement(*parent));
    const std::string path = element->Path();
    for (int64_t row = 0; row < remoteTableView_->numberOfRowsInTableView(); ++row)
        if (remoteTableView_->GetElementOnRow(row)->Path() == path) {
            startEditing(tvRemoteFiles_, static_cast<int>(row), true);
            return;
        }
}

void FTPViewController::RequestRemoteFolder(const std::shared_ptr<FTPElement>& element, bool select, bool move,
                                            bool fromSelection) {
    // The other arguments are passed as given; the answer comes back through Reports.
    if (ftpModel_ && element) ftpModel_->GetRemoteFolders(element, true, select, false, -1, move, fromSelection);
}

void FTPViewController::RequestRemoteFolderAndUpdateChild(const std::shared_ptr<FTPElement>& element,
                                                          const std::shared_ptr<FTPElement>& child) {
    if (ftpModel_ && element) ftpModel_->GetRemoteFoldersEx(element, true, child);
}

void FTPViewController::RequestRemoteFiles(const std::shared_ptr<FTPElement>& element) {
    // Files are requested only for folders and roots.
    if (ftpModel_ && element && (element->isFolder() || element->isRoot()))
        ftpModel_->GetRemoteFiles(element, false, "");
}

void FTPViewController::RequestRemoteRename(const std::shared_ptr<FTPElement>& element, const std::string& newPath) {
    if (ftpModel_ && element) ftpModel_->SendRemoteRename(element, newPath);
}

void FTPViewController::RequestRemoteRenameTableView(const std::shared_ptr<FTPElement>& element,
                                                     const std::string& newPath) {
    // Renames from the table use a separate model call from renames from the tree.
    if (ftpModel_ && element) ftpModel_->SendRemoteTableViewRename(element, newPath);
}

void FTPViewController::RequestSelectedRemoteFolder() {
    // Selects on answer and marks the request as coming from the selection.
    RequestRemoteFolder(remoteFolderTree_->GetLastSelectedRemoteTreeElement(), true, false, true);
}

bool FTPViewController::CheckIfHasPendingListRequest() {
    return ftpModel_ && ftpModel_->CheckIfHasPendingRemoteListRequests();
}

void FTPViewController::UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& element) {
    // The parent is listed again with select set, so the tree shows its changed child.
    if (const auto parent = remoteTreeModel_->parentOf(element)) RequestRemoteFolder(parent, true, false, false);
}

// --- dialogs ------------------------------------------------------------------------------------

void FTPViewController::ShowAlert(const FTPAlert& alert) {
    // A key whose text is empty shows nothing.
    const std::string message = text(alert.messageKey);
    if (message.empty()) return;
    // One at a time: a second message meanwhile is dropped.
    if (dialog_) return;
    // Every #filename# in the message is replaced by the alert's file name.
    auto* box = new QMessageBox(QMessageBox::NoIcon, toQString(text(alert.titleKey)),
                                toQString(replaced(message, "#filename#", alert.fileName)), QMessageBox::NoButton,
                                window());
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning));
    // buttonIsLiteral means buttonKey is shown as it is rather than looked up.
    box->addButton(toQString(alert.buttonIsLiteral ? alert.buttonKey : text(alert.buttonKey)), QMessageBox::AcceptRole);
    // The box deletes itself once closed; open() shows it window-modal and returns at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = box;
    box->open();
}

// --- drag and drop ---------------------------------------------------------------------------------

bool FTPViewController::canDragFromSource(int32_t sourceView, int32_t destinationView) {
    // Maps each view to side 1 (local), side 2 (remote) or 0 (anything else); a drag is allowed
    // only across sides. For example, local table to remote tree is allowed, and local tree to
    // local table is not.
    const auto side = [](int32_t view) {
        if (view == kLocalTreeView || view == kLocalTableView) return 1;
        if (view == kRemoteTreeView || view == kRemoteTableView) return 2;
        return 0;
    };
    return side(sourceView) != 0 && side(destinationView) != 0 && side(sourceView) != side(destinationView);
}

// --- transfer queue table ----------------------------------------------------------------------------

void FTPViewController::UpdateProgressView() {
    // Nothing reloads before the transfer queue exists.
    if (transfers_) progressTableViewController_->reload();
}

void FTPViewController::UpdateProgressViewStateColumn(const std::shared_ptr<FTPQueueElement>& element) {
    auto* model = progressTableViewController_->model();
    // Refreshes only the state cell of the element's row, using RowID as the model row; an empty
    // table, or a model lacking that column, ignores the report.
    if (!element || model->columnCount() <= FTPProgressTableModel::State || model->rowCount() == 0) return;
    const QModelIndex at = model->index(element->RowID(), FTPProgressTableModel::State);
    if (at.isValid()) emit model->dataChanged(at, at);
}

void FTPViewController::UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>& element) {
    auto* model = progressTableViewController_->model();
    // The same as the state column, for the progress cell.
    if (!element || model->columnCount() <= FTPProgressTableModel::Progress || model->rowCount() == 0) return;
    const QModelIndex at = model->index(element->RowID(), FTPProgressTableModel::Progress);
    if (at.isValid()) emit model->dataChanged(at, at);
}

void FTPViewController::UpdateProgressTabBarStatus(int count) {
    if (host_) host_->UpdateProgressTabBarStatus(count);
}

void FTPViewController::UpdateProgressTabBar(double progress) {
    if (host_) host_->UpdateProgressTabBar(progress);
}

// --- clicks ---------------------------------------------------------------------------------------------

void FTPViewController::MouseClick(VuOutlineView* tree) {
    // Click source 1 is recorded for a mouse click; HandleTreeViewRightClick records 2.
    if (tree == ovLocalTree_) localFolderTree_->SetClickSource(1);
    else if (tree == ovRemoteTree_) remoteFolderTree_->SetClickSource(1);
}

void FTPViewController::TreeViewRightClick(VuOutlineView* tree) {
    if (tree == ovLocalTree_ || tree == ovRemoteTree_) HandleTreeViewRightClick(tree);
}

void FTPViewController::HandleTreeViewRightClick(VuOutlineView* tree) {
    // The menu anchors on the first selected row, mapped to screen coordinates. With no selection,
    // or a row without a valid rect, no menu opens and the click source stays as it was.
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const QRect row = tree->visualRect(selected.front());
    if (!row.isValid()) return;
    const QRect anchor(tree->viewport()->mapToGlobal(row.topLeft()), row.size());
    const bool local = tree == ovLocalTree_;
    // The host receives 1 for the local tree and 0 for the remote one.
    if (host_) host_->OpenFolderMenuPopover(local ? 1 : 0, anchor);
    (local ? localFolderTree_ : remoteFolderTree_)->SetClickSource(2);
}

void FTPViewController::TableViewRightClick(VuTableView* table, const QPoint& at) {
    if (table == tvLocalFiles_ || table == tvRemoteFiles_) HandleTableViewClick(table, at);
}

// Serves both file tables and the queue table. FTPClickRules decides, from the row count, the row
// under the cursor and the current selection, what the selection becomes and how the menu is
// anchored. The tab applies that and asks the host for the menu that belongs to the table.
void FTPViewController::HandleTableViewClick(QTableView* table, const QPoint& at) {
    auto* model = table->model();
    const int64_t rows = model->rowCount();
    const QModelIndex under = table->indexAt(at);
    std::vector<int64_t> selected;
    for (const auto& index : table->selectionModel()->selectedRows()) selected.push_back(index.row());
    const auto click = FTPClickRules::rightClick(rows, under.isValid() ? std::optional<int64_t>(under.row())
                                                                       : std::nullopt,
                                                 selected);
    if (rows > 0) {
        table->setFocus();
        // The selection is rewritten only when the rules changed it or nothing was selected.
        if (click.selection != selected || selected.empty()) {
            QItemSelection selection;
            for (const int64_t row : click.selection)
                selection.select(model->index(static_cast<int>(row), 0),
                                 model->index(static_cast<int>(row), model->columnCount() - 1));
            // On the tab's own selection models, the first row goes through selectWithoutAsking.
            // The remaining rows call the base class select directly, so they also skip the check.
            if (auto* ours = dynamic_cast<FTPSelectionModel*>(table->selectionModel())) {
                ours->clearSelection();
                if (!selection.isEmpty())
                    ours->selectWithoutAsking(model->index(static_cast<int>(click.selection.front()), 0));
                for (size_t i = 1; i < click.selection.size(); ++i)
                    ours->QItemSelectionModel::select(model->index(static_cast<int>(click.selection[i]), 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
            } else {
                // Other selection models take the whole built selection at once.
                table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
            }
        }
    }
    // By default the menu anchors on the whole table, in global coordinates.
    QRect anchor(table->mapToGlobal(QPoint(0, 0)), table->size());
    if (click.menu.anchor == FTPClickRules::Anchor::Row) {
        const QRect row = table->visualRect(model->index(static_cast<int>(click.selection.front()), 0));
        // Row anchors on the queue table use the whole viewport; on the file tables they span the
        // table's width at the clicked row's height.
        if (table == progressTableViewController_->view())
            anchor = QRect(table->viewport()->mapToGlobal(QPoint(0, 0)), table->viewport()->size());
        else
            anchor = QRect(table->viewport()->mapToGlobal(QPoint(0, row.top())), QSize(table->width(), row.height()));
    }
    if (!host_) return;
    // The remote table gets the download menu, the local table the upload menu, and any other
    // table the queue menu.
    if (table == tvRemoteFiles_) host_->OpenDownloadMenuPopover(click.menu.empty, anchor);
    else if (table == tvLocalFiles_) host_->OpenUploadMenuPopover(click.menu.empty, anchor);
    else host_->OpenProgressQueueMenu(click.menu.empty, anchor);
}

void FTPViewController::HandleDoubleCLick(VuTableView* table, const QPoint& at) {
    auto* model = table->model();
    const int64_t rows = model->rowCount();
    // A double click on an empty table is ignored.
    if (rows <= 0) return;
    table->setFocus();
    const QModelIndex under = table->indexAt(at);
    const auto row = FTPClickRules::doubleClick(rows, under.isValid() ? std::optional<int64_t>(under.row())
                                                                      : std::nullopt);
    auto* selection = dynamic_cast<FTPSelectionModel*>(table->selectionModel());
    // When the rules pick no row, the selection is cleared and nothing opens.
    if (!row) {
        table->clearSelection();
        return;
    }
    // The chosen row is selected without the check before it is acted on.
    if (selection) selection->selectWithoutAsking(model->index(static_cast<int>(*row), 0));
    if (table == tvLocalFiles_) HandleLocalTableViewDoubleClick(*row);
    else if (table == tvRemoteFiles_) HandleRemoteTableViewDoubleClick(*row);
}

void FTPViewController::HandleLocalTableViewDoubleClick(int64_t row) {
    const auto element = localTableView_->GetElementOnRow(row);
    if (!element) return;
    // A folder opens only if it is a direct subfolder of the selected tree folder, matched by
    // path. The tree folder is then refreshed and expanded, and the subfolder is selected.
    if (element->isFolder() || element->isRoot()) {
        const auto current = localFolderTree_->GetLastSelectedLocalTreeElement();
        if (!current) return;
        for (const auto& sub : current->subfolders().value_or(FTPElementList{}))
            if (sub && sub->Path() == element->Path()) {
                RefreshLocalTreeItem(current, true, sub, true);
                return;
            }
        return;
    }
    // A file is uploaded to the last selected remote folder, or with an empty path when none is
    // selected.
    auto info = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(ftpModel_);
    info->setFiles(FTPElementList{element});
    const auto target = remoteFolderTree_->GetLastSelectedRemoteTreeElement();
    info->setPath(target ? target->Path() : std::string());
    initiateUploadOperationWithInfo(info);
}

void FTPViewController::HandleRemoteTableViewDoubleClick(int64_t row) {
    const auto element = remoteTableView_->GetElementOnRow(row);
    if (!element) return;
    // A matching subfolder's listing is requested with select set, so the answer selects it in the
    // tree.
    if (element->isFolder() || element->isRoot()) {
        const auto current = remoteFolderTree_->GetLastSelectedRemoteTreeElement();
        if (!current) return;
        for (const auto& sub : current->subfolders().value_or(FTPElementList{}))
            if (sub && sub->Path() == element->Path()) {
                RequestRemoteFolder(sub, true, false, true);
                return;
            }
        return;
    }
    // A file is downloaded into the last selected local folder, or with an empty path when none is
    // selected.
    auto info = FTPTransferOperationInfo::infoWithModel<FTPDownloadOperationInfo>(ftpModel_);
    info->setFiles(FTPElementList{element});
    const auto target = localFolderTree_->GetLastSelectedLocalTreeElement();
    info->setPath(target ? target->Path() : std::string());
    initiateDownloadOperationWithInfo(info);
}

}  // namespace viewer
