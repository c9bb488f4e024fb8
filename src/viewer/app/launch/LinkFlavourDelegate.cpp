/*
 * Runs the launch of the device-management and monitoring flavours, which differ only in the
 * Flavour row they are built with. StartViewerFromURL checks the link's length, parses its decoded
 * pieces into CmdLineArgs, and sets the session type and tag on the CommunicationManager. With
 * valid request values and server UID, it starts the session window, applies the permissions and
 * saves the last server UID and comserver host in the background. Any refusal shows the
 * application's failure alert and answers null.
 */
#include "viewer/app/launch/LinkFlavourDelegate.h"

#include "noxautils/log/Log.h"
#include "platform/SerialQueue.h"
#include "platform/net/HttpClient.h"
#include "viewer/app/launch/LaunchLink.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

namespace log = noxa::log;

// minLinkLength is prefixLength + 1, so a link needs at least one character after its prefix to be
// started.
const LinkFlavourDelegate::Flavour LinkFlavourDelegate::kDeviceManagement = {
    .className = "HubfoldDelegate",
    .flag = "-is_hubfold",
    .prefixLength = 13,
    .minLinkLength = 14,
    .sessionType = CommunicationManager::kDeviceManagement,
    .viewerTag = "farlink-viewer for Hubfold",
    .typeLogLine = "SessionType - Hubfold",
    .configFileType = ConfigFileManager::kDeviceManagementViewer,
    .monitoring = false,
};

// This is the only flavour with monitoring set: it may switch to the QUIL tag, logs the loading
// label and adds three permissions.
const LinkFlavourDelegate::Flavour LinkFlavourDelegate::kMonitoring = {
    .className = "SteerwellDelegate",
    .flag = "-is_steerwell",
    .prefixLength = 14,
    .minLinkLength = 15,
    .sessionType = CommunicationManager::kMonitoring,
    .viewerTag = "farlink-viewer for TOVAN",
    .typeLogLine = "SessionType - Steerwell",
    .configFileType = ConfigFileManager::kMonitoringViewer,
    .monitoring = true,
};

LinkFlavourDelegate::LinkFlavourDelegate(const Flavour& flavour, Services services)
    : flavour_(flavour),
      services_(std::move(services)),
      savedFile_(std::make_shared<platform::Locked<std::shared_ptr<ConfigFileManager>>>()) {}

// The queue's destructor lets a pending save finish.
LinkFlavourDelegate::~LinkFlavourDelegate() = default;

std::string LinkFlavourDelegate::logPrefix(std::string_view operation) const {
    return std::string(flavour_.className) + "::" + std::string(operation) + " - ";
}

std::string LinkFlavourDelegate::linkInArguments(const std::vector<std::string>& arguments, const Flavour& flavour) {
    std::string link = LaunchLink::argumentAfterFlag(arguments, flavour.flag);
    if (!link.empty()) log::info("{}::GetDataFromURL - found URL...", flavour.className);
    return link;
}

std::shared_ptr<ViewerController> LinkFlavourDelegate::StartViewerFromURL(
    const std::string& link, const std::shared_ptr<CommunicationManager>& manager, Application& application) {
    const std::string prefix = logPrefix("StartViewerFromURL");
    // The time is taken before parsing, so the connection start date covers the whole launch.
    const platform::WallTime startTime = platform::Clock::shared()->wallNow();
    log::info("{}URL: {}", prefix, LaunchLink::redacted(link, flavour_.prefixLength));
    // A link too short for any payload is refused without an alert; the caller only gets null.
    if (link.size() < flavour_.minLinkLength) {
        log::error("{}Error, URL is incomplete!!", prefix);
        return nullptr;
    }

    // A payload that is not base64 is an empty list, which lacks the mark.
    cmdLineArgs_ = CmdLineArgs::initWithArgsArray(
        LaunchLink::argumentsOfLink(link, flavour_.prefixLength).value_or(std::vector<std::string>{}));
    if (!cmdLineArgs_.ArgumentsValid) {
        refuse(application, "String is NOT valid, closing viewer", "Zero open windows, terminating app",
               "invalid_link", "Invalid Link");
        return nullptr;
    }

    // The session type and tag are set before the request check, so they stay set even when the
    // launch is then refused.
    manager->setSessionType(flavour_.sessionType);
    manager->setViewerTag(std::string(flavour_.viewerTag));
    log::info("{}{}", prefix, flavour_.typeLogLine);
    if (cmdLineArgs_.RequestParamsAreValid()) {
        // For monitoring launches with IsQUIL, the QUIL tag replaces the flavour's tag, and
        // startSession then shows it as the loading label.
        if (flavour_.monitoring && cmdLineArgs_.IsQUIL) manager->setViewerTag(std::string(kQuilTag));
        // ProcessUID must accept the server UID (a missing one becomes ""); a refusal falls
        // through to the same missing-parameters alert as invalid request values.
        if (manager->ProcessUID(cmdLineArgs_.ServerUID.value_or(""))) return startSession(link, manager, startTime);
    }
    refuse(application, "[1] Request isn't valid...Closing....", "One or less open windows, terminating app",
           "missing_parameters", "Missing Parameters");
    return nullptr;
}

void LinkFlavourDelegate::refuse(Application& application, std::string_view firstLine, std::string_view windowsLine,
                                 const std::string& informativeKey, const std::string& informativeText) const {
    const std::string prefix = logPrefix("StartViewerFromURL");
    log::error("{}{}", prefix, firstLine);
    log::info("{}Number of Windows Open: {}", prefix, application.numberofwindows());
    log::info("{}{}", prefix, windowsLine);
    application.ShowAlertError(VuLanguage::get("close", "Close"),
                               VuLanguage::get("connection_cannot_be_completed", "Connection cannot be completed"),
                               VuLanguage::get(informativeKey, informativeText));
}

std::shared_ptr<ViewerController> LinkFlavourDelegate::startSession(
    const std::string& link, const std::shared_ptr<CommunicationManager>& manager, platform::WallTime startTime) {
    log::info("{}Starting session ({})", logPrefix("startSession"), LaunchLink::redacted(link, flavour_.prefixLength));
    // Without a window factory, or when it makes none, the launch answers null with no alert.
    auto window = services_.makeWindow ? services_.makeWindow(manager) : nullptr;
    if (!window) return nullptr;
    window->PositionWindowFromIniParameters();
    window->showWindow(true);
    // An empty tag leaves the window's loading label as it is.
    if (const std::string tag = manager->ViewerTag(); !tag.empty()) {
        if (flavour_.monitoring) log::info("{}Setting loading label - {}", logPrefix("startSession"), tag);
        window->LoadingViewerTypeLbl(tag);
    }
    window->Start(cmdLineArgs_, Viewer::LinkSessionParameters{.connectionStartDate = startTime,
                                                              .p2pAddress = manager->P2PAddress(),
                                                              .p2pPort = manager->P2PPort(),
                                                              .requestID = std::string()});
    setViewerPermissions(window.get());
    saveConnectionInfo(manager->comserverURL());
    return window;
}

std::vector<LinkFlavourDelegate::Permission> LinkFlavourDelegate::permissionsOf(const CmdLineArgs& args,
                                                                                bool monitoring) {
    // There are fifteen permissions for every flavour, in this order; monitoring appends quil,
    // proccheck and servcheck, making eighteen.
    std::vector<Permission> permissions = {
        {"deny_gen", args.DenyGen},        {"deny_rdt", args.DenyRDT},
        {"deny_ftp", args.DenyFTP},        {"deny_sysinf", args.DenySysInf},
        {"deny_sysshl", args.DenySysshl},  {"deny_procact", args.DenyProcact},
        {"deny_srvact", args.DenySrvact},  {"deny_regedit", args.DenyRegEdit},
        {"viewonly", args.ViewOnlyIsActive}, {"gen_hide", args.GenHide},
        {"rdt_hide", args.RDTHide},        {"sysshl_hide", args.SysShlHide},
        {"ftp_hide", args.FTPHide},        {"sysinf_hide", args.SysInfoHide},
        {"regedit_hide", args.RegEditHide},
    };
    if (monitoring) {
        permissions.insert(permissions.end(), {{"quil", args.IsQUIL},
                                               {"proccheck", args.ProcCheckActive},
                                               {"servcheck", args.ServCheckActive}});
    }
    return permissions;
}

void LinkFlavourDelegate::setViewerPermissions(ViewerController* window) const {
    if (!window) return;
    for (const auto& [key, value] : permissionsOf(cmdLineArgs_, flavour_.monitoring)) {
        log::info("{}{}: {}", logPrefix("setViewerPermissions"), key, value ? "YES" : "NO");
        if (services_.definePermission) {
            services_.definePermission(*window, std::string(key), value);
        } else {
            window->definePermission(std::string(key), value);
        }
    }
}

void LinkFlavourDelegate::saveConnectionInfo(const std::string& comserverURL,
                                             std::function<void(bool readBack)> done) {
    const std::string prefix = logPrefix("saveConnectionInfo");
    log::info("{}Called...", prefix);
    // The file keeps the host only: no scheme, port or path.
    const auto origin = platform::urlOrigin(comserverURL);
    std::optional<std::string> host;
    if (origin && !origin->host.empty()) host = origin->host;
    ConfigFileOpener open = services_.openConfigFile;
    // Without an injected opener, the file manager of the flavour's viewer type is opened.
    if (!open) open = [](uint32_t type) { return ConfigFileManager::initWithViewerType(type); };

    // Each call replaces the queue, so the delegate keeps only the latest one.
    saveLastUIDqueue_ = std::make_unique<platform::SerialQueue>("saveuid_queue");
    // The task captures copies of everything it needs, including the shared savedFile_ slot, and
    // never touches the delegate itself.
    saveLastUIDqueue_->async([prefix, savedFile = savedFile_, type = flavour_.configFileType,
                              uid = cmdLineArgs_.ServerUID, host = std::move(host), open = std::move(open),
                              done = std::move(done)]() mutable {
        const auto file = open(type);
        // When no file manager can be opened, done receives false and nothing is written.
        if (!file) {
            if (done) done(false);
            return;
        }
        file->setLastServerUID(uid);
        file->setLastComserverEndpoint(host);
        // The file's writer reads the file back only while a manager of it
        // lives: the delegate keeps the last one.
        savedFile->set(file);
        // done gets the writer's readBack result after the "Done" log line.
        file->writeConfigFile([prefix, done = std::move(done)](bool readBack) {
            log::info("{}Done...", prefix);
            if (done) done(readBack);
        });
    });
}

}  // namespace viewer
