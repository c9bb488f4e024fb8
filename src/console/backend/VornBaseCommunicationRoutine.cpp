/*
 * Supplies the parameters and URL shared by every back-end routine, and keeps the answer the
 * runner hands back, parsed by the subclass's makeResponse into its own response type.
 */
#include "console/backend/VornBaseCommunicationRoutine.h"

#include "console/backend/ComServerAnswer.h"
#include "console/backend/VuComServerComm.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"

namespace console {

VornBaseCommunicationResponse::VornBaseCommunicationResponse(std::string_view response)
    : isSucceed_(responseWithSuccess(response)), errorMessage_(responseWithVariableValue(response, "errormsg")) {}

VornBaseCommunicationRoutine::Params VornBaseCommunicationRoutine::requestParameters() const {
    Params params = globalParameters();
    // Each layer overwrites same-named keys of the one before, so a routine's own "lang" replaces
    // the global one.
    for (auto& [name, value] : userDataParameters()) params[name] = value;
    for (auto& [name, value] : requestSpecificParameters()) params[name] = value;
    return params;
}

std::string VornBaseCommunicationRoutine::requestURL() const {
    return noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL().value_or(std::string());
}

VornBaseCommunicationRoutine::Params VornBaseCommunicationRoutine::userDataParameters() const {
    const auto data = userData_.lock();
    // Once the session data is released, no credentials are sent.
    if (!data) return {};
    return {{"username", data->username()}, {"loginkey", data->loginKey()}};
}

VornBaseCommunicationRoutine::Params VornBaseCommunicationRoutine::globalParameters() {
    return {{"version", kVersion},
            {"console_type", kConsoleType},
            {"lang", VuComServerComm::languageCode()},
            {"console_version", noxa::Bundle::appVersion()}};
}

void VornBaseCommunicationRoutine::handleResponseString(const std::string& response) {
    // Replaces any earlier answer; the subclasses' typedResponse casts this object back to the
    // type their makeResponse built.
    response_ = makeResponse(response);
}

}  // namespace console
