#pragma once

#include <memory>
#include <string_view>

#include "viewer/app/sessionwindow/MenuBarRules.h"

class QProgressBar;
class QWidget;

namespace viewer {

class FTPViewController;
class SessionPopovers;
class ViewerController;
class VuConnection;

// The session window's file-transfer tab: the tab's view, bound to the
// session connection; the transfer bar beside its button, which keeps the
// transfers in sight from the other tabs; its right-click menus, opened as
// the window's popovers; and the menu-bar entries that act on it.
//
// Threads: main thread only.
class SessionFileTab {
public:
    // The transfer bar's width in points.
    static constexpr int kTransferBarWidth = 80;

    // The view is made with `tabParent` as its parent, the transfer bar with
    // `barParent`; the window owns both.
    SessionFileTab(QWidget* tabParent, QWidget* barParent, SessionPopovers& popovers,
                   std::weak_ptr<ViewerController> controller);
    ~SessionFileTab();
    SessionFileTab(const SessionFileTab&) = delete;
    SessionFileTab& operator=(const SessionFileTab&) = delete;

    FTPViewController* view() const { return view_; }
    QProgressBar* progressBar() const { return progressBar_; }

    // Binds the tab to the session connection; none does nothing.
    void initialize(const std::shared_ptr<VuConnection>& connection, int32_t sessionType);
    void stop();
    void removeTemporaryFiles();
    // The transfer bar: its value in percent, and whether it shows.
    void setProgress(double percent);
    void setProgressShown(bool shown);
    // A popover's operation on the tab; false when the tab has none such.
    bool popoverOperation(std::string_view operation);
    // A menu-bar entry of the file-transfer group.
    void handleMenuShortcut(MenuBarRules::Handler handler);

private:
    class Menus;

    const std::unique_ptr<Menus> menus_;
    FTPViewController* view_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
};

}  // namespace viewer
