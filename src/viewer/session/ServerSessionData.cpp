#include "viewer/session/ServerSessionData.h"

namespace viewer {

OptionalText ServerSessionData::RequestKey() const {
    const auto launched = launch();
    const auto answered = lookup();
    return answered->requestStamp > launched->requestStamp ? answered->RequestKey : launched->RequestKey;
}

OptionalText ServerSessionData::RequestID() const {
    const auto launched = launch();
    const auto answered = lookup();
    return answered->requestStamp > launched->requestStamp ? answered->RequestID : launched->RequestID;
}

SessionPermissions ServerSessionData::permissions() const {
    const auto answered = lookup();
    const auto agentSide = agent();
    SessionPermissions result =
        agentSide->permissionsStamp > answered->permissionsStamp ? agentSide->permissions : answered->permissions;
    result.IsQUIL = launch()->IsQUIL;
    return result;
}

std::string ServerSessionData::GetServerPasswd() const {
    const auto answered = lookup();
    if (answered->servers.empty()) return "";
    return answered->servers.front().ServerPasswd.value_or("");
}

RequestDetailsModel ServerSessionData::requestDetailsModel() const {
    const auto answered = lookup();
    const CustomerRequestInfo& request = answered->customerRequest;
    RequestDetailsModel details;
    details.Name = request.customerName;
    details.Email = request.customerEmail;
    details.CustomerNumber = request.customerNumber;
    details.ComputerName = request.computerName;
    details.Domain = request.computerDomain;
    details.ProblemDescription = request.problemDescription;
    return details;
}

}  // namespace viewer
