#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Locked.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/config/ProcessStarter.h"
#include "viewer/discovery/VuP2PDiscovery.h"

namespace viewer {

// Turns a link of the viewer's own scheme, "noxasvp://<base64 connection
// data>", into a new viewer process. It first looks for the link's computer
// on the local network, then starts this program once more with "-is_noxa",
// "-cd" and the link's payload, adding "-p2p <address> <port>" when the
// computer answered. A process that runs no session ends once the new one is
// started; one that runs a session goes on with it.
//
// The desktop hands such links over through the "x-scheme-handler/noxasvp"
// entry that the install step registers (cmake/FarlinkInstall.cmake): the
// link arrives as an argument of a new viewer process.
//
// The link carries login and request keys: it is never logged whole, only
// as `redactedLink` gives it.
//
// Threads: `StartNewSession` and the launch run on the main queue; the
// discovery's answer, which arrives on the discovery's own queue, is handed
// there. The three fields may be read from any thread. The owner keeps the
// launcher until it has launched: the discovery holds it only weakly.
class BundleAppLauncher final : public VuP2PDiscoveryDelegate,
                                public std::enable_shared_from_this<BundleAppLauncher> {
public:
    static constexpr std::string_view kScheme = "noxasvp://";

    struct Services {
        platform::NetworkThread& network;
        platform::MainQueue& mainQueue;
        std::shared_ptr<ProcessStarter> starter = ProcessStarter::system();
        // The program started once more; the running one by default.
        std::filesystem::path bundlePath = runningProgram();
        // Ends this process with exit status 0 at once; by default after
        // flushing the log.
        std::function<void()> exitProcess = {};
        // The local network's broadcast address (the discovery's default
        // when empty).
        VuP2PDiscovery::BroadcastAddressSource broadcastAddress = {};
    };

    static std::shared_ptr<BundleAppLauncher> initWithArgumentsStr(std::string link, bool sessionRunning,
                                                                   Services services);
    BundleAppLauncher(std::string link, bool sessionRunning, Services services);

    // Reads the server UID out of the link and starts the local discovery
    // for it; the launch follows its answer.
    void StartNewSession();
    // The discovery's answer: launches the new process, with the address
    // and port when both came.
    void onDiscoveryP2PEndedAddress(const std::optional<std::string>& address,
                                    const std::optional<std::string>& port) override;
    // Starts the new viewer process (a failure is logged), then ends this
    // process unless it runs a session. A payload that begins with "-" is
    // not handed over: the new process would take it for a flag.
    void LaunchNewViewerWithP2PAddress(const std::string& address, const std::string& port);

    bool SessionRunning() const { return SessionRunning_; }
    void setSessionRunning(bool running) { SessionRunning_ = running; }
    std::string ConnectionArgumentsStr() const { return ConnectionArgumentsStr_.get(); }
    void setConnectionArgumentsStr(std::string link) { ConnectionArgumentsStr_.set(std::move(link)); }
    std::shared_ptr<VuP2PDiscovery> p2pDiscovery() const { return p2pDiscovery_.get(); }
    void setP2pDiscovery(std::shared_ptr<VuP2PDiscovery> discovery) { p2pDiscovery_.set(std::move(discovery)); }

    // The link's payload: the link with every occurrence of the scheme
    // removed, wherever it stands and in any letter case (schemes ignore
    // case), so that nothing of the payload is cut with it.
    static std::string payloadOfLink(std::string_view link);
    // The value of the last "-s" token of the payload's decoded token text
    // (base64 of Windows-1252 text, either padding form); empty when there
    // is none or the payload is not base64.
    static std::string serverUIDOfLink(std::string_view link);
    // The first argument that is a link of the scheme; none without one.
    static std::optional<std::string> linkInArguments(const std::vector<std::string>& arguments);
    // A link for the log: its scheme and its length, never its payload.
    static std::string redactedLink(std::string_view link);
    // The path of the running program.
    static std::filesystem::path runningProgram();

private:
    const Services services_;
    std::atomic<bool> SessionRunning_;
    platform::Locked<std::string> ConnectionArgumentsStr_;
    platform::Locked<std::shared_ptr<VuP2PDiscovery>> p2pDiscovery_;
};

}  // namespace viewer
