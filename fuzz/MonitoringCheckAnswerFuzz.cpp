// The monitoring web service's answer to a check submission: its HTTP
// status and body decide whether the check counts as created.
//
// Input: the status as a 16-bit little-endian number, then the body.

#include "FuzzTarget.h"
#include "fixtures/MonitoringServiceAnswers.h"
#include "viewer/sysinfo/MonitoringChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const int64_t status = input.u16();
    const std::string body(fuzz::textOf(input.rest()));
    const bool accepted = viewer::monitoringCheckAccepted(status, body);
    fuzz::check(!accepted || (status >= 200 && status <= 299), "only a 2xx answer creates a check");
    fuzz::check(!viewer::monitoringCheckAccepted(status, body + "<soap:Fault>"), "a fault always refuses the check");
    fuzz::check(!viewer::monitoringCheckAccepted(status, "<Fault/>" + body), "a fault always refuses the check");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const std::string& name, const fixtures::MonitoringServiceAnswer& answer) {
        noxa::Bytes bytes{uint8_t(answer.status & 0xFF), uint8_t(answer.status >> 8)};
        bytes.insert(bytes.end(), answer.body.begin(), answer.body.end());
        return fuzz::Seed{name, bytes};
    };
    return {seed("created", fixtures::monitoringCheckCreated()),
            seed("fault-200", fixtures::monitoringCheckFault()),
            seed("fault-500", fixtures::monitoringCheckFault(500)),
            seed("server-error", fixtures::monitoringServiceError())};
}
