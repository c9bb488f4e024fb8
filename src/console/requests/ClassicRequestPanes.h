#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/backend/VornRequestCommunicationRoutinesController.h"
#include "console/backend/VornTechSessionsController.h"
#include "console/requests/VornActiveRequestsController.h"
#include "console/requests/VornNotificationsController.h"

namespace console {

struct UserData;

// What the classic console window's request panes ask of their owner, and
// what the owner asks of them. The panes are windows; their owner, the
// requests coordinator, is not, so it drives them through these
// interfaces (and tests drive it through fakes of them).

// ---- the request list

class VornRequestsListViewControllerDelegate {
public:
    virtual ~VornRequestsListViewControllerDelegate() = default;
    // A request was selected, or none (`request` null).
    virtual void requestsListViewControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& request) = 0;
    // The session data the rows act with.
    virtual std::shared_ptr<UserData> getUserData() = 0;
    // An update was applied; `count` rows are listed now.
    virtual void requestsListViewControllerDidUpdatedList(size_t count) = 0;
};

class VornRequestListPane : public VornNotificationsControllerDelegate {
public:
    ~VornRequestListPane() override = default;
    virtual void setDelegate(VornRequestsListViewControllerDelegate* delegate) = 0;
    // The runner on which a row's transfer button asks for destinations.
    virtual void setRoutinesController(std::weak_ptr<VornRequestCommunicationRoutinesController> runner) = 0;
    virtual void handleUpdate(const VornRequestsUpdate& update) = 0;
    virtual void deselectAll() = 0;
};

// ---- the details pane

class VornRequestDetailsViewControllerDelegate {
public:
    virtual ~VornRequestDetailsViewControllerDelegate() = default;
    virtual bool requestDetailsViewControllerCanDecline() = 0;
    virtual void requestDetailsViewControllerDidSelectAccept() = 0;
    // Sent only after the technician confirmed.
    virtual void requestDetailsViewControllerDidSelectDecline() = 0;
    virtual void requestDetailsViewControllerDidSelectGetDepartmentTechs() = 0;
};

class VornRequestDetailsPane {
public:
    virtual ~VornRequestDetailsPane() = default;
    virtual void setDelegate(VornRequestDetailsViewControllerDelegate* delegate) = 0;
    // Shows the request, or hides the pane for none.
    virtual void setRequestData(const std::shared_ptr<VornRequestData>& request) = 0;
    virtual std::shared_ptr<VornRequestData> requestData() const = 0;
    virtual void handleUpdate(const VornRequestsUpdate& update) = 0;
};

// ---- the online technicians

class VornTechSessionsPane {
public:
    virtual ~VornTechSessionsPane() = default;
    virtual void processUpdate(const VornTechSessionsUpdate& update) = 0;
};

// ---- the transfer window

class VornRequestTransferWindowControllerDelegate {
public:
    virtual ~VornRequestTransferWindowControllerDelegate() = default;
    // `type` 0 the global queue, 1 a department, 2 a technician.
    virtual void requestTransferWindowControllerDidConfirmTransferRecepient(unsigned type, const std::string& requestId,
                                                                          const std::string& identifier) = 0;
    virtual void requestTransferWindowControllerDidCancel() = 0;
};

class VornRequestTransferPane {
public:
    virtual ~VornRequestTransferPane() = default;
    virtual void setDelegate(VornRequestTransferWindowControllerDelegate* delegate) = 0;
    virtual void setTransferCanBeUrgent(bool canBeUrgent) = 0;
    virtual void setTransferData(const std::vector<TransferDestinationItem>& destinations) = 0;
    virtual void setRequestId(const std::string& requestId) = 0;
    virtual void setUrgent(bool urgent) = 0;
    virtual bool urgent() const = 0;
    virtual std::string comment() const = 0;
    // Opens the window over the list's window with an empty comment, and
    // closes it.
    virtual void beginSheet() = 0;
    virtual void endSheet() = 0;
};

// ---- alerts and the browser

// An alert of the classic windows: texts already in the current language,
// the buttons in order.
struct ClassicAlert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
    // The alert picture it names ("ErrorIcon.png"); none: the program's
    // own icon.
    std::string icon;
};

class ClassicAlertPresenter {
public:
    virtual ~ClassicAlertPresenter() = default;
    // Shows the alert as a sheet on the list's window; `completion` (when
    // set) gets the index of the pressed button, the first 0.
    virtual void showAlert(const ClassicAlert& alert, std::function<void(int button)> completion) = 0;
    // Opens a web address in the default browser.
    virtual void openURL(const std::string& url) = 0;
};

}  // namespace console
