#pragma once

#include <memory>

#include "console/appui/NoxaMainViewTabController.h"
#include "console/requestsui/RequestsTabHost.h"

namespace console {

class NoxaConsoleAppController;
class NoxaRequestTabView;

// The main window's requests tab: the new-session form and the request
// list, with the application controller as their host (its requests
// controller, session data and internal paths).
//
// Threads: main thread only.
class NoxaRequestsTab final : public NoxaMainViewTabController, public RequestsTabHost {
public:
    NoxaRequestsTab();
    ~NoxaRequestsTab() override;

    bool checkAppPathOwnershipAndProcessIfCan(const std::string& path) override;
    NoxaRequestTabView* tabView() const;

    std::shared_ptr<NoxaRequestsController> requestsController() override;
    std::shared_ptr<UserData> sessionData() override;
    bool showPath(const std::string& path) override;
    std::string webServiceURL() override;
    void openAddress(const std::string& url) override;
    std::optional<std::string> myTechId() override;

protected:
    std::unique_ptr<QWidget> loadView() override;

private:
    std::shared_ptr<NoxaConsoleAppController> controller() const;
};

}  // namespace console
