#pragma once

#include <functional>
#include <memory>

#include "noxautils/Bytes.h"
#include "viewer/app/sessionwindow/ViewerController.h"

class QWidget;

namespace viewer {

class AdvancedOptionsWindowController;
class MonitorsViewController;
class RemoteDesktop;
struct ScreenFrame;

// The session window's remote screen: the remote-desktop view with its
// mouse records to the controller, the picture drawn and the remote cursor,
// the keyboard translation and control mode, the view choices, the
// advanced screen options and the monitors window with its live picture.
// The controller decides; this shows what it decided.
//
// Threads: main thread only.
class RemoteScreenPane {
public:
    // The view is made with `tabParent` as its parent; `window` is the
    // session window, which the keyboard grab and the monitors and options
    // windows belong to.
    RemoteScreenPane(QWidget& window, QWidget* tabParent, std::weak_ptr<ViewerController> controller);
    ~RemoteScreenPane();
    RemoteScreenPane(const RemoteScreenPane&) = delete;
    RemoteScreenPane& operator=(const RemoteScreenPane&) = delete;

    RemoteDesktop* view() const { return view_; }

    void resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight, bool first);
    void drawFrame(std::shared_ptr<const ScreenFrame> frame);
    void showRemoteCursor(bool visible);
    void setRemoteCursorImage(noxa::Bytes pixels, int32_t width, int32_t height, int32_t hotspotX, int32_t hotspotY);
    void moveRemoteCursor(double x, double y);

    // A new keyboard translation, replacing the earlier one.
    void setupKeyboard(const ViewerController::KeyboardSetup& setup);
    void pauseKeyboardControlMode(bool pause);
    // Switches control mode on or off; a keyboard that cannot be taken
    // comes back as the permission sheet.
    void toggleControlMode();

    void setFitToWindow(bool fit);
    void showAdvancedOptions(const AdvancedOptionsModel& model,
                             std::function<void(const AdvancedOptionsModel&)> onSubmit);
    AdvancedOptionsWindowController* advancedOptions() const { return advancedOptions_.get(); }
    // Opens or closes the monitors window of the current connection's
    // monitors; a new connection's model gets a new window.
    void toggleMonitorsWindow();
    void dismissMonitorsWindow();
    MonitorsViewController* monitorsWindow() const { return monitorsWindow_.get(); }

private:
    class MouseOrders;
    class MonitorsHost;

    QWidget& window_;
    const std::weak_ptr<ViewerController> controller_;
    const std::unique_ptr<MouseOrders> mouseOrders_;
    RemoteDesktop* view_ = nullptr;
    // The last frame drawn, for the monitors window's live picture.
    std::shared_ptr<const ScreenFrame> lastFrame_;
    std::shared_ptr<MonitorsHost> monitorsHost_;
    std::unique_ptr<MonitorsViewController> monitorsWindow_;
    // The model the monitors window was made for.
    std::weak_ptr<MonitorsModel> monitorsModel_;
    // A new one each time the options open; the last one is kept until
    // then, or until the window goes.
    std::unique_ptr<AdvancedOptionsWindowController> advancedOptions_;
};

}  // namespace viewer
