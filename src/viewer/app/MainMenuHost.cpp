/*
 * Adapts the viewer settings and the session controller to the top bar's interfaces.
 * ConfigFileMenuPreferences reads the shared settings model and turns its "nothing stored" markers
 * into empty optionals; with no model it answers false, 0 or nothing. MainMenuHost forwards the
 * bar's questions to the ViewerController and wraps each chosen action in the dispatcher's
 * will/did announcements. Tabs, disconnect-free actions and other choices the window cannot do yet
 * are only logged.
 */
#include "viewer/app/MainMenuHost.h"

#include <cstdlib>

#include "noxautils/log/Log.h"
#include "viewer/app/ConfigFileModel.h"
#include "viewer/app/SessionWindowRules.h"
#include "viewer/app/ViewerController.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The remote platform of Windows computers in the session data.
constexpr int64_t kWindowsPlatform = 0;

// Maps the model's unset-value marker to nullopt; any other value, zero included, passes through.
std::optional<int64_t> stored(int64_t value) {
    if (value == ConfigFileModel::kNoStoredValue) return std::nullopt;
    return value;
}

}  // namespace

bool ConfigFileMenuPreferences::readPreferencesWithMainMenuItemType(int64_t type) const {
    if (!settings_) return false;
    // A missing entry is passed on as an empty string rather than skipped.
    return SessionWindowRules::settingIsTrue(settings_->readPreferencesWithMainMenuItemType(type).value_or(""));
}

bool ConfigFileMenuPreferences::unicodeKeyTranslation() const {
    return settings_ &&
           SessionWindowRules::settingIsTrue(settings_->getValueForKey(ConfigFileModel::kEnableUnicodeKeyTranslation));
}

int64_t ConfigFileMenuPreferences::keyboardMappingMode() const {
    if (!settings_) return 0;
    const std::string mode = settings_->getValueForKey(ConfigFileModel::kKeyboardMappingMode);
    // strtoll with base 10 and no end pointer: "2x" gives 2, and text that does not start with a
    // number gives 0.
    return std::strtoll(mode.c_str(), nullptr, 10);
}

std::optional<int64_t> ConfigFileMenuPreferences::readStartSessionTabForUID(const std::string& uid) const {
    return settings_ ? stored(settings_->readStartSessionTabForUID(uid)) : std::nullopt;
}

std::optional<int64_t> ConfigFileMenuPreferences::readSizeForUID(const std::string& uid) const {
    return settings_ ? stored(settings_->readSizeForUID(uid)) : std::nullopt;
}

std::optional<int32_t> ConfigFileMenuPreferences::readColorModeForUID(const std::string& uid) const {
    if (!settings_) return std::nullopt;
    const int32_t mode = settings_->readColorModeForUID(uid);
    // Colour mode has its own marker, kNoColorMode, so it does not go through stored().
    if (mode == ConfigFileModel::kNoColorMode) return std::nullopt;
    return mode;
}

std::optional<int64_t> ConfigFileMenuPreferences::readClipboardStatusForUID(const std::string& uid) const {
    return settings_ ? stored(settings_->readClipboardStatusForUID(uid)) : std::nullopt;
}

std::optional<int64_t> ConfigFileMenuPreferences::readClearClipboardOnEndModeForUID(const std::string& uid) const {
    return settings_ ? stored(settings_->readClearClipboardOnEndModeForUID(uid)) : std::nullopt;
}

MainMenuHost::MainMenuHost(ViewerController& controller)
    : controller_(controller),
      preferences_(std::make_shared<ConfigFileMenuPreferences>(controller.services_.viewerSettings)),
      connection_(std::make_shared<YelmMenuConnection>()) {}

int64_t MainMenuHost::sessionType() const { return controller_.flavour(); }

void MainMenuHost::didRecordButtonClick() {
    log::info("MainMenuHost::didRecordButtonClick - Recording is not available in this window");
}

void MainMenuHost::didSystemInfoButtonClick() {
    log::info("MainMenuHost::didSystemInfoButtonClick - System information is not available in this window");
}

// The will and did announcements wrap the action in this order, so listeners see both even though
// the action itself only logs.
void MainMenuHost::mainMenuViewControllerDidSelectAction(int64_t type) {
    actionDispatcher_.dispatchWillPerformActionWithType(type, true);
    performMainMenuAction(type);
    actionDispatcher_.dispatchDidPerformAction(type, true);
}

void MainMenuHost::performMainMenuAction(int64_t type) {
    log::info("MainMenuHost::performMainMenuAction - Action {} is not available yet", type);
}

void MainMenuHost::mainMenuViewControllerDidSelectTab(int64_t index) {
    // The bar counts tabs from 1 and the controller's Tab counts from 0, so index 1 opens the
    // first tab; 0 or anything above kTabCount is ignored.
    if (index < 1 || index > SessionWindowRules::kTabCount) return;
    controller_.selectTab(static_cast<ViewerController::Tab>(index - 1));
}

void MainMenuHost::wtsSessionSelected(uint32_t sessionId) {
    log::info("MainMenuHost::wtsSessionSelected - Switching to terminal session {} is not available yet", sessionId);
}

bool MainMenuHost::isAppletSession() const { return controller_.isApplet(); }

bool MainMenuHost::isWindowsSession() const {
    const auto session = controller_.sessionData();
    // With no session data this answers false; otherwise the agent's platform must equal
    // kWindowsPlatform.
    return session && session->agent()->sessionType == kWindowsPlatform;
}

bool MainMenuHost::isRemoteShowCursor() const { return controller_.remoteCursorEnabled(); }

bool MainMenuHost::mainMenuViewControllerRemoteDesktopActive() { return controller_.isRemoteDesktopActive(); }

std::shared_ptr<const ServerSessionData> MainMenuHost::mainMenuViewControllerServerData() {
    return controller_.sessionData();
}

void MainMenuHost::mainMenuViewControllerDidDetectNetworkViewClick() { controller_.didClickShowDisplayButton(); }

}  // namespace viewer
