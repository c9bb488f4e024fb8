#pragma once

#include <string>

#include "noxautils/Bytes.h"

namespace viewer {

// The remote monitors model's packets, both on "monitorsinfo", and the
// description of the local monitors. The subsystem creates the model once
// per connection.
class MonitorsReceiver {
public:
    virtual ~MonitorsReceiver() = default;

    // Monitor-change acknowledgement XML (95).
    virtual void HandleMonitorACK(noxa::ByteView data) = 0;
    // Monitor preview replies (305, 306).
    virtual void HandleMonitorPreviewResponse(noxa::ByteView data) = 0;
    // The technician's own monitors as XML, for the session events.
    virtual std::string GetLocalMonitorsInfoXML() = 0;
};

}  // namespace viewer
