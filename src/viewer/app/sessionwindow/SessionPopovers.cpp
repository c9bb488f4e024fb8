/*
 * Makes each popover lazily from its nib name through makePopover, keeps it alive in owned_ with a
 * typed QPointer per kind, and shows it at an anchor widget. Each shown popup widget is followed
 * with this object as its event filter, so its Show and Hide events become popoverOpened and
 * popoverClosed on the controller. DetachablePopup lets a popup be dragged off into a tool window
 * of its own when popoverShouldDetach allows it for its nib. The button handlers close the other
 * popovers, then show theirs and set its state; the interaction menu is built around the two
 * share-screen popovers made here.
 */
#include "viewer/app/sessionwindow/SessionPopovers.h"

#include <QApplication>
#include <QEvent>
#include <initializer_list>
#include <QMouseEvent>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace viewer {

DetachablePopup::DetachablePopup(std::string nibName, QWidget* parent)
    : QWidget(parent, Qt::Popup), nibName_(std::move(nibName)) {}

// Records the press in global coordinates; the drag distance is measured from this point.
void DetachablePopup::mousePressEvent(QMouseEvent* event) {
    pressedAt_ = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void DetachablePopup::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Only a left-button drag that began with a press on this popup, not yet torn off, is weighed.
    if (detached_ || !pressedAt_ || !(event->buttons() & Qt::LeftButton)) return;
    if (!popover::popoverShouldDetach(nibName_)) return;
    const QPoint moved = event->globalPosition().toPoint() - *pressedAt_;
    // Example: if the start-drag distance is 10, a move of (6, 5) has Manhattan length 11 and
    // tears the popup off, while (4, 3) gives 7 and returns here.
    if (moved.manhattanLength() < QApplication::startDragDistance()) return;
    // Torn off: a window of its own where it was dragged, which stays
    // open when the technician works elsewhere.
    detached_ = true;
    // Cleared with detached_ set, so every later move returns at the first test.
    pressedAt_.reset();
    // Computed from pos() before the flags change, so the new window sits where the drag left it.
    const QPoint topLeft = pos() + moved;
    // Changing the window flags hides the widget, which is why show() follows the move.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    move(topLeft);
    show();
}

// The action host shares the controller's weak pointer and is given to every popover that make
// builds.
SessionPopovers::SessionPopovers(QWidget& window, std::weak_ptr<ViewerController> controller, LanguageLookup lookup)
    : window_(window),
      controller_(std::move(controller)),
      lookup_(std::move(lookup)),
      actionHost_(std::make_shared<PopoverActionHost>(controller_)) {}

SessionPopovers::~SessionPopovers() {
    // The popups go with their popovers: stop following them first.
    for (const auto& popup : watched_) {
        // Entries for popups already destroyed read as null and are skipped.
        if (popup) popup->removeEventFilter(this);
    }
}

template <typename T>
T* SessionPopovers::make(QPointer<T>& field, const std::string& nibName) {
    // An existing popover of this kind is returned as is, so each slot is filled once.
    if (field) return field;
    auto popover = makePopover(nibName, lookup_);
    auto* typed = dynamic_cast<T*>(popover.get());
    // When the nib's popover is not a T, it is not kept in owned_ and the slot stays empty, so the
    // next call tries again.
    if (typed == nullptr) return nullptr;
    typed->setViewerController(actionHost_);
    typed->loadViewIfNeeded();
    // owned_ keeps the popover alive; the QPointer field only watches it.
    owned_.push_back(std::move(popover));
    field = typed;
    return typed;
}

void SessionPopovers::show(VuPopover* popover, QWidget* anchor) {
    if (popover == nullptr || anchor == nullptr) return;
    popover->showPopup(anchor);
    follow(popover->popover());
}

void SessionPopovers::follow(QWidget* popup) {
    if (popup == nullptr) return;
    bool followed = false;
    // Each popup is filtered once; a destroyed entry reads as null and never matches.
    for (const auto& known : watched_) followed = followed || known == popup;
    if (!followed) {
        popup->installEventFilter(this);
        watched_.emplace_back(popup);
        // The first show happened before the filter was there.
        const auto controller = controller_.lock();
        if (controller && popup->isVisible()) controller->popoverOpened();
    }
}

// Every event passes on unchanged; Show and Hide are reported only while the controller is alive.
bool SessionPopovers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (const auto controller = controller_.lock()) {
            if (event->type() == QEvent::Show) {
                controller->popoverOpened();
            } else {
                controller->popoverClosed();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void SessionPopovers::btnSessionClick(QWidget* sender, int64_t sessionType) {
    auto* popover = make(SessionPopover_, popover::sessionPopoverNib(sessionType));
    if (popover == nullptr) return;
    CloseAllPopoversExcept(popover);
    // The call button, when present, reads stop or start by whether a call runs and is enabled
    // only when VoIP is supported.
    if (popover->StartVoipCallBtn) {
        popover->StartVoipCallBtn->setText(
            QString::fromStdString(lookup_(actionHost_->voipCallIsRunning() ? "stop_voip_call" : "start_voip_call")));
        popover->StartVoipCallBtn->setEnabled(actionHost_->supportsVoIP());
    }
    show(popover, sender);
    // Focus and mouse tracking go back to the window after the popover shows, as
    // CloseAllPopoversExcept also does.
    window_.setFocus();
    window_.setMouseTracking(true);
}

void SessionPopovers::shellEndButtonClicked(QWidget* sender) {
    auto* popover = make(endShellMenu_, "EndPopover");
    if (popover == nullptr) return;
    popover->SetPreferredEdge(2);
    CloseAllPopoversExcept(popover);
    show(popover, sender);
}

void SessionPopovers::shellTypeButtonClicked(QWidget* sender, bool higherThan7, bool powershellInstalled) {
    auto* popover = make(shellTypeMenu_, "ShellTypePopover");
    if (popover == nullptr) return;
    popover->SetPreferredEdge(2);
    CloseAllPopoversExcept(popover);
    show(popover, sender);
    // The PowerShell choice is set only when higherThan7 is false, and after the popover is shown.
    if (!higherThan7) popover->ChangeButtonEnableStatus("windowspowershell", powershellInstalled);
}

void SessionPopovers::runShellButtonClicked(QWidget* sender) {
    auto* popover = make(runMenu_, "RunPopover");
    if (popover == nullptr) return;
    popover->SetPreferredEdge(2);
    CloseAllPopoversExcept(popover);
    show(popover, sender);
}

void SessionPopovers::OpenDownloadMenuPopover(QWidget* anchor, bool empty) {
    // The file-transfer submenus show without closing the other popovers first.
    auto* popover = make(downloadMenu_, "DownloadSubMenu");
    if (popover == nullptr) return;
    show(popover, anchor);
    if (empty) {
        popover->SetNoSelectedElementsRemoteButtonState();
    } else {
        popover->SetSelectedElementsRemoteButtonState();
    }
}

void SessionPopovers::OpenUploadMenuPopover(QWidget* anchor, bool empty) {
    auto* popover = make(uploadMenu_, "UploadSubMenu");
    if (popover == nullptr) return;
    show(popover, anchor);
    if (empty) {
        popover->SetNoSelectedElementsLocalButtonState();
    } else {
        popover->SetSelectedElementsLocalButtonState();
    }
}

void SessionPopovers::OpenFolderMenuPopover(QWidget* anchor, bool local) {
    auto* popover = make(folderMenu_, "FolderSubmenu");
    if (popover == nullptr) return;
    popover->SetFolderTypeOperation(local);
    show(popover, anchor);
}

void SessionPopovers::OpenProgressQueueMenu(QWidget* anchor, bool empty) {
    auto* popover = make(progressQueueMenu_, "ProgressQueuePopover");
    if (popover == nullptr) return;
    // Here the selection state is set before the popover shows.
    if (empty) {
        popover->SetProgressQueueElementsSelectedOFF();
    } else {
        popover->SetProgressQueueElementsSelectedON();
    }
    show(popover, anchor);
}

void SessionPopovers::setShareScreens(const std::vector<std::string>& titles) {
    for (const bool withControl : {false, true}) {
        // Both share-screen popovers come from the Monitors nib; each gets the titles and a
        // callback that carries its own withControl flag.
        auto* popover = make(withControl ? shareScreenControl_ : shareScreenViewOnly_, "Monitors");
        if (popover == nullptr) continue;
        // Replaces any callback set by an earlier call.
        popover->onScreenChosen = [controller = controller_, withControl](uint32_t index) {
            if (const auto self = controller.lock()) self->SelectedMonitorShareScreen(index, withControl);
        };
        popover->setScreens(titles);
    }
}

void SessionPopovers::showShareScreen(QWidget* anchor, bool withControl) {
    show(shareScreenPopover(withControl), anchor);
}

bool SessionPopovers::btnInteractionsClick(QWidget* sender, bool keyboardMappingSupported) {
    // True only on the call that first builds the interaction menu.
    const bool made = !interactionMenu_;
    if (made) {
        // Reuses share-screen popovers already made by setShareScreens, or makes them now.
        auto* viewOnly = make(shareScreenViewOnly_, "Monitors");
        auto* control = make(shareScreenControl_, "Monitors");
        interactionMenu_ = std::make_unique<InteractionMenuController>(controller_, lookup_, viewOnly, control);
        interactionMenu_->loadViewIfNeeded();
    }
    CloseAllPopoversExcept(interactionMenu_.get());
    interactionMenu_->showPopup(sender, keyboardMappingSupported);
    // Followed like the other popups, so its showing and hiding reach the controller.
    follow(interactionMenu_->popover());
    return made;
}

bool SessionPopovers::hasPopoverVisible() const {
    // Only these six slots and the interaction menu count; the file-transfer submenus are not
    // checked.
    for (VuPopover* popover : std::initializer_list<VuPopover*>{
             SessionPopover_, shareScreenViewOnly_, shareScreenControl_, shellTypeMenu_, runMenu_, endShellMenu_}) {
        if (popover && popover->IsShown()) return true;
    }
    return interactionMenu_ && interactionMenu_->IsShown();
}

void SessionPopovers::CloseAllPopoversExcept(VuPopoverV2* except) {
    // Only the session popover and the interaction menu are closed here, each by CloseAll; except
    // may be either of them or null.
    if (SessionPopover_ && SessionPopover_ != except) SessionPopover_->CloseAll();
    if (interactionMenu_ && interactionMenu_.get() != except) interactionMenu_->CloseAll();
    window_.setFocus();
    window_.setMouseTracking(true);
}

void SessionPopovers::closeAllPopovers() {
    CloseAllPopoversExcept(nullptr);
    // Then every owned popover is asked to close, the file-transfer ones included; the interaction
    // menu is not in owned_ and was closed above.
    for (VuPopover* popover : all()) popover->ClosePopover();
}

// Raw pointers that stay valid only while owned_ holds the popovers.
std::vector<VuPopover*> SessionPopovers::all() const {
    std::vector<VuPopover*> out;
    for (const auto& popover : owned_) out.push_back(popover.get());
    return out;
}

}  // namespace viewer
