#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {
class HttpsTestServer;
}

namespace devpeer {

// The monitoring product's side of the development peer. Its web service
// on the peer's back end takes every check the System tab submits
// ("/tovan/checks.asmx"). With FARLINK_DEVPEER_MONITORING set, the viewer is
// launched as the monitoring product launches it: a link with that web
// service as its check address, process and service checks permitted, and
// the product's session address on the back end too.
class PeerMonitoring {
public:
    // `host` is the back end's "address:port"; `configFile` the run's
    // configuration, which gets the product's back-end hosts in this mode.
    PeerMonitoring(fixtures::HttpsTestServer& backEnd, const std::string& host,
                   const std::filesystem::path& configFile);

    bool enabled() const { return enabled_; }
    // The viewer's command line in this mode.
    std::vector<std::string> viewerArguments(const std::string& viewerProgram) const;

private:
    const std::string host_;
    const bool enabled_;
};

}  // namespace devpeer
