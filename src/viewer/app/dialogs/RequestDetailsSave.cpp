/*
 * Posts edited request details to the back end and turns its answer into saved or not. formFields
 * orders the post's parameters, emailAcceptable gates the post, and save replaces the current
 * connection before posting. Both delegate callbacks compare the calling client with that
 * connection, so only the latest save reports through the owner's handler. The preferred port is
 * forwarded from every answer, current or not.
 */
#include "viewer/app/dialogs/RequestDetailsSave.h"

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// False for none and for text without content, so absent and blank details are both left out of
// the post.
bool hasContent(const OptionalText& text) { return text && noxa::hasContent(*text); }

std::string trimmedSpacesAndTabs(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::pair<std::string, OptionalText>> RequestDetailsSave::formFields(const ServerSessionData& session,
                                                                                 const RequestDetailsModel& model) {
    const auto launched = session.launch();
    std::vector<std::pair<std::string, OptionalText>> fields = {
        {"username", launched->Username},
        {"loginkey", launched->LoginKey},
        {"idrequest", session.RequestID()},
        {"action", std::string(kAction)},
    };
    // The name goes in whenever the customer number has content, even if the name itself is none
    // or blank.
    if (hasContent(model.CustomerNumber)) fields.emplace_back("customername", model.Name);
    const std::pair<const char*, const OptionalText*> details[] = {
        {"customeremail", &model.Email},         {"customernumber", &model.CustomerNumber},
        {"computername", &model.ComputerName},   {"computerdomain", &model.Domain},
        {"requestdescription", &model.ProblemDescription}, {"notes", &model.Notes},
    };
    for (const auto& [name, value] : details) {
        if (hasContent(*value)) fields.emplace_back(name, *value);
    }
    return fields;
}

bool RequestDetailsSave::emailAcceptable(const OptionalText& email) {
    const std::string trimmed = trimmedSpacesAndTabs(email.value_or(""));
    return !noxa::hasContent(trimmed) || noxa::isValidEmail(trimmed);
}

bool RequestDetailsSave::save(const ServerSessionData& session, const RequestDetailsModel& model,
                              const std::string& comserverURL, uint32_t port) {
    // The connection is replaced before the e-mail check, so a rejected save still makes any
    // earlier save's answer be ignored. weak_from_this is empty unless this object is owned by a
    // shared_ptr.
    saveDetailsConnection_ = std::make_shared<VuComServerComm>(weak_from_this(), comserverURL, kPage, port);
    if (!emailAcceptable(model.Email)) {
        log::error("ViewerController::saveCustomerDetailsWithModel - Invalid e-mail address");
        return false;
    }
    for (const auto& [name, value] : formFields(session, model)) saveDetailsConnection_->addParam(name, value);
    saveDetailsConnection_->postDataAsync();
    return true;
}

void RequestDetailsSave::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                         uint32_t preferredPort) {
    // This runs before the identity check, so answers of replaced connections still update the
    // port.
    if (preferredPort != 0 && owner_.setPreferredPort) owner_.setPreferredPort(preferredPort);
    // An empty answer to the current save calls no handler at all.
    if (&client != saveDetailsConnection_.get() || responseText.empty()) return;
    int32_t result = 0;
    // A missing "result" leaves 0, which reads as not saved.
    noxa::VuSimpleXML::FindVariableInt(responseText, "result", result, 0);
    if (owner_.handleSaveCustomerDetailsResult) owner_.handleSaveCustomerDetailsResult(result == 1);
}

void RequestDetailsSave::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    if (&client != saveDetailsConnection_.get()) return;
    log::error("ViewerController::VuComServerCommRequestFailed - Failed to save request details: {}", responseCode);
    if (owner_.handleSaveCustomerDetailsResult) owner_.handleSaveCustomerDetailsResult(false);
}

}  // namespace viewer
