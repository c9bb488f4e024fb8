/*
 * Builds the file-transfer tab: an FTPViewController, a hidden transfer bar with a 0–100 range,
 * and a Menus object that the view calls back as its Host. Menus turns the view's right-click
 * requests into the window's popovers, anchored on the tree or table that matches the request. It
 * also passes progress, events, remote printing and shown folders on to the controller. It holds
 * the controller weakly, so calls made after the controller is gone are dropped. The remaining
 * public methods hand their work straight to the view.
 */
#include "viewer/app/sessionwindow/SessionFileTab.h"

#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <string>

#include "noxautils/log/Log.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/SessionPopovers.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/filesui/FTPViewController.h"

namespace viewer {

// The tab's right-click menus: the session window's popovers, opened at the
// view that was clicked; and the tab's reports to the controller.
class SessionFileTab::Menus final : public FTPViewController::Host {
public:
    // The tab and the popovers are held by reference, so both must outlive this object; the tab
    // owns it through menus_.
    Menus(SessionFileTab& tab, SessionPopovers& popovers, std::weak_ptr<ViewerController> controller)
        : tab_(tab), popovers_(popovers), controller_(std::move(controller)) {}

    // Type 1 picks the local tree and sets the local flag, and any other type picks the remote
    // tree. Each menu anchors on a widget and ignores the rectangle, and returns quietly while
    // there is no view.
    void OpenFolderMenuPopover(int32_t type, const QRect&) override {
        if (auto* view = tab_.view_)
            popovers_.OpenFolderMenuPopover(type == 1 ? static_cast<QWidget*>(view->localTreeView())
                                                      : view->remoteTreeView(),
                                            type == 1);
    }
    void OpenDownloadMenuPopover(bool empty, const QRect&) override {
        if (auto* view = tab_.view_) popovers_.OpenDownloadMenuPopover(view->remoteTableView(), empty);
    }
    void OpenUploadMenuPopover(bool empty, const QRect&) override {
        if (auto* view = tab_.view_) popovers_.OpenUploadMenuPopover(view->localTableView(), empty);
    }
    void OpenProgressQueueMenu(bool empty, const QRect&) override {
        if (auto* view = tab_.view_) popovers_.OpenProgressQueueMenu(view->progressTableView(), empty);
    }
    // The taskbar state only records whether the count is nonzero.
    void UpdateProgressTabBarStatus(int count) override {
        if (const auto controller = controller_.lock()) controller->UpdateProgressStatus(count != 0);
    }
    void UpdateProgressTabBar(double progress) override {
        if (const auto controller = controller_.lock()) controller->UpdateProgressFTPTabBar(progress);
    }
    void ShowRemotePrinting(const std::string& localPath, const std::string& remotePath) override {
        const auto controller = controller_.lock();
        FTPViewController* view = tab_.view_;
        if (!controller || view == nullptr) return;
        // If the delete callback runs after the view has been destroyed, the QPointer is null and
        // the delete is skipped.
        const QPointer<FTPViewController> guarded(view);
        const bool taken = controller->windowFeatures().showRemotePrinting(
            {.localPath = localPath,
             .remotePath = remotePath,
             .printFolder = view->printJobsFolder(),
             .defaultPrinterName = view->defaultPrinterName(),
             .window = view->window(),
             .deleteRemoteFile = [guarded](const std::string& path) {
                 if (guarded) guarded->DeleteFileOnPath(path);
             }});
        // When no feature takes the print job, the only effect is this log line.
        if (!taken) noxa::log::info("SessionFileTab - No feature prints {}", localPath);
    }
    void AddEvent(uint32_t type, const std::string& text, int64_t value, double real) override {
        if (const auto controller = controller_.lock()) controller->AddEvent(type, text, value, real);
    }
    void LocalFolderShown(const std::string& path) override {
        if (const auto controller = controller_.lock()) controller->watchFolderForPastes(path);
    }

private:
    SessionFileTab& tab_;
    SessionPopovers& popovers_;
    const std::weak_ptr<ViewerController> controller_;
};

SessionFileTab::SessionFileTab(QWidget* tabParent, QWidget* barParent, SessionPopovers& popovers,
                               std::weak_ptr<ViewerController> controller)
    : menus_(std::make_unique<Menus>(*this, popovers, std::move(controller))) {
    // The view gets its language lookup as a function, and tabParent owns it as its Qt parent;
    // view_ is not deleted here.
    view_ = new FTPViewController([](const std::string& key) { return VuLanguage::get(key); }, tabParent);
    // The host is menus_, which lives as long as this tab does.
    view_->setHost(menus_.get());
    progressBar_ = new QProgressBar(barParent);
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    progressBar_->setMaximumWidth(kTransferBarWidth);
    // The bar stays hidden until setProgressShown shows it.
    progressBar_->hide();
}

SessionFileTab::~SessionFileTab() = default;

void SessionFileTab::initialize(const std::shared_ptr<VuConnection>& connection, int32_t sessionType) {
    if (connection) {
        // The same connection goes in both as a shared pointer and as a reference, together with
        // whether it supports enhanced file lists.
        view_->InitializeDataSource(connection, *connection, sessionType, connection->SupportsEnhancedFileLists());
    }
}

void SessionFileTab::stop() { view_->StopFTPQueue(); }

void SessionFileTab::removeTemporaryFiles() { view_->RemoveTemporaryFiles(); }

void SessionFileTab::setProgress(double percent) {
    // Out-of-range values are clamped and then truncated: 120.7 becomes 100, -3 becomes 0, and
    // 42.9 becomes 42.
    progressBar_->setValue(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
}

void SessionFileTab::setProgressShown(bool shown) { progressBar_->setVisible(shown); }

bool SessionFileTab::popoverOperation(std::string_view operation) { return view_->popoverOperation(operation); }

void SessionFileTab::handleMenuShortcut(MenuBarRules::Handler handler) {
    using H = MenuBarRules::Handler;
    switch (handler) {
        case H::DownloadUpload: view_->HandleDownloadUploadShortcut(); return;
        case H::SelectAll: view_->HandleSelectAllShortcut(); return;
        case H::Open: view_->HandleOpenShortcut(); return;
        case H::Refresh: view_->HandleRefreshShortcut(); return;
        case H::UpOneLevel: view_->HandleUpOneLevelShortcut(); return;
        case H::NewFolder: view_->HandleNewFolderShortcut(); return;
        case H::Delete: view_->HandleDeleteShortcut(); return;
        case H::Rename: view_->HandleRenameShortcut(); return;
        case H::MoveTo: view_->HandleMoveToShortcut(); return;
        case H::SeeAttributes: view_->HandleSeeAttributesShortcut(); return;
        // Handlers outside the file-transfer group are ignored.
        default: return;
    }
}

}  // namespace viewer
