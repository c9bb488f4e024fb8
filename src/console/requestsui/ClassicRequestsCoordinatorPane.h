#pragma once

#include <QPointer>

#include <memory>
#include <string>

#include "console/legacyui/ConsoleControllerPanes.h"
#include "console/requests/VornRequestsCoordinatorController.h"

class QWidget;

namespace console {

class ClassicTechSessionsPane;
class GeneratePIN;
class VornRequestDetailsViewController;
class VornRequestListViewController;
class VornRequestTransferWindowController;
class VornTechSessionsView;

// The classic console window's request panes, made together: the requests
// coordinator over the request list, the details pane, the online
// technicians and the transfer window, and the new-session form. The
// window takes the four views into its tabs; the transfer window opens
// over `window`, or over the window that holds the request list.
//
// Threads: main thread only.
class ClassicRequestsCoordinatorPane final : public RequestsCoordinatorPane {
public:
    struct Services {
        // The technician web-service page; empty: the endpoints manager's.
        std::string webServiceURL;
        // By default the installed one.
        std::shared_ptr<platform::UserNotificationCenter> notificationCenter;
    };

    ClassicRequestsCoordinatorPane(const std::shared_ptr<UserData>& userData, QWidget* window, Services services = {});
    ~ClassicRequestsCoordinatorPane() override;

    // The panes for the classic console window's factory.
    static ConsoleRequestsPaneParts makeRequestsPanes(const std::shared_ptr<UserData>& userData,
                                                      Services services = {});

    void setDelegate(VornRequestsCoordinatorControllerDelegate* delegate) override;
    void setUserData(std::shared_ptr<UserData> userData) override;
    void handleRawRequestsResponse(const std::string& response) override;
    // The request list clears its selection.
    void clearSelection() override;
    // The new-session form shows its form again and hides its result.
    void showNewSessionForm() override;
    // The new-session form goes back to its default queue with empty
    // fields.
    void clearNewSessionFields() override;

    QWidget* requestsList() const;
    QWidget* newSessionForm() const;
    QWidget* techSessions() const;
    QWidget* requestDetails() const;

    const std::shared_ptr<VornRequestsCoordinatorController>& coordinator() const { return coordinator_; }
    const std::shared_ptr<VornRequestListViewController>& list() const { return list_; }
    const std::shared_ptr<VornRequestDetailsViewController>& details() const { return details_; }
    const std::shared_ptr<ClassicTechSessionsPane>& techs() const { return techs_; }
    const std::shared_ptr<VornRequestTransferWindowController>& transfer() const { return transfer_; }
    GeneratePIN* generatePIN() const;

private:
    std::shared_ptr<VornRequestListViewController> list_;
    std::shared_ptr<VornRequestDetailsViewController> details_;
    QPointer<VornTechSessionsView> techsView_;
    std::shared_ptr<ClassicTechSessionsPane> techs_;
    std::shared_ptr<VornRequestTransferWindowController> transfer_;
    QPointer<GeneratePIN> generatePIN_;
    std::shared_ptr<VornRequestsCoordinatorController> coordinator_;
};

}  // namespace console
