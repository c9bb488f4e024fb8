/*
 * Runs the console's self-update check against the back end and turns its answer into an offer, a
 * download and a restart; it also starts a program after this process ends. checkForUpdates stores
 * the running version and posts it, the reply arrives through the VuComServerComm delegate and
 * UpdateRules decides. A button choice either writes a skip or remind key to the user defaults, or
 * makes an Updater and starts the download, which ends in updateDone (a delayed restart) or the
 * failure alert. Delegate calls are matched to their client by address, so calls from any other
 * client are not acted on.
 */
#include "console/maintenance/LoginUpdateController.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>

#include "console/common/NoxaLanguage.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

// The process's environment, handed unchanged to the restarted program by posix_spawn.
extern char** environ;

namespace console {

namespace {

// The update keys as std::string, built once at load for every user-defaults call.
const std::string kSkipKey(UpdateRules::kSkipVersionKey);
const std::string kRemindKey(UpdateRules::kRemindDateKey);

// An address as logs may show it: without its query.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

LoginUpdateController::LoginUpdateController(std::shared_ptr<LoginUpdateHost> host, platform::UserDefaults& defaults)
    : host_(std::move(host)), defaults_(defaults) {}

bool LoginUpdateController::shouldCheckForUpdates() const {
    return UpdateRules::mayCheck(defaults_.string(kRemindKey), platform::Clock::shared()->wallNow());
}

void LoginUpdateController::checkForUpdates() {
    // Stored here because decide compares the answer's version to it only when the response
    // arrives.
    macConsoleVersion_ = noxa::Bundle::appVersion();
    const std::string url =
        noxa::NoxaEndpointsManager::sharedInstance().relativeURLToLegacyComserverBaseURLWithPath(kCheckPage);
    if (!url.starts_with("https://")) {
        noxa::log::error("LoginController::checkForUpdates - Refusing a check over {}", withoutQuery(url));
        return;
    }
    noxa::log::info("LoginController::checkForUpdates - Checking updates...");
    // A fresh client per check, so a reply from an earlier client no longer matches
    // checkForUpdatesHttpClient_.
    checkForUpdatesHttpClient_ = VuComServerComm::create(weak_from_this());
    checkForUpdatesHttpClient_->addParam("V", macConsoleVersion_);
    checkForUpdatesHttpClient_->callComServerURL(url);
}

void LoginUpdateController::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    if (&call == checkForUpdatesHttpClient_.get()) processUpdateResponse(response);
}

void LoginUpdateController::processUpdateResponse(const std::string& response) {
    noxa::log::info("LoginController::processUpdateResponse - Processing update response...");
    const UpdateRules::UpdateAnswer answer = UpdateRules::parseAnswer(response);
    const std::optional<std::string> skip = defaults_.string(kSkipKey);
    // Checked in decide's order: blank body, missing version, not newer, stored skip version; only
    // offer reaches the alert.
    switch (UpdateRules::decide(response, answer, macConsoleVersion_, skip)) {
        case UpdateRules::Decision::invalidAnswer:
            noxa::log::error("LoginController::processUpdateResponse - Invalid response received... 0 bytes...");
            return;
        case UpdateRules::Decision::noNewVersion:
            noxa::log::info(
                "LoginController::processUpdateResponse - There's no new version available, console is up to date");
            return;
        case UpdateRules::Decision::upToDate:
            downloadUpdateFileSize_ = answer.size;
            noxa::log::info("LoginController::processUpdateResponse - Console is up to date!");
            return;
        case UpdateRules::Decision::skipped:
            downloadUpdateFileSize_ = answer.size;
            noxa::log::info("LoginController::processUpdateResponse - Skipping version - {}", answer.version);
            return;
        case UpdateRules::Decision::offer:
            break;
    }
    downloadUpdateFileSize_ = answer.size;
    noxa::log::info("LoginController::processUpdateResponse - New console verson available - {}", answer.version);
    // The callback keeps only a weak reference and its own copy of the answer, so a choice made
    // after the controller is gone does nothing.
    host_->showOffer(NoxaLanguage::get("new_update_available"),
                     UpdateRules::installText(NoxaLanguage::get("new_update_install"), answer.version),
                     {NoxaLanguage::get("skip_this_version"), NoxaLanguage::get("remind_later"),
                      NoxaLanguage::get("install_now")},
                     [weak = weak_from_this(), answer](int index) {
                         if (const auto self = weak.lock()) self->chooseOffer(index, answer);
                     });
}

void LoginUpdateController::chooseOffer(int index, const UpdateRules::UpdateAnswer& answer) {
    // Indexes follow the button order given to showOffer; any other index changes nothing. Skip
    // and remind each clear the other's key, so only the latest choice steers the next mayCheck
    // and decide.
    switch (index) {
        case 0:
            defaults_.set(kSkipKey, answer.version);
            defaults_.remove(kRemindKey);
            return;
        case 1:
            defaults_.remove(kSkipKey);
            defaults_.set(kRemindKey, UpdateRules::remindLaterText(platform::Clock::shared()->wallNow()));
            return;
        case 2:
            // The size passed is the one stored from the answer; VuComServerCommFileReceived later
            // hands it to Updater as the announced size.
            consoleUpdater_ = std::make_unique<Updater>(weak_from_this());
            downloadNewVersionAndUpdateFromLink(answer.webupdateurl, downloadUpdateFileSize_);
            return;
        default:
            return;
    }
}

void LoginUpdateController::downloadNewVersionAndUpdateFromLink(const std::string& url, int64_t size) {
    if (!UpdateRules::isDownloadable({.version = {}, .webupdateurl = url, .size = size})) {
        noxa::log::info("LoginController::downloadNewVersionAndUpdateFromLink - Invalid data - {} size : {}",
                        withoutQuery(url), size);
        return;
    }
    host_->setSignInEnabled(false);
    host_->showProgress(size, NoxaLanguage::get("downloading"));
    noxa::log::info("LoginController::downloadNewVersionAndUpdateFromLink - Starting download...");
    // Made on the first download and reused afterwards.
    if (!downloadConsoleFromCommServer_) downloadConsoleFromCommServer_ = VuComServerComm::create(weak_from_this());
    downloadConsoleFromCommServer_->downloadFileFromURL(url);
    host_->setSignInEnabled(true);
}

void LoginUpdateController::VuComServerCommReceivedBytesCount(VuComServerComm& call, size_t count) {
    if (&call == downloadConsoleFromCommServer_.get()) host_->appendToProgress(static_cast<int64_t>(count));
}

void LoginUpdateController::VuComServerCommFileReceived(VuComServerComm& call, const noxa::Bytes& file) {
    if (&call != downloadConsoleFromCommServer_.get()) return;
    // The bar is set to full before any check; Updater then rejects a file whose length differs
    // from this announced size.
    host_->setProgressValue(downloadUpdateFileSize_);
    noxa::log::info("LoginController::VuComServerCommFileReceived - Received file with {} bytes", file.size());
    // An empty file, or a download not started through chooseOffer (so no Updater), ends in the
    // failure alert.
    if (file.empty() || !consoleUpdater_) return showUpdateFailure();
    host_->setStatus(NoxaLanguage::get("please_wait_update"));
    consoleUpdater_->ProcessDownloadFile(file, downloadUpdateFileSize_);
}

void LoginUpdateController::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    // A failed check only closes the sheet; a failed download shows the failure alert; any other
    // client is just logged.
    if (&call == checkForUpdatesHttpClient_.get()) {
        noxa::log::info("LoginController::requestFailed - Check for updates failed with error: {}", error.description);
        host_->endSheet();
    } else if (&call == downloadConsoleFromCommServer_.get()) {
        noxa::log::info("LoginController::requestFailed - Failed to donwload agent with error - {}", error.description);
        showUpdateFailure();
    } else {
        noxa::log::error("LoginController::requestFailed - Request failed with error: {}", error.description);
    }
}

void LoginUpdateController::updateDone(const std::string& bundleName) { closeSheetAndRestartConsole(bundleName); }

void LoginUpdateController::closeSheetAndRestartConsole(const std::string& bundleName) {
    noxa::log::info("LoginController::closeSheetAndRestartConsole - Installed {}", bundleName);
    // With a current main queue the restart waits kRestartDelay; without one it runs at once on
    // this thread. A controller gone by then means no restart.
    const auto main = platform::MainQueue::current();
    auto restart = [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        self->host_->endSheet();
        self->host_->quitAndRestart(Updater::installFolder() / Updater::kConsoleProgram);
    };
    if (main) {
        main->after(kRestartDelay, std::move(restart));
    } else {
        restart();
    }
}

void LoginUpdateController::updateFailed() {
    noxa::log::info("LoginController::updateFailed - Called...");
    showUpdateFailure();
}

void LoginUpdateController::showUpdateFailure() {
    host_->endSheet();
    host_->showFailure(NoxaLanguage::get("Failed to update the console, please try again later..."));
}

namespace RestartAfterExit {

namespace {

// Shared by schedule, scheduled and the exit handler, so every access takes gMutex.
std::mutex gMutex;
std::optional<std::filesystem::path> gProgram;

void startScheduled() {
    // Copied under the lock and started outside it, so the spawn never holds gMutex.
    std::optional<std::filesystem::path> program;
    {
        std::lock_guard lock(gMutex);
        program = gProgram;
    }
    if (program) start(*program);
}

}  // namespace

void schedule(const std::filesystem::path& program) {
    std::lock_guard lock(gMutex);
    // The exit handler is registered only on the first call; later calls replace the program, so
    // the last one scheduled starts.
    if (!gProgram) std::atexit(startScheduled);
    gProgram = program;
}

std::optional<std::filesystem::path> scheduled() {
    std::lock_guard lock(gMutex);
    return gProgram;
}

pid_t start(const std::filesystem::path& program) {
    // argv holds just the path; the cast is needed because posix_spawn takes char* const[].
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the new console outlives this one's terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int result = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns an error number instead of setting errno; it is logged and 0 returned.
    if (result != 0) {
        noxa::log::error("RestartAfterExit - Can't start {}: {}", path, result);
        return 0;
    }
    return child;
}

}  // namespace RestartAfterExit

}  // namespace console
