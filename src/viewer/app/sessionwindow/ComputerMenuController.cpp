/*
 * The bottom bar's computer menu, shown as a popover. loadView lays out the entries the flavour's
 * layout allows, and onViewDidLoad wires the two session commands and sets the texts. Each
 * showPopup enables the entries by the current permissions and rights. Clicks become main-menu
 * action codes passed to the window controller, which the menu reaches through a weak link. An
 * event filter on the popup window reports each show and hide to the controller once, through
 * setShown.
 */
#include "viewer/app/sessionwindow/ComputerMenuController.h"

#include <QEvent>

#include <exception>

#include "noxautils/log/Log.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/WindowBarsRules.h"

namespace viewer {

namespace {

// The main-menu action codes the entries stand for.
constexpr int64_t kEmergencyRestartCode = 32;
constexpr int64_t kRestartPanelCode = 33;
constexpr int64_t kRequestAdminRightsCode = 609;

}  // namespace

// Follows the popup window's showing and hiding, whoever closes it.
class ComputerMenuController::VisibilityFilter final : public QObject {
public:
    // The filter is parented to the menu, so Qt deletes it together with the menu.
    explicit VisibilityFilter(ComputerMenuController& menu) : QObject(&menu), menu_(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) menu_.setShown(true);
        if (event->type() == QEvent::Hide) menu_.setShown(false);
        // Every event passes on unchanged; the filter only watches.
        return QObject::eventFilter(watched, event);
    }

private:
    ComputerMenuController& menu_;
};

ComputerMenuController::ComputerMenuController(std::weak_ptr<ViewerController> viewerController, int64_t flavour,
                                               QWidget* parent)
    : VuPopoverV2(parent),
      viewerController_(std::move(viewerController)),
      description_(WindowBarsRules::computerMenuDescription(flavour)) {}

ComputerMenuController::~ComputerMenuController() {
    // The controller's count must not keep a menu that is gone.
    if (popover()) popover()->removeEventFilter(visibilityFilter_);
    // A menu destroyed while open still tells the controller it closed, which keeps popoverOpened
    // and popoverClosed paired.
    setShown(false);
}

void ComputerMenuController::loadView() {
    const auto layout = WindowBarsRules::computerMenuLayout(description_);
    auto* container = new VuPopoverView(this);
    int row = 0;
    // Each entry takes the next row, so the height is rows times 22: four entries give 88, the
    // smallest layout gives 44.
    const auto entry = [&](void (ComputerMenuController::*click)()) {
        auto* button = new VuMenuButton(container);
        button->setGeometry(0, row++ * kEntryHeight, kEntryWidth, kEntryHeight);
        if (click) QObject::connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return button;
    };
    // Emergency restart and restart or shut down are always present; their clicks are wired in
    // onViewDidLoad.
    emergencyRebootBtn_ = entry(nullptr);
    restartAndShutdownBtn_ = entry(nullptr);
    if (layout.hasRequestAdminPrivileges) {
        requestAdminPrivilegesBtn_ = entry(&ComputerMenuController::requestAdminPrivilegesClick);
    }
    if (layout.hasAddToMyPCs) addToMyPCsBtn_ = entry(&ComputerMenuController::addToMyPcsClick);
    container->setGeometry(0, 0, kEntryWidth, row * kEntryHeight);
    resize(kEntryWidth, row * kEntryHeight);
}

void ComputerMenuController::onViewDidLoad() {
    VuPopoverV2::onViewDidLoad();
    // Emergency restart and the restart panel are session commands.
    QObject::connect(emergencyRebootBtn_, &QPushButton::clicked, this, [this] {
        performAction(kEmergencyRestartCode);
        CloseAll();
    });
    QObject::connect(restartAndShutdownBtn_, &QPushButton::clicked, this, [this] {
        performAction(kRestartPanelCode);
        CloseAll();
    });
    translateMenu();
    checkIfNeedsToBeResized();
}

void ComputerMenuController::translateMenu() {
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    emergencyRebootBtn_->translate(text(VuLanguage::get("emergency_restart")));
    restartAndShutdownBtn_->translate(text(VuLanguage::get("restartshutdown")));
    if (requestAdminPrivilegesBtn_) {
        requestAdminPrivilegesBtn_->translate(text(VuLanguage::get("request_admin_privileges")));
    }
    if (addToMyPCsBtn_) addToMyPCsBtn_->translate(text(VuLanguage::get("menu.computer.title.add-to-my-pcs")));
}

void ComputerMenuController::showPopup(QWidget* sender) {
    VuPopoverV2::showPopup(sender);
    // The filter is installed only once, at the first opening that has a popup window.
    if (popover() && !visibilityFilter_) {
        visibilityFilter_ = new VisibilityFilter(*this);
        popover()->installEventFilter(visibilityFilter_);
        // The first showing happened before the filter was there.
        setShown(popover()->isVisible());
    }
    const auto controller = viewerController_.lock();
    const auto session = controller ? controller->sessionData() : nullptr;
    // With no session, the remote user counts as having no administrator rights.
    const bool userHasAdmin = session && session->agent()->UserHasAdmin;
    const auto entries = WindowBarsRules::computerMenuEntries(
        controller ? controller->GetPermissions() : SessionPermissions{}, userHasAdmin, FAddToMyPCsEnabled_);
    emergencyRebootBtn_->setEnabled(entries.emergencyRestart);
    restartAndShutdownBtn_->setEnabled(entries.restartShutdown);
    if (requestAdminPrivilegesBtn_) requestAdminPrivilegesBtn_->setEnabled(entries.requestAdminPrivileges);
    if (addToMyPCsBtn_) addToMyPCsBtn_->setEnabled(entries.addToMyPCs);
}

void ComputerMenuController::performAction(int64_t code) {
    // With the controller gone, the click does nothing.
    if (const auto controller = viewerController_.lock()) {
        controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(code);
    }
}

void ComputerMenuController::requestAdminPrivilegesClick() {
    performAction(kRequestAdminRightsCode);
    CloseAll();
}

void ComputerMenuController::addToMyPcsClick() {
    // An exception from the controller is logged, and the menu still closes.
    try {
        if (const auto controller = viewerController_.lock()) controller->handleAddToMyPcs();
    } catch (const std::exception& exception) {
        noxa::log::error("ComputerMenuController::addToMyPcsClick - Exception - {}", exception.what());
    }
    CloseAll();
}

void ComputerMenuController::setShown(bool shown) {
    // Repeated show or hide reports are dropped, so the controller hears each change only once.
    if (shown == shown_) return;
    shown_ = shown;
    const auto controller = viewerController_.lock();
    if (!controller) return;
    if (shown) {
        controller->popoverOpened();
    } else {
        controller->popoverClosed();
    }
}

}  // namespace viewer
