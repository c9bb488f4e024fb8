#include "viewer/session/ServerSessionData.h"

namespace viewer {

std::string ServerSessionData::GetServerPasswd() const {
    const auto entries = servers.get();
    if (entries.empty()) return "";
    return entries.front().ServerPasswd.value_or("");
}

RequestDetailsModel ServerSessionData::requestDetailsModel() const {
    const CustomerRequestInfo request = customerRequest.get();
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
