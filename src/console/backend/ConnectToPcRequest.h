#pragma once

#include <memory>
#include <optional>
#include <string>

namespace console {

// The data of one viewer launch: a support request that was accepted, or a
// managed device being connected to. Every field but `IsApplet` is absent
// when not given.
struct ConnectToPcRequest {
    std::optional<std::string> _id;
    std::optional<std::string> customername;
    std::optional<std::string> requeststate;
    std::optional<std::string> creationdate;
    std::optional<std::string> customeremail;
    std::optional<std::string> computername;
    std::optional<std::string> computerdomain;
    std::optional<std::string> serverid;
    std::optional<std::string> customernumber;
    std::optional<std::string> requestdescription;
    std::optional<std::string> waitingtime;
    std::optional<std::string> requestkey;
    std::optional<std::string> serverUID;
    // The session serves an end user's support request rather than a
    // managed device.
    bool IsApplet = false;
};

// A launch is known by its request object: the same object launched twice
// is one viewer.
using LaunchRequest = std::shared_ptr<ConnectToPcRequest>;

}  // namespace console
