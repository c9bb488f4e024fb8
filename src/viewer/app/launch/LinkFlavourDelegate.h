#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Locked.h"
#include "viewer/app/config/CmdLineArgs.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/config/ConfigFileManager.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace platform {
class SerialQueue;
}

namespace viewer {

// The launches of the device-management and the monitoring products: the
// process gets the flavour's flag followed by a launch link, a fixed-length
// scheme prefix and then base64 of the session's argument list. The
// delegate decodes and parses the list (`CmdLineArgs`), validates it,
// chooses the back-end region from the server UID, opens and starts the
// session window, passes the permission flags to it and remembers the last
// server UID and back-end host in the flavour's configuration file.
//
// The two products' launches differ only in the values of `Flavour`;
// `HubfoldDelegate` and `SteerwellDelegate` are this class with their row.
// The link carries the request key and signature: it is logged only
// redacted.
//
// Threads: the main thread, except the configuration-file save, which runs
// on a serial queue of its own ("saveuid_queue") with the values it was
// given when it was queued.
class LinkFlavourDelegate {
public:
    // What tells the two products' launches apart.
    struct Flavour {
        // The name its log lines carry.
        std::string_view className;
        // The process flag whose following argument is the link.
        std::string_view flag;
        // Characters of scheme prefix before the base64 payload, and the
        // shortest link taken (one payload character).
        size_t prefixLength;
        size_t minLinkLength;
        int64_t sessionType;
        // The loading label of the flavour's session window.
        std::string_view viewerTag;
        // The log line of an accepted list.
        std::string_view typeLogLine;
        // The flavour's configuration file.
        uint32_t configFileType;
        // The monitoring product's extras: the "Quil" label of a background
        // session and the option words as permissions.
        bool monitoring;
    };
    static const Flavour kDeviceManagement;
    static const Flavour kMonitoring;

    // The loading label of a monitoring product's background session.
    static constexpr std::string_view kQuilTag = "Quil";

    // What the delegate asks of the application that started it.
    class Application {
    public:
        virtual ~Application() = default;
        // The number of open session windows, for the failure log.
        virtual int32_t numberofwindows() const = 0;
        // A one-button warning alert; without a session window the
        // application ends once it is answered.
        virtual void ShowAlertError(const std::string& buttonTitle, const std::string& message,
                                    const std::string& informativeText) = 0;
    };

    // Passes one permission to the session window.
    using PermissionSink = std::function<void(ViewerController& window, const std::string& key, bool value)>;
    // Opens a flavour's configuration file; none when it cannot be opened.
    using ConfigFileOpener = std::function<std::shared_ptr<ConfigFileManager>(uint32_t viewerType)>;

    struct Services {
        ViewerController::Factory makeWindow;
        // Where the permissions go; the session window by default.
        PermissionSink definePermission = {};
        // The process's configuration files by default.
        ConfigFileOpener openConfigFile = {};
    };

    // One permission key and its flag.
    using Permission = std::pair<std::string_view, bool>;

    LinkFlavourDelegate(const Flavour& flavour, Services services);
    virtual ~LinkFlavourDelegate();
    LinkFlavourDelegate(const LinkFlavourDelegate&) = delete;
    LinkFlavourDelegate& operator=(const LinkFlavourDelegate&) = delete;

    const Flavour& flavour() const { return flavour_; }

    // The argument after the first flavour flag that has one; "" when none.
    static std::string linkInArguments(const std::vector<std::string>& arguments, const Flavour& flavour);

    // Reads the link and, when it is marked valid, complete and names a
    // region, starts the session. None when the link was refused: a link
    // too short is only logged; an unmarked list ("Invalid Link") or one
    // with missing values or no region ("Missing Parameters") is also shown
    // through `application`'s alert.
    std::shared_ptr<ViewerController> StartViewerFromURL(const std::string& link,
                                                         const std::shared_ptr<CommunicationManager>& manager,
                                                         Application& application);
    // Opens the session window in front and starts its session with the
    // parsed list; passes the permissions and saves the connection
    // information. None when no window could be made.
    std::shared_ptr<ViewerController> startSession(const std::string& link,
                                                   const std::shared_ptr<CommunicationManager>& manager,
                                                   platform::WallTime startTime);

    // The permission keys and flags of `args`, in the order the session
    // window gets them: the fifteen common ones, and for the monitoring
    // product "quil", "proccheck" and "servcheck" after them.
    static std::vector<Permission> permissionsOf(const CmdLineArgs& args, bool monitoring);
    // Passes every permission of the parsed list to `window`; nothing
    // without one.
    void setViewerPermissions(ViewerController* window) const;

    // Remembers the list's server UID and the host of `comserverURL` in the
    // flavour's configuration file, on a new "saveuid_queue". `done` gets
    // the result of the file's read-back (false when the file could not be
    // opened), on the file writer's thread.
    void saveConnectionInfo(const std::string& comserverURL, std::function<void(bool readBack)> done = {});

    const CmdLineArgs& cmdLineArgs() const { return cmdLineArgs_; }
    std::string getTechName() const { return cmdLineArgs_.TechName.value_or(""); }
    std::string getServerUID() const { return cmdLineArgs_.ServerUID.value_or(""); }

private:
    // Logs the refusal with the window count and shows the failure alert.
    void refuse(Application& application, std::string_view firstLine, std::string_view windowsLine,
                const std::string& informativeKey, const std::string& informativeText) const;
    std::string logPrefix(std::string_view operation) const;

    const Flavour& flavour_;
    const Services services_;
    CmdLineArgs cmdLineArgs_;
    // The configuration file of the last save, set on its queue.
    std::shared_ptr<platform::Locked<std::shared_ptr<ConfigFileManager>>> savedFile_;
    // A new one for every save; the one it replaces finishes its save first.
    std::unique_ptr<platform::SerialQueue> saveLastUIDqueue_;
};

// The device-management product's launch ("-is_hubfold").
class HubfoldDelegate final : public LinkFlavourDelegate {
public:
    explicit HubfoldDelegate(Services services) : LinkFlavourDelegate(kDeviceManagement, std::move(services)) {}

    static std::string GetDataFromHubfoldURL(const std::vector<std::string>& arguments) {
        return linkInArguments(arguments, kDeviceManagement);
    }
    std::shared_ptr<ViewerController> StartHubfoldViewerFromURL(const std::string& link,
                                                                const std::shared_ptr<CommunicationManager>& manager,
                                                                Application& application) {
        return StartViewerFromURL(link, manager, application);
    }
};

// The monitoring product's launch ("-is_steerwell").
class SteerwellDelegate final : public LinkFlavourDelegate {
public:
    explicit SteerwellDelegate(Services services) : LinkFlavourDelegate(kMonitoring, std::move(services)) {}

    static std::string GetDataFromSteerwellURL(const std::vector<std::string>& arguments) {
        return linkInArguments(arguments, kMonitoring);
    }
    std::shared_ptr<ViewerController> StartSteerwellViewerFromURL(
        const std::string& link, Application& application, const std::shared_ptr<CommunicationManager>& manager) {
        return StartViewerFromURL(link, manager, application);
    }
};

}  // namespace viewer
