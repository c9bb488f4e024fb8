/*
 * Combines the records of two or three owners by their stamps. Each reader takes snapshots of the
 * records and returns the value from the record with the highest stamp. For example, a launch
 * stamp of 3 and a lookup stamp of 5 give the lookup's value. The other readers take a single
 * field from the lookup answer.
 */
#include "viewer/session/ServerSessionData.h"

namespace viewer {

OptionalText ServerSessionData::RequestKey() const {
    const auto launched = launch();
    const auto answered = lookup();
    // The comparison is strict, so equal stamps, such as 0 when neither owner wrote, keep the
    // launch's value.
    return answered->requestStamp > launched->requestStamp ? answered->RequestKey : launched->RequestKey;
}

OptionalText ServerSessionData::RequestID() const {
    const auto launched = launch();
    const auto answered = lookup();
    return answered->requestStamp > launched->requestStamp ? answered->RequestID : launched->RequestID;
}

SessionPermissions ServerSessionData::permissions() const {
    const auto launched = launch();
    const auto answered = lookup();
    const auto agentSide = agent();
    const SessionPermissions* latest = &launched->permissions;
    uint64_t stamp = launched->permissionsStamp;
    if (answered->permissionsStamp > stamp) {
        latest = &answered->permissions;
        stamp = answered->permissionsStamp;
    }
    // The agent's set wins only over the winner so far. For example, launch 2, lookup 0 and agent
    // 1 keep the launch's set.
    if (agentSide->permissionsStamp > stamp) latest = &agentSide->permissions;
    SessionPermissions result = *latest;
    // IsQUIL always comes from the launch, whichever set won.
    result.IsQUIL = launched->IsQUIL;
    return result;
}

std::string ServerSessionData::GetServerPasswd() const {
    const auto answered = lookup();
    if (answered->servers.empty()) return "";
    // A first entry without a password also gives "".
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
