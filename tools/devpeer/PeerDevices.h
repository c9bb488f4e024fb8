#pragma once

#include <string>

#include "platform/MainQueue.h"
#include "platform/Timer.h"

namespace fixtures {
class FakeTechWebService;
}

namespace devpeer {

// The development technician's device tree on the console's web service:
// the development agent's own device (its connect answer launches a viewer
// onto this peer's agent) in a small tree of groups, and a lab device that
// goes offline and online again every minute, so that the devices tab's
// poll has something to show.
//
// Threads: main queue only.
class PeerDevices {
public:
    static constexpr auto kToggleInterval = std::chrono::seconds(60);

    PeerDevices(fixtures::FakeTechWebService& techws, platform::MainQueue& main, const std::string& serverUID);

    // The full list with the lab device online or not.
    static std::string deviceList(bool labOnline);

private:
    fixtures::FakeTechWebService& techws_;
    bool labOnline_ = true;
    platform::Timer toggle_;
};

}  // namespace devpeer
