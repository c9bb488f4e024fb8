/*
 * Builds the tagged parameter text sent with commands: a service by its sn plus a start mode when
 * one is set, a process by its pid.
 */
#include "viewer/sysinfo/NoxaSystemInfoCommand.h"

namespace viewer {

std::string NoxaSystemInfoServiceCommand::parametersForService(const SystemInfoService& service) const {
    std::string out = "<service_name>" + service.sn + "</service_name>";
    if (startMode_) out += "<start_mode>" + *startMode_ + "</start_mode>";
    return out;
}

std::string NoxaSystemInfoProcessCommand::parametersForProcess(const SystemInfoProcess& process) const {
    return "<pid>" + process.p.value_or("") + "</pid>";
}

}  // namespace viewer
