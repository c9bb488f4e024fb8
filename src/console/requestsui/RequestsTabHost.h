#pragma once

#include <memory>
#include <optional>
#include <string>

namespace console {

class NoxaRequestsController;
struct UserData;

// What the requests tab asks of the application: the requests controller
// and the session data of the signed-in technician, internal paths, the
// technician web service's page and the opening of back-end addresses.
class RequestsTabHost {
public:
    virtual ~RequestsTabHost() = default;
    // None while no technician is signed in.
    virtual std::shared_ptr<NoxaRequestsController> requestsController() = 0;
    virtual std::shared_ptr<UserData> sessionData() = 0;
    virtual bool showPath(const std::string& path) = 0;
    // Empty: the endpoints manager's page.
    virtual std::string webServiceURL() = 0;
    // Opens an http or https address in the browser, a mail link in the
    // mail program.
    virtual void openAddress(const std::string& url) = 0;
    // The technician's id as the settings keep it ("my_tech_id").
    virtual std::optional<std::string> myTechId() = 0;
};

}  // namespace console
