#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "viewer/backend/VuComServerComm.h"
#include "viewer/session/SessionRecords.h"

namespace viewer {

class ServerSessionData;

// The save of the edited request details through the back end's
// "save_session_info.php" (action "save_request"). One save at a time: a
// new save replaces the call of the one before, whose answer is then
// ignored. The answer's "result" reads as an integer; 1 means saved.
//
// Threads: main thread only; the answers arrive there too.
class RequestDetailsSave : public VuComServerCommDelegate, public std::enable_shared_from_this<RequestDetailsSave> {
public:
    static constexpr const char* kPage = "save_session_info.php";
    static constexpr const char* kAction = "save_request";

    struct Owner {
        // The answer of the current save: saved or not. A failed post
        // answers false.
        std::function<void(bool saved)> handleSaveCustomerDetailsResult;
        // Any answer's port, when it names one.
        std::function<void(uint32_t port)> setPreferredPort;
    };

    explicit RequestDetailsSave(Owner owner) : owner_(std::move(owner)) {}

    // The post's fields in order: the session's user name, login key and
    // request ID, the action, then each detail that has content (the
    // customer's name only with a customer number).
    static std::vector<std::pair<std::string, OptionalText>> formFields(const ServerSessionData& session,
                                                                        const RequestDetailsModel& model);
    // An e-mail that is blank once spaces and tabs are trimmed, or a valid
    // address once trimmed.
    static bool emailAcceptable(const OptionalText& email);

    // Makes the call for `model` the current one; posts it unless the
    // e-mail is not acceptable, in which case false comes back and nothing
    // is posted.
    bool save(const ServerSessionData& session, const RequestDetailsModel& model, const std::string& comserverURL,
              uint32_t port);

    std::shared_ptr<VuComServerComm> saveDetailsConnection() const { return saveDetailsConnection_; }

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

private:
    Owner owner_;
    std::shared_ptr<VuComServerComm> saveDetailsConnection_;
};

}  // namespace viewer
