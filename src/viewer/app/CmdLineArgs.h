#pragma once

#include <cstdint>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// The parsed launch values of a link session, each absent when the launch
// did not give it. The launcher fills it from the launch argument list
// after validating the signed values.
struct CmdLineArgs {
    OptionalText ServerUID;
    OptionalText RequestKey;
    OptionalText Timestamp;
    // The request signature.
    OptionalText RegSig;
    OptionalText ExternalSessionID;
    OptionalText ExternalTaskID;
    OptionalText TechName;
    OptionalText DeviceName;
    // The device-management server's URL.
    OptionalText HubfoldURL;
    // The monitoring product's web-service URL.
    OptionalText TVScUrl;
    // Seconds; 0 when absent.
    int32_t SessionInactivityTimeout = 0;
    // A background session of the monitoring product.
    bool IsQUIL = false;
};

}  // namespace viewer
