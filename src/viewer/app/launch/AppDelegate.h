#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Locked.h"
#include "platform/Timer.h"
#include "viewer/app/launch/BundleAppLauncher.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/launch/LinkFlavourDelegate.h"
#include "viewer/app/launch/NoxaDelegate.h"
#include "viewer/app/launch/NoxaEndUserDelegate.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace noxa {
class Faultsweep;
}

namespace viewer {

// The viewer process from its start to the moment a launch flavour has
// handed back a running session window, and the ways the process ends.
// From the process arguments it decides the launch flavour, switches the
// back end to staging when the environment asks for it, starts the logger
// and the crash reporter under the flavour's names, switches the crypto
// library to FIPS mode and passes the flavour's launch text to the
// flavour's delegate, which starts the session window. Afterwards it only
// answers termination requests, links and failures.
//
// Exit statuses: 0 after every orderly end, 1 after the crash hook, 2 when
// the arguments name no launch (the usage goes to standard error).
//
// Threads: the main thread, except the crash hook, which runs on the thread
// that failed.
class AppDelegate : public LinkFlavourDelegate::Application, public ViewerController::Delegate {
public:
    // One launch flavour: the process flag that chooses it and the names it
    // runs under.
    struct Flavour {
        std::string_view flag;
        int64_t sessionType;
        // The session window's loading label the flag sets; none keeps it.
        std::optional<std::string_view> viewerTag;
        // The log folder below the Logs folder, and the log's name.
        std::string_view logFolder;
        std::string_view logAppName;
        // The start-up banner's name of the flavour.
        std::string_view label;
    };
    // The flag flavours, then the row of a process started for a link.
    static std::span<const Flavour> flavours();
    // The flavour of a session type; the link row for a type no flag sets.
    static const Flavour& flavourFor(int64_t sessionType);

    // The return code of an alert's first button.
    static constexpr int64_t kFirstButtonReturn = 1000;
    // How long after the launch-failure alert the application ends.
    static constexpr std::chrono::milliseconds kTerminateDelay{500};
    // The crash reporter's application type of the viewer.
    static constexpr int64_t kViewerAppType = 4;

    // What the application framework does for the delegate.
    class Platform {
    public:
        virtual ~Platform() = default;
        // A warning alert with one button, modal for the whole application;
        // `onEnd` gets its return code.
        virtual void showAlert(const std::string& buttonTitle, const std::string& message,
                               const std::string& informativeText, std::function<void(int64_t)> onEnd) = 0;
        // Ends the application's event loop: the orderly end, status 0.
        virtual void terminate() = 0;
        // Ends the process at once with `status`, the log written out.
        virtual void exitNow(int status) = 0;
        // A new session window for the launch state.
        virtual std::shared_ptr<ViewerController> makeViewerController(
            std::shared_ptr<CommunicationManager> manager) = 0;
        // The launcher of a new viewer process for an own-scheme link;
        // `sessionRunning` keeps this process when it has a session.
        virtual std::shared_ptr<BundleAppLauncher> makeLinkLauncher(const std::string& link,
                                                                     bool sessionRunning) = 0;
        // Where the running program lives.
        virtual std::string bundlePath() = 0;
    };

    // The one delegate of the process; the platform outlives it.
    explicit AppDelegate(Platform& platform);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    static AppDelegate* sharedInstance();

    // The start-up: reads the arguments (without the program's name) and
    // starts the flavour they choose.
    void applicationWillFinishLaunching(const std::vector<std::string>& arguments);

    // Reads the process flags into the launch state: the last flavour flag
    // wins, "-p2p" takes the two arguments after it as address and port, and
    // "-uninstall" sets `isUninstall` and may take the flavour from the
    // program's path. Answers the session type.
    static int64_t CheckWhoCalledMe(const std::vector<std::string>& arguments, CommunicationManager& manager,
                                    bool& isUninstall, const std::string& bundlePath);

    // The process's log and crash reporter under the flavour's names.
    void StartLogger(std::string_view folder, std::string_view appName);
    void logInitialInfo(std::string_view label);
    // Sends the crash records stored by earlier runs, in the background.
    void CheckIfHasCrashesToSend();
    // A link of the viewer's own scheme for this process.
    void HandleNoxaProtocolCalled(const std::string& link);

    // The platform asks before the application quits: with a session
    // window that has not agreed to close, the window asks the technician
    // and the answer is no.
    bool applicationShouldTerminate();
    // The desktop orders the end (a termination signal: logout, service
    // stop, Ctrl+C): a running session ends without any question, with its
    // close report, and the application at most `kOrderedEndLimit` later;
    // without one the application ends now. A second order ends it now.
    void applicationMustTerminate();
    static constexpr std::chrono::seconds kOrderedEndLimit{10};
    // Ends the process at once with status 0.
    void closeApp();

    // LinkFlavourDelegate::Application: the launch's failure alert; the
    // application ends after its button, as no session window exists yet.
    void ShowAlertError(const std::string& buttonTitle, const std::string& message,
                        const std::string& informativeText) override;
    // The viewer never counts its windows here: one process, one window.
    int32_t numberofwindows() const override { return 0; }

    // The crash hook: logs the failure, stores the crash record, and ends
    // the process with status 1.
    void exceptionHandler(const std::string& name, const std::string& reason, const std::string& stackTrace);
    // Stores the crash record of a failure; true when it was stored.
    bool storeCrashRecord(const std::string& name, const std::string& reason, const std::string& stackTrace);
    // Routes uncaught exceptions and fatal signals of the process to the
    // shared instance's crash hook.
    static void installCrashHandlers();
    // The return addresses of the calling thread, symbolised where the
    // program's symbols allow.
    static std::string GetStackTrace();

    std::shared_ptr<ServerSessionData> sessionData() const;
    const std::shared_ptr<ViewerController>& getViewerController() const { return viewerController; }
    const std::shared_ptr<CommunicationManager>& getCommunicationManager() const { return communicationManager; }
    bool isHubfold() const { return communicationManager->SessionType() == CommunicationManager::kDeviceManagement; }
    bool isSteerwell() const { return communicationManager->SessionType() == CommunicationManager::kMonitoring; }
    std::string appName() const { return communicationManager->appNameBySession(); }
    // Whether the environment asks for the password manager's staging
    // sign-in.
    bool getIsLockwellStagingSSO() const { return isLockwellStagingSSO; }

    // The request IDs of the open session windows; the session windows of
    // the management and end-user flavours add theirs once the session is
    // ready. True when `requestID` was not listed yet. Any thread.
    bool addActiveWindow(const std::string& requestID) override;
    std::vector<std::string> active_windows() const { return active_windows_.get(); }

private:
    // The flavours' start-ups.
    void startStandalone(const std::vector<std::string>& arguments, const Flavour& flavour);
    void startEndUser(const std::vector<std::string>& arguments, const Flavour& flavour);
    void startLinkFlavour(const std::vector<std::string>& arguments, const Flavour& flavour, bool isUninstall);
    void startWithoutFlavour(const std::vector<std::string>& arguments);
    // The logger, the banner and FIPS mode of a flavour.
    void startFlavourProcess(const Flavour& flavour);
    // "Connection cannot be completed": the application ends after "Close".
    void showLaunchFailureAlert();
    void adoptViewerController(std::shared_ptr<ViewerController> controller);
    ViewerController::Factory windowFactory();

    Platform& platform_;
    // The session window the flavour's delegate started; none before.
    std::shared_ptr<ViewerController> viewerController;
    // The launch state, for the whole life of the process.
    std::shared_ptr<CommunicationManager> communicationManager;
    std::unique_ptr<NoxaDelegate> noxaDelegate;
    std::unique_ptr<NoxaEndUserDelegate> endUserDelegate;
    std::unique_ptr<HubfoldDelegate> hubfoldDelegate;
    std::unique_ptr<SteerwellDelegate> steerwellDelegate;
    // Set when a launch delegate showed its failure alert, which ends the
    // application once answered.
    bool failureAlertShown_ = false;
    // The launcher of the last link.
    std::shared_ptr<BundleAppLauncher> appLauncher;
    // The reporter sending earlier runs' crash records.
    std::shared_ptr<noxa::Faultsweep> crashSender_;
    bool isLockwellStagingSSO = false;
    platform::Locked<std::vector<std::string>> active_windows_;
    // An ordered end is under way, and its time limit.
    bool endOrdered_ = false;
    platform::Timer orderedEndLimit_;
};

}  // namespace viewer
