/*
 * Shows the controller's remote screen through a `RemoteDesktop` view. Two adapter classes pass
 * requests from the view and from the monitors window to the controller. The controller is held
 * weakly, and the adapters return empty defaults once it is gone. The pane forwards drawing,
 * cursor and view-choice calls to the view, and keeps the last frame for the monitors window. It
 * also rebuilds the keyboard manager on each setup and makes the options and monitors windows on
 * demand. The view is a Qt child of `tabParent` rather than owned by the pane, so the destructor
 * detaches the view's callbacks from it.
 */
#include "viewer/app/sessionwindow/RemoteScreenPane.h"

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "noxautils/log/Log.h"
#include "platform/qt/X11KeyboardGrab.h"
#include "platform/qt/X11KeyboardLayout.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/input/KeyboardLayout.h"
#include "viewer/screenui/AdvancedOptionsWindowController.h"
#include "viewer/screenui/MonitorsViewController.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/screenui/RemoteDesktopImageView.h"

namespace viewer {

// Hands the remote-desktop view's mouse records to the controller.
class RemoteScreenPane::MouseOrders final : public RemoteDesktop::Delegate {
public:
    explicit MouseOrders(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    // The mouse order is dropped when the controller is gone.
    void SendMouseOrder(uint32_t order, double x, double y, uint32_t data) override {
        if (const auto controller = controller_.lock()) controller->SendMouseOrder(order, x, y, data);
    }
    DesktopMapping desktopMapping() override {
        const auto controller = controller_.lock();
        // A default-built mapping stands in when the controller is gone.
        return controller ? controller->desktopMapping() : DesktopMapping{};
    }

private:
    const std::weak_ptr<ViewerController> controller_;
};

// What the monitors window asks of the controller, and its live picture.
class RemoteScreenPane::MonitorsHost final : public MonitorsWindowHost {
public:
    MonitorsHost(RemoteScreenPane& pane, std::weak_ptr<ViewerController> controller)
        : pane_(pane), controller_(std::move(controller)) {}

    void changeMonitorsButtonsStatus(bool enable) override {
        if (const auto controller = controller_.lock()) controller->changeMonitorsButtonsStatus(enable);
    }
    bool isRemoteDesktopActive() override {
        const auto controller = controller_.lock();
        return controller && controller->isRemoteDesktopActive();
    }
    std::optional<uint8_t> screenImageFormat() override {
        const auto controller = controller_.lock();
        return controller ? controller->screenImageFormat() : std::nullopt;
    }
    // Shares the pane's last frame, which is null before the first draw.
    std::shared_ptr<const ScreenFrame> liveFrame() override { return pane_.lastFrame_; }

private:
    RemoteScreenPane& pane_;
    const std::weak_ptr<ViewerController> controller_;
};

RemoteScreenPane::RemoteScreenPane(QWidget& window, QWidget* tabParent, std::weak_ptr<ViewerController> controller)
    : window_(window), controller_(controller), mouseOrders_(std::make_unique<MouseOrders>(controller)) {
    // The view looks up its texts by language key through this lambda.
    view_ = new RemoteDesktop(
        mouseOrders_.get(), [](const std::string& key) { return VuLanguage::get(key); }, tabParent);
    // Dropped files go to the remote computer through file transfer.
    view_->imageView()->SetOnDraggFilesBlock([controller](const std::vector<std::string>& paths) {
        if (const auto owner = controller.lock()) owner->filesDropped(paths, ViewerController::DropTarget::RemoteScreen);
    });
}

RemoteScreenPane::~RemoteScreenPane() {
    // The view outlives the pane: it must not call the gone delegate.
    view_->setDelegate(nullptr);
    // An empty function clears the drop callback.
    view_->imageView()->SetOnDraggFilesBlock({});
    // The monitors window lives in a window of its own, parented to the
    // session window.
    monitorsWindow_.reset();
}

void RemoteScreenPane::resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                                  bool first) {
    view_->resetImage(static_cast<int32_t>(width), static_cast<int32_t>(height), screenWidth, screenHeight, first);
}

void RemoteScreenPane::drawFrame(std::shared_ptr<const ScreenFrame> frame) {
    // The frame is kept here before it is moved into the view.
    lastFrame_ = frame;
    view_->DrawOnSublayer(std::move(frame));
}

void RemoteScreenPane::showRemoteCursor(bool visible) { view_->handleShowRemoteCursor(visible); }

void RemoteScreenPane::setRemoteCursorImage(noxa::Bytes pixels, int32_t width, int32_t height, int32_t hotspotX,
                                            int32_t hotspotY) {
    view_->HandleMouseImage(pixels, width, height, hotspotX, hotspotY);
}

void RemoteScreenPane::moveRemoteCursor(double x, double y) { view_->remoteMouseMovedToPosition(x, y); }

void RemoteScreenPane::setupKeyboard(const ViewerController::KeyboardSetup& setup) {
    // The old translation goes first: it gives back the keyboard when it
    // goes, and the grab is one for the whole application, so the new one
    // must take it after that.
    view_->setKeyboardManager(nullptr);
    // When the X11 layout names cannot be read, empty names are used.
    const KeyboardLayout::Names names = platform::x11KeyboardLayoutNames().value_or(KeyboardLayout::Names{});
    // The keyboard grab is tied to the session window, not to the view.
    auto manager = std::make_unique<KeyboardManager>(setup.delegate, setup.controlMode, setup.mappingMode,
                                                     setup.isWindowsSession, KeyboardLayout::create(names),
                                                     std::make_unique<platform::X11KeyboardGrab>(&window_));
    // Set before the manager is handed over to the view.
    manager->unicodeEnabled = setup.unicodeEnabled;
    view_->setKeyboardManager(std::move(manager));
}

void RemoteScreenPane::pauseKeyboardControlMode(bool pause) {
    // With no keyboard manager, this does nothing.
    if (auto* keyboard = view_->keyboardManager()) keyboard->pauseKeyboardControlMode(pause);
}

void RemoteScreenPane::toggleControlMode() {
    if (auto* keyboard = view_->keyboardManager()) keyboard->handleControlModeChangeRequest();
}

void RemoteScreenPane::setFitToWindow(bool fit) {
    // The view's size is recomputed for the new fitting mode.
    view_->setFitToWindow(fit);
    view_->adjustSize();
}

void RemoteScreenPane::showAdvancedOptions(const AdvancedOptionsModel& model,
                                           std::function<void(const AdvancedOptionsModel&)> onSubmit) {
    // Replacing the pointer destroys the earlier options window controller.
    advancedOptions_ = std::make_unique<AdvancedOptionsWindowController>(&window_, std::move(onSubmit));
    advancedOptions_->showViewWithModel(model);
}

void RemoteScreenPane::toggleMonitorsWindow() {
    const auto controller = controller_.lock();
    const auto model = controller ? controller->monitorsModel() : nullptr;
    // With no controller or no model, nothing happens and an open window stays as it is.
    if (!model) return;
    // A new connection brings a new model: the window follows it.
    if (!monitorsWindow_ || monitorsModel_.lock() != model) {
        // The host is made once and shared by every monitors window.
        if (!monitorsHost_) monitorsHost_ = std::make_shared<MonitorsHost>(*this, controller_);
        monitorsWindow_ = std::make_unique<MonitorsViewController>(&window_, monitorsHost_, model);
        monitorsModel_ = model;
        // The model is given the new window's bridge to report to.
        model->SetMonitorsViewController(monitorsWindow_->viewBridge());
    }
    // The same call opens a closed window and closes an open one.
    monitorsWindow_->HandleMonitorsClick();
}

void RemoteScreenPane::dismissMonitorsWindow() {
    // Does nothing when no monitors window was ever made.
    if (monitorsWindow_) monitorsWindow_->DismissWindow();
}

}  // namespace viewer
