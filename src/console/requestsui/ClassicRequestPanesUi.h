#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "console/backendui/VornTechSessionsViewController.h"
#include "console/requests/ClassicRequestPanes.h"

namespace console {

// The online technicians' view as a pane of the requests coordinator.
class ClassicTechSessionsPane final : public VornTechSessionsPane {
public:
    explicit ClassicTechSessionsPane(VornTechSessionsView* view) : controller_(view) {}
    void processUpdate(const VornTechSessionsUpdate& update) override { controller_.processUpdate(update); }
    VornTechSessionsViewController& controller() { return controller_; }

private:
    VornTechSessionsViewController controller_;
};

// The coordinator's alerts as sheets on the request list's window, and web
// addresses opened in the default browser (http and https only).
class ClassicSheetAlerts final : public ClassicAlertPresenter {
public:
    explicit ClassicSheetAlerts(QWidget* window) : window_(window) {}
    void showAlert(const ClassicAlert& alert, std::function<void(int button)> completion) override;
    void openURL(const std::string& url) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace console
