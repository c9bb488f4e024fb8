#pragma once

#include <QWidget>

#include <memory>

#include "viewer/app/ViewerController.h"

class QCloseEvent;
class QLabel;

namespace viewer {

// The session window on screen: the launch flavour's loading label and the
// session's state. Its close button goes to the controller, which asks
// before ending the session.
//
// Threads: main thread only.
class ViewerWindow final : public QWidget, public ViewerController::View {
public:
    explicit ViewerWindow(std::weak_ptr<ViewerController> controller);

    void show(bool bringToFront) override;
    void setLoadingViewerType(const std::string& text) override;
    void setStatusText(const std::string& text) override;
    void setComputerName(const std::string& name) override;
    void showAlert(const std::string& title, const std::string& text, const std::string& buttonTitle,
                   std::function<void()> onClick) override;
    void askToCloseSession(std::function<void(bool close)> answer) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const std::weak_ptr<ViewerController> controller_;
    QLabel* loadingViewerType_;
    QLabel* status_;
};

}  // namespace viewer
