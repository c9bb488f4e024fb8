/*
 * Keeps one entry per launch on a serial queue and carries it from request to ended viewer. A
 * launch adds an entry and sends its discovery. The discovery's outcome (an address, silence or a
 * failure) saves a key file, enciphers the launch values and spawns the viewer, and the viewer's
 * end notice removes the entry. Callbacks from discoveries, viewers, window activation and the
 * main queue reach the launcher only through the shared Link, which the destructor clears. Each
 * change to the list notifies the count observers. The owner hears of updates and failures only
 * through posts to the main queue.
 */
#include "console/launch/VornApplicationsLauncher.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "console/common/NoxaLanguage.h"
#include "console/launch/LaunchPayload.h"
#include "console/signin/UserData.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/RandomText.h"
#include "platform/ChildProcess.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/WindowActivation.h"

namespace console {

namespace log = noxa::log;
namespace fs = std::filesystem;

// The launcher's face towards its discoveries, viewers and the main queue,
// all of which may outlive it: cleared when the launcher goes.
struct VornApplicationsLauncher::Link final : VuP2PDiscoveryDelegate {
    std::mutex mutex;  // guards `launcher`; held while an outcome is handled
    VornApplicationsLauncher* launcher = nullptr;

    void p2pDiscovery(VuP2PDiscovery& discovery, const std::optional<VornApplicationP2PInfo>& result) override {
        std::lock_guard lock(mutex);
        if (launcher) launcher->p2pDiscoveryOutcome(discovery, result);
    }
    // Both overloads lock the same mutex, so an answer and a failure from discoveries never run
    // their handling at the same time.
    void p2pDiscovery(VuP2PDiscovery& discovery, const std::optional<DiscoveryError>& error) override {
        std::lock_guard lock(mutex);
        if (launcher) launcher->p2pDiscoveryFailure(discovery, error);
    }
    // On the main thread, where the launcher is destroyed: it can't go
    // while the caller uses it.
    VornApplicationsLauncher* onMainThread() {
        std::lock_guard lock(mutex);
        return launcher;
    }
};

VornApplicationsLauncher::VornApplicationsLauncher(std::shared_ptr<UserData> userData,
                                                   VornBundleAppLauncherDelegate* delegate, LauncherServices services)
    : userData_(std::move(userData)),
      delegate_(delegate),
      services_(std::move(services)),
      link_(std::make_shared<Link>()) {
    // Set before the observer is registered, so an activation notice reaching onMainThread finds a
    // live launcher from the start.
    link_->launcher = this;
    // Unset services are filled once here, so later code never checks them again; an empty library
    // path, for example, becomes the platform's library.
    if (!services_.windowActivation) services_.windowActivation = platform::WindowActivation::shared();
    if (services_.library.empty()) services_.library = platform::Paths::library();
    if (!services_.language) services_.language = &NoxaLanguage::getCurrentLanguage;
    // Captures a weak Link rather than `this`: a notice that arrives after the launcher and its
    // Link are gone locks nothing and is dropped.
    services_.windowActivation->setActiveProcessObserver([weak = std::weak_ptr<Link>(link_)](std::optional<pid_t> pid) {
        const auto link = weak.lock();
        if (auto* launcher = link ? link->onMainThread() : nullptr) launcher->handleActiveProcess(pid);
    });
}

VornApplicationsLauncher::~VornApplicationsLauncher() {
    // The observer is removed before the Link is cleared, so window activation stops calling in
    // while teardown runs.
    services_.windowActivation->setActiveProcessObserver({});
    {
        // Waits for an outcome being handled on a discovery's queue.
        std::lock_guard lock(link_->mutex);
        link_->launcher = nullptr;
    }
    // Entries are swapped out on the queue and released when this vector leaves scope, after the
    // sync has returned, so, as in removeApplicationInfo, an owned discovery is let go outside the
    // queue.
    std::vector<Entry> entries;
    workingQueue_.sync([&] { entries.swap(applications_); });
}

// MARK: - Entries

VornApplicationsLauncher::Entry VornApplicationsLauncher::infoForDiscovery(const VuP2PDiscovery& discovery) const {
    // Matches by the discovery's address, so an outcome finds its entry only while that entry is
    // listed; for a refused or finished launch it yields an empty Entry.
    Entry found;
    workingQueue_.sync([&] {
        for (const auto& entry : applications_) {
            if (entry->discovery.get() == &discovery) {
                found = entry;
                return;
            }
        }
    });
    return found;
}

VornApplicationsLauncher::Entry VornApplicationsLauncher::infoForRequest(const LaunchRequest& request) const {
    Entry found;
    // A null request matches nothing without touching the queue; otherwise entries are compared
    // with the request by ==, not by id.
    if (!request) return found;
    workingQueue_.sync([&] {
        for (const auto& entry : applications_) {
            if (entry->request == request) {
                found = entry;
                return;
            }
        }
    });
    return found;
}

void VornApplicationsLauncher::addApplicationInfo(const Entry& entry) {
    // The count is taken inside the sync, but observers are notified after it, so an observer that
    // reads the list back does not run inside the queue's task.
    size_t count = 0;
    workingQueue_.sync([&] {
        applications_.push_back(entry);
        count = applications_.size();
    });
    countChanged_.notify(count);
}

bool VornApplicationsLauncher::removeApplicationInfo(const Entry& entry) {
    size_t count = 0;
    bool removed = false;
    Entry keep;  // released outside the queue: it may own the calling discovery
    workingQueue_.sync([&] {
        // Only the first removal of an entry succeeds; a second call finds nothing, notifies no
        // observer and returns false.
        const auto found = std::find(applications_.begin(), applications_.end(), entry);
        if (found == applications_.end()) return;
        keep = *found;
        applications_.erase(found);
        count = applications_.size();
        removed = true;
    });
    if (removed) countChanged_.notify(count);
    return removed;
}

std::vector<LaunchRequest> VornApplicationsLauncher::launchedRequests() const {
    std::vector<LaunchRequest> requests;
    workingQueue_.sync([&] {
        // Entries are only appended, so list order is launch order.
        for (const auto& entry : applications_) requests.push_back(entry->request);
    });
    return requests;
}

LaunchRequest VornApplicationsLauncher::selectedLaunchedRequest() const {
    LaunchRequest selected;
    workingQueue_.sync([&] {
        for (const auto& entry : applications_) {
            if (entry->active) {
                selected = entry->request;
                return;
            }
        }
    });
    return selected;
}

// MARK: - Launching

void VornApplicationsLauncher::launchApplicationWithRequest(const LaunchRequest& request) {
    if (!request) return;
    Entry running;
    workingQueue_.sync([&] {
        for (const auto& entry : applications_) {
            // Matching here is by _id, not by object: a fresh request object with the same id
            // finds the running viewer and only raises it.
            if (entry->request->_id == request->_id) {
                running = entry;
                return;
            }
        }
    });
    // An entry still waiting for its discovery has no viewer yet and falls through to
    // launchNewApplicationWithRequest, which returns if this very request is already listed.
    if (running && running->runningApplication) {
        activateRunningApplication(running);
        return;
    }
    launchNewApplicationWithRequest(request);
}

void VornApplicationsLauncher::launchNewApplicationWithRequest(const LaunchRequest& request) {
    const std::string id = request->_id.value_or("");
    // An empty id or a request already listed does nothing, and the owner is not told.
    if (id.empty() || infoForRequest(request)) return;
    // The id names the key file and the values are read back at blanks:
    // either kind of text could make the launch reach another file or
    // another session.
    const LaunchContext context{userData_->username(), userData_->loginKey(), {}, {}, {}};
    if (!isAcceptableRequestId(id)) {
        log::error("VornApplicationsLauncher::launchNewApplicationWithRequest - Refused: the request id ({} "
                   "characters) can't name a key file",
                   id.size());
        // An empty error makes the controller show the general failure message; no entry exists
        // yet, so there is nothing to remove.
        dispatchDidFailWithError({});
        return;
    }
    if (const auto unsafe = unsafeLaunchValue(*request, context)) {
        log::error("VornApplicationsLauncher::launchNewApplicationWithRequest - Refused: the value of {} holds a "
                   "blank or a line end",
                   *unsafe);
        dispatchDidFailWithError({});
        return;
    }
    auto entry = std::make_shared<VornApplicationInfo>();
    entry->request = request;
    entry->discovery = VuP2PDiscovery::initWithServerUID(request->serverUID.value_or(""), link_, services_.network,
                                                         services_.mainQueue, services_.broadcastAddress);
    // The entry is listed before the packet goes out, because an outcome delivered during
    // sendDiscoveryPacket looks its entry up by discovery and would otherwise be dropped.
    addApplicationInfo(entry);
    // Hold it: a failure found while sending may drop the entry at once.
    const auto discovery = entry->discovery;
    discovery->sendDiscoveryPacket();
}

void VornApplicationsLauncher::activateRunningApplication(const Entry& entry) {
    const auto application = entry->runningApplication;
    bool active = false;
    workingQueue_.sync([&] { active = entry->active; });
    // Nothing is done for a missing or ended viewer, or for one whose window is already active;
    // otherwise the window of its pid is raised.
    if (!application || application->isTerminated() || active) return;
    services_.windowActivation->raise(application->pid());
}

void VornApplicationsLauncher::closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) {
    for (const auto& request : requests) {
        // Only requests listed as this very object and holding a viewer are asked to end; the
        // entry stays until the end notice reaches handleApplicationTermination.
        const Entry entry = infoForRequest(request);
        std::shared_ptr<platform::ChildProcess> application;
        if (entry) workingQueue_.sync([&] { application = entry->runningApplication; });
        if (application) application->terminate();
    }
}

void VornApplicationsLauncher::p2pDiscoveryOutcome(VuP2PDiscovery& discovery,
                                                   const std::optional<VornApplicationP2PInfo>& result) {
    handleP2PDiscovery(discovery, result);
}

void VornApplicationsLauncher::p2pDiscoveryFailure(VuP2PDiscovery& discovery,
                                                   const std::optional<DiscoveryError>& error) {
    // A socket failure says no more than silence does: the agent was not
    // found on the local network, and the viewer connects through the
    // gateway.
    if (error) {
        log::error("VornApplicationsLauncher::p2pDiscovery - Discovery failed ({}); launching without a direct "
                   "address",
                   error->localizedDescription);
    }
    handleP2PDiscovery(discovery, std::nullopt);
}

void VornApplicationsLauncher::handleP2PDiscovery(VuP2PDiscovery& discovery,
                                                  const std::optional<VornApplicationP2PInfo>& result) {
    // An empty Entry means the launch was removed before its outcome arrived, and nothing is
    // launched.
    const Entry entry = infoForDiscovery(discovery);
    if (!entry) return;
    const LaunchRequest& request = entry->request;

    // Only the random half is written to the key file, whose path goes to the viewer; the full
    // key, the configured prefix followed by that half, enciphers the payload.
    std::string randomHalf = noxa::randomStringOfLen(kLaunchKeyRandomLength);
    std::string launchKey = noxa::Configuration::shared().get("viewer.launch_key_prefix") + randomHalf;
    fs::path keyFile;
    std::string error;
    const bool saved = saveKey(randomHalf, request->_id.value_or(""), services_.library, keyFile, error);
    // Secret text is zeroed as soon as it is no longer needed, on the failure path as well as the
    // success path.
    std::fill(randomHalf.begin(), randomHalf.end(), '\0');
    if (!saved) {
        std::fill(launchKey.begin(), launchKey.end(), '\0');
        log::error("VornApplicationsLauncher::handleP2PDiscovery - Failed to write to temp file: {}", error);
        refuse(entry, "no key file");
        return;
    }

    // Unlike the check in launchNewApplicationWithRequest, this context carries every field,
    // including TechName, the endpoints' consoleWSURL and the current language.
    LaunchContext context{userData_->username(), userData_->loginKey(), userData_->TechName,
                          services_.endpoints.consoleWSURL(), services_.language()};
    std::string argumentText = applicationLaunchArguments(*request, context);
    const std::string payload = encipheredLaunchArguments(argumentText, launchKey);
    std::fill(argumentText.begin(), argumentText.end(), '\0');
    std::fill(launchKey.begin(), launchKey.end(), '\0');
    if (payload.empty()) {
        log::error("VornApplicationsLauncher::handleP2PDiscovery - The launch values can't be enciphered");
        refuse(entry, "no enciphered payload");
        return;
    }
    // A missing result still launches: the viewer is started without a direct address.
    launchViewerProcess(payload, entry, result, true, keyFile.string());
    log::info("VornApplicationsLauncher::handleP2PDiscovery - IpAddress: {} Port: {}",
              result ? result->ipAddress : "(none)", result ? result->port : "(none)");
}

void VornApplicationsLauncher::refuse(const Entry& entry, const std::string& reason) {
    log::error("VornApplicationsLauncher - Launch refused: {}", reason);
    // Both notices are posted to the main queue in this order, so the owner hears of the failure
    // first and then gets an update without the entry.
    dispatchDidFailWithError({});
    removeApplicationInfo(entry);
    dispatchDidUpdate();
}

std::string VornApplicationsLauncher::viewerProgram() const {
    // The service's program comes first, then the configured setting, then farlink-viewer beside
    // the running executable, or in /usr/bin when /proc/self/exe can't be read; for an executable
    // at /opt/app/console the last rule gives /opt/app/farlink-viewer.
    if (!services_.viewerProgram.empty()) return services_.viewerProgram;
    if (std::string configured = noxa::Configuration::shared().get("console.viewer_program"); !configured.empty()) {
        return configured;
    }
    std::error_code failure;
    const fs::path self = fs::read_symlink("/proc/self/exe", failure);
    return (failure ? fs::path("/usr/bin") : self.parent_path()) / "farlink-viewer";
}

void VornApplicationsLauncher::launchViewerProcess(const std::string& payload, const Entry& entry,
                                                   const std::optional<VornApplicationP2PInfo>& result,
                                                   bool enciphered, const std::string& keyFilePath) {
    const std::vector<std::string> arguments =
        viewerArguments(payload, result, entry->request->IsApplet, enciphered, keyFilePath);
    // The logged line shows every argument except the third, which is replaced by its length so
    // the enciphered payload stays out of the log; a 512-character payload reads "(payload of 512
    // characters)".
    std::string shown;
    for (const auto& argument : arguments) {
        shown += (shown.empty() ? "" : " ") +
                 (&argument == &arguments[2] ? "(payload of " + std::to_string(payload.size()) + " characters)"
                                             : argument);
    }
    const std::string program = viewerProgram();
    log::info("VornApplicationsLauncher::launchViewerProcess - Launching viewer {} with arguments: {}", program, shown);

    // The viewer needs the session's display and home; staging is passed
    // on only when the console runs against it.
    std::vector<std::string> environment = platform::ChildProcess::currentEnvironment({"USE_STAGING"});
    if (services_.endpoints.isStaging()) environment.push_back("USE_STAGING=1");

    std::string error;
    // The end notice reaches the launcher through the weak Link, like the other callbacks, and
    // finds its entry by the process object.
    const auto application = platform::ChildProcess::spawn(
        program, arguments, environment,
        [weak = std::weak_ptr<Link>(link_)](platform::ChildProcess& ended) {
            const auto link = weak.lock();
            if (auto* launcher = link ? link->onMainThread() : nullptr) launcher->handleApplicationTermination(ended);
        },
        error);
    if (!application) {
        log::error("VornApplicationsLauncher::launchViewerProcess - Error launching viewer: {}", error);
        // Unlike the other refusals, this one passes on the spawn error text, so the alert shows
        // it instead of the general message.
        dispatchDidFailWithError({error});
        removeApplicationInfo(entry);
        dispatchDidUpdate();
        return;
    }
    // Stored on the queue before the end check below, so any end notice from now on finds the
    // entry by its viewer.
    workingQueue_.sync([&] { entry->runningApplication = application; });
    // A viewer that ended before it was stored was missed by its end notice.
    if (application->isTerminated()) {
        // Posted rather than called, so this end is handled on the main queue like the notice; if
        // both arrive, only the first removal succeeds.
        services_.mainQueue.async([weak = std::weak_ptr<Link>(link_), application] {
            const auto link = weak.lock();
            if (auto* launcher = link ? link->onMainThread() : nullptr) launcher->handleApplicationTermination(*application);
        });
    }
    dispatchDidUpdate();
}

// MARK: - Watching the viewers

void VornApplicationsLauncher::handleApplicationTermination(const platform::ChildProcess& application) {
    Entry ended;
    workingQueue_.sync([&] {
        for (const auto& entry : applications_) {
            // Matched by process object; an end notice for a viewer never stored finds nothing.
            if (entry->runningApplication.get() == &application) {
                ended = entry;
                return;
            }
        }
    });
    // A failed removal means this end was handled already, by the notice or by the check after
    // spawning, so the log and the update happen once.
    if (!ended || !removeApplicationInfo(ended)) return;
    log::info("VornApplicationsLauncher::handleApplicationTermination - The viewer of request {} ended",
              ended->request->_id.value_or(""));
    dispatchDidUpdate();
}

void VornApplicationsLauncher::handleActiveProcess(std::optional<pid_t> pid) {
    bool changed = false;
    workingQueue_.sync([&] {
        for (const auto& entry : applications_) {
            // No pid clears every mark; otherwise only entries whose viewer has that pid are
            // marked, and an entry without a viewer is never active.
            const bool active = pid && entry->runningApplication && entry->runningApplication->pid() == *pid;
            changed = changed || entry->active != active;
            entry->active = active;
        }
    });
    // The owner is told only when some mark flipped, so repeated notices for the same window cause
    // no update.
    if (changed) dispatchDidUpdate();
}

// MARK: - The owner

void VornApplicationsLauncher::dispatchDidUpdate() {
    // Owner calls are always posted, and they are dropped when, by the time they run, the launcher
    // is gone or has no delegate.
    services_.mainQueue.async([weak = std::weak_ptr<Link>(link_)] {
        const auto link = weak.lock();
        auto* launcher = link ? link->onMainThread() : nullptr;
        if (launcher && launcher->delegate_) launcher->delegate_->bundleAppLauncherDidUpdate(*launcher);
    });
}

void VornApplicationsLauncher::dispatchDidFailWithError(LaunchError error) {
    // The error is moved into the task, so it outlives this call.
    services_.mainQueue.async([weak = std::weak_ptr<Link>(link_), error = std::move(error)] {
        const auto link = weak.lock();
        auto* launcher = link ? link->onMainThread() : nullptr;
        if (launcher && launcher->delegate_) launcher->delegate_->bundleAppLauncher(*launcher, error);
    });
}

}  // namespace console
