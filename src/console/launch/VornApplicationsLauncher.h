#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"
#include "console/launch/VuP2PDiscovery.h"
#include "platform/ObserverList.h"
#include "platform/SerialQueue.h"

namespace noxa {
class NoxaEndpointsManager;
}
namespace platform {
class ChildProcess;
class MainQueue;
class NetworkThread;
class WindowActivation;
}  // namespace platform

namespace console {

struct UserData;
class VornApplicationsLauncher;

// A failed launch, told to the technician; an empty description stands
// for the general "Failed to launch an application.".
struct LaunchError {
    std::string localizedDescription;
};

class VornBundleAppLauncherDelegate {
public:
    virtual ~VornBundleAppLauncherDelegate() = default;
    virtual void bundleAppLauncher(VornApplicationsLauncher& launcher, const LaunchError& error) = 0;
    // The launched viewers or the active one changed.
    virtual void bundleAppLauncherDidUpdate(VornApplicationsLauncher& launcher) = 0;
};

// One launch: its request, its discovery, and the viewer once started.
struct VornApplicationInfo {
    LaunchRequest request;
    std::shared_ptr<VuP2PDiscovery> discovery;
    std::shared_ptr<platform::ChildProcess> runningApplication;
    // Set while this viewer's window is the active one.
    bool active = false;
};

// What the launcher uses of the machine; tests put their own in.
struct LauncherServices {
    platform::NetworkThread& network;
    platform::MainQueue& mainQueue;
    std::shared_ptr<platform::WindowActivation> windowActivation;
    noxa::NoxaEndpointsManager& endpoints;
    // The discovery's broadcast address; empty: the machine's.
    VuP2PDiscovery::BroadcastAddressSource broadcastAddress = {};
    // Where "Farlink" and its key files are; empty: the platform's library.
    std::filesystem::path library = {};
    // The viewer program; empty: setting "console.viewer_program", or
    // "farlink-viewer" beside the console.
    std::string viewerProgram = {};
    // The current language code; empty: the console's language table's.
    std::function<std::string()> language = {};
};

// Turns a connection request into a running viewer: a local discovery,
// a one-time launch key, the enciphered payload and the viewer started
// with it (see LaunchPayload.h). It watches each viewer until it ends and
// tells its owner whenever the launched viewers or the active one change.
//
// A request whose viewer runs is only brought to the front. Requests with
// an id that can't name a key file, or values that would shift the
// argument text, are refused before anything is written.
//
// Threads: launch and close requests come from the main thread. The entry
// list lives on the serial queue "com.farlink.console.applications-launcher"
// and is reached synchronously from any thread. Discovery outcomes arrive on
// the discovery's queue or the main thread, and the viewer is started from
// there. The owner is always called asynchronously on the main queue; the
// count observers on the thread that changed the list. The launcher is
// made and destroyed on the main thread.
class VornApplicationsLauncher {
public:
    VornApplicationsLauncher(std::shared_ptr<UserData> userData, VornBundleAppLauncherDelegate* delegate,
                             LauncherServices services);
    ~VornApplicationsLauncher();
    VornApplicationsLauncher(const VornApplicationsLauncher&) = delete;
    VornApplicationsLauncher& operator=(const VornApplicationsLauncher&) = delete;

    void launchApplicationWithRequest(const LaunchRequest& request);
    // Asks the viewer of each request (the very object) to end; the entry
    // goes when it has ended. A launch not started yet is left alone.
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests);

    // In launch order.
    std::vector<LaunchRequest> launchedRequests() const;
    // The request of the active viewer, if any.
    LaunchRequest selectedLaunchedRequest() const;
    const std::shared_ptr<UserData>& userData() const { return userData_; }

    // Called with the number of launches after every addition and removal.
    platform::ObserverList<size_t>& launchedApplicationCountChanged() { return countChanged_; }

private:
    struct Link;
    using Entry = std::shared_ptr<VornApplicationInfo>;

    void launchNewApplicationWithRequest(const LaunchRequest& request);
    void activateRunningApplication(const Entry& entry);
    void p2pDiscoveryOutcome(VuP2PDiscovery& discovery, const std::optional<VornApplicationP2PInfo>& result);
    void p2pDiscoveryFailure(VuP2PDiscovery& discovery, const std::optional<DiscoveryError>& error);
    void handleP2PDiscovery(VuP2PDiscovery& discovery, const std::optional<VornApplicationP2PInfo>& result);
    void launchViewerProcess(const std::string& payload, const Entry& entry,
                             const std::optional<VornApplicationP2PInfo>& result, bool enciphered,
                             const std::string& keyFilePath);
    void handleApplicationTermination(const platform::ChildProcess& application);
    void handleActiveProcess(std::optional<pid_t> pid);
    // Refuses a launch that has an entry: logged, told, entry removed.
    void refuse(const Entry& entry, const std::string& reason);

    Entry infoForDiscovery(const VuP2PDiscovery& discovery) const;
    Entry infoForRequest(const LaunchRequest& request) const;
    void addApplicationInfo(const Entry& entry);
    // False when the entry was gone already.
    bool removeApplicationInfo(const Entry& entry);

    void dispatchDidUpdate();
    void dispatchDidFailWithError(LaunchError error);

    std::string viewerProgram() const;

    const std::shared_ptr<UserData> userData_;
    VornBundleAppLauncherDelegate* const delegate_;
    LauncherServices services_;
    platform::ObserverList<size_t> countChanged_;
    std::vector<Entry> applications_;  // on workingQueue_ only
    std::shared_ptr<Link> link_;
    // Last: stopped first on destruction.
    mutable platform::SerialQueue workingQueue_{"com.farlink.console.applications-launcher"};
};

}  // namespace console
