#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <string>

#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/widgets/ClickableImage.h"
#include "viewer/widgets/NoxaViewController.h"

class QVariantAnimation;

namespace viewer {

class NoxaButton;

// A ring with a gap that turns clockwise, one turn a second, while it is
// on screen: the overlay's sign that a reconnection is under way.
class NoxaReconnectSpinner final : public NoxaImageView {
public:
    explicit NoxaReconnectSpinner(QWidget* parent = nullptr);

    // Degrees turned so far, within one turn.
    double angle() const { return angle_; }
    bool isTurning() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startRotationAnimation();

    QVariantAnimation* rotation_ = nullptr;
    double angle_ = 0;
};

// The overlay that takes the session window's place when the connection
// ends: why it ended, a state image, the spinner while a reconnection is
// counted down, the main button and a second button. What it shows for a
// reason (`SessionWindowRules::reconnectPresentationFor`) and the countdown
// are the controller's; the buttons go back to it.
//
// Threads: main thread only.
class NoxaReconnectViewController final : public NoxaViewController {
public:
    explicit NoxaReconnectViewController(std::weak_ptr<ViewerController> delegate, QWidget* parent = nullptr);

    // What a reason shows; what the overlay leaves unset stays as an
    // earlier reason left it.
    void setReason(const ViewerController::ReconnectOverlay& overlay);
    // The countdown's text in place of the reason's.
    void updateTimingLabel(const std::string& text);

    QLabel* informativeTextField() const { return informativeTextField_; }
    NoxaButton* closeSessionButton() const { return closeSessionButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }
    // The state image's name; its picture when the resources hold one.
    QLabel* connectionImageView() const { return connectionImageView_; }
    std::string connectionImageName() const { return connectionImageName_; }
    NoxaReconnectSpinner* iconImageView() const { return iconImageView_; }

private:
    void didClickCloseButton();
    void didClickCancelButton();

    const std::weak_ptr<ViewerController> delegate_;
    QLabel* connectionImageView_;
    NoxaReconnectSpinner* iconImageView_;
    QLabel* informativeTextField_;
    NoxaButton* closeSessionButton_;
    NoxaButton* cancelButton_;
    std::string connectionImageName_;
};

}  // namespace viewer
