#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/app/sessionwindow/InteractionMenuController.h"
#include "viewer/app/sessionwindow/PopoverActionHost.h"
#include "viewer/sessionmenuui/ToolbarPopovers.h"

namespace viewer {

class ViewerController;

// A popup under a toolbar button that the technician may tear off into a
// window of its own by dragging it, when its layout may detach
// (`popover::popoverShouldDetach`); any other stays a popup.
//
// Threads: main thread only.
class DetachablePopup final : public QWidget {
public:
    DetachablePopup(std::string nibName, QWidget* parent);

    bool detached() const { return detached_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const std::string nibName_;
    bool detached_ = false;
    std::optional<QPoint> pressedAt_;
};

// The session window's toolbar popovers: each made on first use and kept
// for the window's life, opened at the button that asks for it, closed
// together when the window needs them out of the way. Their entries act
// through one `PopoverActionHost`.
//
// Threads: main thread only.
class SessionPopovers final : public QObject {
public:
    SessionPopovers(QWidget& window, std::weak_ptr<ViewerController> controller, LanguageLookup lookup);
    ~SessionPopovers() override;

    PopoverActionHost& actionHost() { return *actionHost_; }

    // The session button: the layout follows the launch flavour's session
    // type; the voice entry's title follows the running call.
    void btnSessionClick(QWidget* sender, int64_t sessionType);
    // The command line's buttons. The shell-type menu offers PowerShell
    // only where it is installed, unless the remote system is newer than
    // Windows 7.
    void shellEndButtonClicked(QWidget* sender);
    void shellTypeButtonClicked(QWidget* sender, bool higherThan7, bool powershellInstalled);
    void runShellButtonClicked(QWidget* sender);
    // The file-transfer view's menus; they leave the other popovers open.
    void OpenDownloadMenuPopover(QWidget* anchor, bool empty);
    void OpenUploadMenuPopover(QWidget* anchor, bool empty);
    void OpenFolderMenuPopover(QWidget* anchor, bool local);
    void OpenProgressQueueMenu(QWidget* anchor, bool empty);

    // The technician's screens to share, in both sharing popovers; a
    // choice goes to the controller's `SelectedMonitorShareScreen`.
    void setShareScreens(const std::vector<std::string>& titles);
    void showShareScreen(QWidget* anchor, bool withControl);

    // The interactions button: the interactions menu, made on the first
    // click and kept, shown alone at `sender` with the agent's keyboard
    // mapping support. True when this click made it.
    bool btnInteractionsClick(QWidget* sender, bool keyboardMappingSupported);
    InteractionMenuController* interactionMenu() const { return interactionMenu_.get(); }

    // Whether any popover that keeps the full-screen bars where they are
    // is shown.
    bool hasPopoverVisible() const;
    // Closes the session and interactions popovers unless it is `except`,
    // and gives the window back its focus and mouse moves.
    void CloseAllPopoversExcept(VuPopoverV2* except);
    // Closes every popover of the window.
    void closeAllPopovers();
    // Each popover's popup reports its showing and closing to the
    // controller (`popoverOpened`, `popoverClosed`).

    // The popovers, once made.
    SessionPopover* sessionPopover() const { return SessionPopover_; }
    ToolbarPopover* endShellMenu() const { return endShellMenu_; }
    ToolbarPopover* shellTypeMenu() const { return shellTypeMenu_; }
    ToolbarPopover* runMenu() const { return runMenu_; }
    ToolbarPopover* downloadMenu() const { return downloadMenu_; }
    ToolbarPopover* uploadMenu() const { return uploadMenu_; }
    ToolbarPopover* folderMenu() const { return folderMenu_; }
    ToolbarPopover* progressQueueMenu() const { return progressQueueMenu_; }
    MonitorsPopover* shareScreenPopover(bool withControl) const {
        return withControl ? shareScreenControl_ : shareScreenViewOnly_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename T>
    T* make(QPointer<T>& field, const std::string& nibName);
    // Shows `popover` at `anchor` and follows its popup's visibility.
    void show(VuPopover* popover, QWidget* anchor);
    // Follows the popup's showing and closing, once.
    void follow(QWidget* popup);
    std::vector<VuPopover*> all() const;

    QWidget& window_;
    const std::weak_ptr<ViewerController> controller_;
    const LanguageLookup lookup_;
    std::shared_ptr<PopoverActionHost> actionHost_;
    QPointer<SessionPopover> SessionPopover_;
    QPointer<ToolbarPopover> endShellMenu_;
    QPointer<ToolbarPopover> shellTypeMenu_;
    QPointer<ToolbarPopover> runMenu_;
    QPointer<ToolbarPopover> downloadMenu_;
    QPointer<ToolbarPopover> uploadMenu_;
    QPointer<ToolbarPopover> folderMenu_;
    QPointer<ToolbarPopover> progressQueueMenu_;
    QPointer<MonitorsPopover> shareScreenViewOnly_;
    QPointer<MonitorsPopover> shareScreenControl_;
    std::unique_ptr<InteractionMenuController> interactionMenu_;
    // Every popover this window made, owned here.
    std::vector<std::unique_ptr<VuPopover>> owned_;
    // The popups already followed.
    std::vector<QPointer<QWidget>> watched_;
};

}  // namespace viewer
