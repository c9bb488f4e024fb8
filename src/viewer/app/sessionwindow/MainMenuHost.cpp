/*
 * Adapts ViewerController to the main menu. ConfigFileMenuPreferences reads menu-related settings,
 * turning a missing settings model or the model's no-value sentinels into false, 0 or nullopt.
 * MainMenuSessionConnection reports feature states from the window's features. MainMenuHost maps
 * each menu code to a MainMenuHandler through MainMenuActions and dispatches it to the controller,
 * its view, the Viewer hub, or the hub's clipboard and WTS controllers, skipping any step whose
 * target is absent. Keyboard changes all end in refreshKeyboard, which rebuilds the view's
 * keyboard only once the session interface exists.
 */
#include "viewer/app/sessionwindow/MainMenuHost.h"

#include <cstdlib>

#include "noxautils/log/Log.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/screen/MonitorsModel.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The remote platform of Windows computers in the session data.
constexpr int64_t kMenuWindowsPlatform = 0;

// Maps the model's kNoStoredValue sentinel to nullopt, so callers can tell nothing saved from a
// saved value.
std::optional<int64_t> stored(int64_t value) {
    if (value == ConfigFileModel::kNoStoredValue) return std::nullopt;
    return value;
}

}  // namespace

bool ConfigFileMenuPreferences::readPreferencesWithMainMenuItemType(int64_t type) const {
    // Without a settings model the answer is false. A missing stored value is passed on as an
    // empty string.
    if (!settings_) return false;
    return SessionWindowRules::settingIsTrue(settings_->readPreferencesWithMainMenuItemType(type).value_or(""));
}

bool ConfigFileMenuPreferences::unicodeKeyTranslation() const {
    return settings_ &&
           SessionWindowRules::settingIsTrue(settings_->getValueForKey(ConfigFileModel::kEnableUnicodeKeyTranslation));
}

int64_t ConfigFileMenuPreferences::keyboardMappingMode() const {
    if (!settings_) return 0;
    const std::string mode = settings_->getValueForKey(ConfigFileModel::kKeyboardMappingMode);
    // Parsed as base-10 text. For example "2" gives 2 and "3x" gives 3, while an empty or
    // non-numeric value gives 0, the same as having no settings model.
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
    // Colour mode uses its own sentinel, kNoColorMode, instead of kNoStoredValue.
    if (mode == ConfigFileModel::kNoColorMode) return std::nullopt;
    return mode;
}

std::optional<int64_t> ConfigFileMenuPreferences::readClipboardStatusForUID(const std::string& uid) const {
    return settings_ ? stored(settings_->readClipboardStatusForUID(uid)) : std::nullopt;
}

std::optional<int64_t> ConfigFileMenuPreferences::readClearClipboardOnEndModeForUID(const std::string& uid) const {
    return settings_ ? stored(settings_->readClearClipboardOnEndModeForUID(uid)) : std::nullopt;
}

namespace {

// The connection as the menu entries see it: the states of the session's
// features.
class MainMenuSessionConnection final : public YelmMenuConnection {
public:
    // Holds the controller by reference, so it is valid only while that controller lives.
    explicit MainMenuSessionConnection(const ViewerController& controller) : controller_(controller) {}
    bool videoChatIsRunning() const override {
        return controller_.windowFeatures().menuEntryOn(kVideoChatMenuEntry);
    }
    bool voipCallIsRunning() const override { return controller_.windowFeatures().menuEntryOn(kVoipCallMenuEntry); }
    bool remoteAudioIsRunning() const override {
        return controller_.windowFeatures().menuEntryOn(kRemoteAudioMenuEntry);
    }

private:
    const ViewerController& controller_;
};

}  // namespace

// Both helpers are made once here, from the controller's settings model and the controller itself.
MainMenuHost::MainMenuHost(ViewerController& controller)
    : controller_(controller),
      preferences_(std::make_shared<ConfigFileMenuPreferences>(controller.services_.viewerSettings)),
      connection_(std::make_shared<MainMenuSessionConnection>(controller)) {}

int64_t MainMenuHost::sessionType() const { return controller_.flavour(); }

void MainMenuHost::didRecordButtonClick() { controller_.didRecordButtonClick(); }

void MainMenuHost::didSystemInfoButtonClick() { controller_.didSystemInfoButtonClick(); }

// handlerFor maps the code to a handler, and None, Title and NoAction are ignored. The view and
// hub are fetched once up front: the view is null before the session interface exists, and the hub
// is null once it is gone. Branches that need either one check it themselves.
void MainMenuHost::mainMenuViewControllerDidSelectAction(int64_t type) {
    using H = MainMenuHandler;
    const MainMenuHandler handler = MainMenuActions::handlerFor(type);
    ViewerController::View* view = controller_.view_.get();
    const auto hub = controller_.viewer();
    switch (handler) {
        case H::None:
        case H::Title:
        case H::NoAction:
            return;
        case H::Tab:
            // Scans kTabs for the entry with this code and passes on its 1-based index. A code
            // matching no tab does nothing.
            for (const auto& tab : YelmMainMenuRules::kTabs) {
                if (tab.code == type) mainMenuViewControllerDidSelectTab(tab.index);
            }
            return;
        case H::ShowRemoteCursor:
            toggleShowRemoteCursor();
            return;
        case H::ViewOnly:
            if (view) view->switchViewOnly();
            return;
        case H::Screenshot:
            if (view) view->takeScreenshot();
            return;
        case H::EnableKeyboardMapping:
            HandleEnableKeyboardMapping();
            return;
        case H::DisconnectSession:
            controller_.disconnectSession();
            return;
        case H::AdvancedOptions:
            showAdvancedOptions();
            return;
        case H::GetRemoteClipboard:
        case H::SendClipboard:
        // All three clipboard actions share one lookup of the clipboard manager and do nothing
        // without it. Unlike copyPasteChoice, they do not switch tabs.
        case H::InsertCopiedPassword: {
            const auto clipboard = hub ? hub->clipboardManager() : nullptr;
            if (!clipboard) return;
            if (handler == H::GetRemoteClipboard) clipboard->HandleGetRemoteClipboard();
            if (handler == H::SendClipboard) clipboard->HandleSendLocalClipboard();
            if (handler == H::InsertCopiedPassword) clipboard->InsertCopiedPassword();
            return;
        }
        case H::SaveDefaultClipboardMode:
            // The hub's current clipboard status becomes the saved default.
            if (hub) hub->saveDefaultClipboardStatus(hub->readClipboardStatus());
            return;
        case H::KeyboardMappingMode:
            // An unmapped code gives no mode, and then nothing is saved or changed. The mode is
            // stored as decimal text, the form keyboardMappingMode parses. The keyboard is
            // refreshed with the new mode even when there is no hub to save it.
            if (const auto mode = MainMenuActions::keyboardMappingModeForCode(type)) {
                if (hub) hub->saveSettingsWithKey(ConfigFileModel::kKeyboardMappingMode, std::to_string(*mode));
                KeyboardMapChanged(*mode);
            }
            return;
        case H::BinaryPreference:
            handleBinaryPreferencesChangeAction(type);
            return;
        case H::Size:
            handleSizeChangeAction(type);
            return;
        case H::Color:
            handleColorChangeAction(type);
            return;
        case H::ClipboardMode:
            handleClipboardModeChangeAction(type);
            return;
        case H::ClearClipboardOnEnd:
            handleClearClipboardOnEndChangeAction(type);
            return;
        case H::InactivityTimeout:
            handleSessionInactivityTimeoutChangeAction(type);
            return;
        case H::StartSessionTab:
            handleStartSessionTabChangeAction(type);
            return;
        case H::InactivityTimeoutDefault:
            handleSessionInactivityTimeoutSafeDefault();
            return;
        case H::AddToMyPCs:
            controller_.handleAddToMyPcs();
            return;
        case H::CtrlAltDel:
            controller_.handleCtrlAltDelShortcut();
            return;
        case H::EmergencyRestart:
            controller_.showRestartShutdownAlert(0);
            return;
        case H::RestartPanel:
            controller_.showRestartShutdownPanel();
            return;
        case H::KeyboardBlock:
            controller_.toggleKeyboardBlock();
            return;
        case H::RequestAdminRights:
            controller_.handleRequestAdminPrivilegesRequest();
            return;
        case H::BlankScreen:
            controller_.toggleBlankScreen();
            return;
        case H::RemotePrinting:
            controller_.toggleRemotePrinting();
            return;
        case H::SecureNotes:
            controller_.openSecretNotes();
            return;
        case H::SessionCommand:
            controller_.commandController().performActionWithType(type, true);
            return;
        // Calls, chat, audio and the port forwarding list come with their
        // features.
        case H::VideoChat:
            controller_.handleVideoChatClick();
            return;
        case H::VoipCall:
            controller_.windowFeatures().chooseMenuEntry(kVoipCallMenuEntry);
            return;
        case H::PortForwardList:
            controller_.handlePortForwardClickEndpoint();
            return;
        case H::RemoteAudio:
            controller_.handleRemoteAudioClick();
            return;
        case H::RemoteAudioEndpoint:
            controller_.handleRemoteAudioClickEndpoint();
            return;
        case H::SubmitFeedback:
            controller_.submitReview();
            return;
        case H::ShareSession:
            controller_.transferShareSession();
            return;
    }
}

void MainMenuHost::onGetRemoteClipboardSelected() { copyPasteChoice(&ClipboardManager::HandleGetRemoteClipboard); }

void MainMenuHost::onSendRemoteClipboardSelected() { copyPasteChoice(&ClipboardManager::HandleSendLocalClipboard); }

void MainMenuHost::onInsertedCopiedPasswordSelected() { copyPasteChoice(&ClipboardManager::InsertCopiedPassword); }

// Calls the given ClipboardManager member only when both the hub and its clipboard manager exist.
// The remote desktop tab is selected in every case.
void MainMenuHost::copyPasteChoice(void (ClipboardManager::*action)()) {
    const auto hub = controller_.viewer();
    if (const auto clipboard = hub ? hub->clipboardManager() : nullptr) ((*clipboard).*action)();
    controller_.selectTab(ViewerController::Tab::RemoteDesktop);
}

void MainMenuHost::notAvailableYet(int64_t type, MainMenuHandler handler) {
    log::info("MainMenuHost - Action {} ({}) is not available yet", type, MainMenuActions::nameOf(handler));
}

// Only codes that MainMenuActions accepts as binary preferences are handled. The shortcuts code
// opens the shortcuts panel and toggles nothing.
void MainMenuHost::handleBinaryPreferencesChangeAction(int64_t type) {
    if (!MainMenuActions::accepts(MainMenuHandler::BinaryPreference, type)) return;
    if (type == MainMenuActions::kShortcuts) {
        controller_.showViewerShortcuts();
        return;
    }
    const auto hub = controller_.viewer();
    if (type == MainMenuActions::kAlwaysOnTop) {
        // The window is set to the opposite of the stored value read before the toggle, so the
        // window and the setting agree once the hub toggles it. Without a hub, the window is set
        // on top.
        controller_.setAlwaysOnTop(!(hub && hub->readPreferencesWithMainMenuItemType(type)));
    }
    if (hub) hub->togglePreferencesWithMainMenuItemType(type);
}

void MainMenuHost::handleSizeChangeAction(int64_t type) {
    // sizeForCode supplies the fit flag and scale; an unknown code changes nothing, not even the
    // shortcuts.
    const auto size = MainMenuActions::sizeForCode(type);
    if (!size) return;
    if (controller_.view_) controller_.view_->setFitToWindow(size->fitToWindow);
    // The menu code itself is saved, not the scale.
    if (const auto hub = controller_.viewer()) hub->saveSizeInSettings(type);
    if (const auto monitors = controller_.monitorsModel()) monitors->RequestNewImageSize(size->scale);
    controller_.updateViewMenuShortcuts();
}

void MainMenuHost::handleColorChangeAction(int64_t type) {
    const auto hub = controller_.viewer();
    // Without a hub, colorModeForMenuCode is given kNoColorMode as the stored mode. When it
    // returns no mode, nothing is applied, but the shortcuts are still refreshed.
    const int32_t stored = hub ? hub->readColorModeFromSettings() : ConfigFileModel::kNoColorMode;
    if (const auto mode = AdvancedOptionsModel::colorModeForMenuCode(type, stored)) applyColorMode(*mode);
    controller_.updateViewMenuShortcuts();
}

void MainMenuHost::applyColorMode(int32_t mode) {
    // The mode is saved first, then requested from the connection as a manual format change.
    if (const auto hub = controller_.viewer()) hub->saveColorModeInSettings(mode);
    // The model's grid holds protocol formats only, all below 256.
    if (const auto connection = controller_.getVuConn()) {
        connection->requestNewImageFormat(static_cast<uint8_t>(mode), "MANUAL");
    }
}

void MainMenuHost::handleClipboardModeChangeAction(int64_t type) {
    const auto mode = MainMenuActions::clipboardModeForCode(type);
    const auto hub = controller_.viewer();
    // Needs both a mapped mode and a hub. The live status is set on the clipboard manager when one
    // exists, and the mode is saved either way.
    if (!mode || !hub) return;
    if (const auto clipboard = hub->clipboardManager()) clipboard->setClipboardStatus(static_cast<uint64_t>(*mode));
    hub->saveClipboardStatus(*mode);
}

void MainMenuHost::handleClearClipboardOnEndChangeAction(int64_t type) {
    const auto mode = MainMenuActions::clearClipboardOnEndForCode(type);
    const auto hub = controller_.viewer();
    if (mode && hub) hub->saveClearClipboardOnEndMode(*mode);
}

void MainMenuHost::handleSessionInactivityTimeoutChangeAction(int64_t type) {
    const auto minutes = MainMenuActions::inactivityMinutesForCode(type);
    const auto hub = controller_.viewer();
    // The same hub call that the interactions menu's inactivity choices make.
    if (minutes && hub) hub->handleSessionInactivityTimeoutChange(*minutes);
}

void MainMenuHost::handleStartSessionTabChangeAction(int64_t type) {
    const auto tab = MainMenuActions::startTabForCode(type);
    const auto hub = controller_.viewer();
    if (tab && hub) hub->saveStartSessionTabInSettings(*tab);
}

void MainMenuHost::handleSessionInactivityTimeoutSafeDefault() {
    if (const auto hub = controller_.viewer()) hub->saveInactivityTimeoutAsDefault();
}

void MainMenuHost::toggleShowRemoteCursor() {
    // The controller's flag flips, and its inverse is stored under kDisableShowRemoteCursor:
    // showing the cursor stores "0", hiding it stores "1". The view is then updated from the flag.
    const bool shown = !controller_.remoteCursorEnabled_;
    controller_.remoteCursorEnabled_ = shown;
    if (const auto hub = controller_.viewer()) {
        hub->saveSettingsWithKey(ConfigFileModel::kDisableShowRemoteCursor, shown ? "0" : "1");
    }
    controller_.handleShowRemoteCursor();
}

void MainMenuHost::KeyboardMapChanged(int64_t mode) {
    // Keeps the controller's current Unicode translation flag and changes only the mapping mode.
    refreshKeyboard(static_cast<uint64_t>(mode), controller_.unicodeKeyTranslation_);
}

void MainMenuHost::HandleEnableKeyboardMapping() {
    // Flips the controller's flag and stores it as "1" or "0", rebuilds the keyboard with it, then
    // selects the remote desktop tab.
    const bool enabled = !controller_.unicodeKeyTranslation_;
    controller_.unicodeKeyTranslation_ = enabled;
    const auto hub = controller_.viewer();
    if (hub) hub->saveSettingsWithKey(ConfigFileModel::kEnableUnicodeKeyTranslation, enabled ? "1" : "0");
    initKeyboard(enabled);
    controller_.selectTab(ViewerController::Tab::RemoteDesktop);
}

void MainMenuHost::initKeyboard(bool unicodeEnabled) {
    const auto hub = controller_.viewer();
    const auto session = controller_.sessionData();
    const std::string stored = hub ? hub->getSettingsWithKey(ConfigFileModel::kKeyboardMappingMode) : std::string();
    // The mapping mode comes from keyboardMappingModeFor, given the agent's session type (-1
    // without session data) and the stored mode text.
    refreshKeyboard(SessionWindowRules::keyboardMappingModeFor(session ? session->agent()->sessionType : -1, stored),
                    unicodeEnabled);
}

void MainMenuHost::refreshKeyboard(uint64_t mappingMode, bool unicodeEnabled) {
    const auto session = controller_.sessionData();
    // Before the session interface there is no keyboard to change; it is
    // built from the stored settings then.
    if (!controller_.view_ || !controller_.keyboardRecords_ || !session) return;
    const auto& settings = controller_.services_.viewerSettings;
    const std::string controlMode = settings ? settings->getValueForKey(ConfigFileModel::kControlMode) : std::string();
    // Keys still held go up on the remote computer before their translation
    // is replaced.
    controller_.view_->sendDownKeys();
    controller_.view_->setupKeyboard(
        ViewerController::KeyboardSetup{.delegate = controller_.keyboardRecords_.get(),
                                        .controlMode = SessionWindowRules::settingIsTrue(controlMode),
                                        .mappingMode = mappingMode,
                                        .isWindowsSession = session->agent()->sessionType == kMenuWindowsPlatform,
                                        .unicodeEnabled = unicodeEnabled});
}

void MainMenuHost::showAdvancedOptions() {
    if (!controller_.view_) return;
    const auto hub = controller_.viewer();
    AdvancedOptionsModel model(hub ? hub->readColorModeFromSettings() : ConfigFileModel::kNoColorMode);
    model.networkBandwidth = AdvancedOptionsModel::kAutoBandwidth;
    // The callback holds the controller weakly, so an answer arriving after the controller is gone
    // is dropped. It routes back through mainMenuHost, and only the chosen colour mode is applied.
    auto answer = [weak = controller_.weak_from_this()](const AdvancedOptionsModel& chosen) {
        if (const auto controller = weak.lock()) controller->mainMenuHost()->didReceiveAdvancedOptions(chosen);
    };
    controller_.view_->showAdvancedOptions(model, std::move(answer));
}

void MainMenuHost::didReceiveAdvancedOptions(const AdvancedOptionsModel& model) { applyColorMode(model.colorMode()); }

void MainMenuHost::mainMenuViewControllerDidSelectTab(int64_t index) {
    // Tab indices are 1-based. For example 1 selects tab 0 and kTabCount selects the last tab,
    // while 0 or anything above kTabCount is ignored.
    if (index < 1 || index > SessionWindowRules::kTabCount) return;
    controller_.selectTab(static_cast<ViewerController::Tab>(index - 1));
}

void MainMenuHost::wtsSessionSelected(uint32_t chosen) {
    const auto hub = controller_.viewer();
    const auto sessions = hub ? hub->wtsController() : nullptr;
    if (!sessions) return;
    const auto sessionId = static_cast<int32_t>(chosen);
    // menuChoice decides the outcome: nothing, a direct switch, or a yes/no warning before logging
    // the session off.
    switch (sessions->menuChoice(sessionId)) {
        case WTSController::MenuChoice::Nothing:
            return;
        case WTSController::MenuChoice::Switch:
            sessions->HandleChangeWTSSession(sessionId);
            return;
        case WTSController::MenuChoice::AskToLogOff:
            if (!controller_.view_) return;
            controller_.view_->showAlert(
                {.message = VuLanguage::get("event_warning"),
                 .informativeText = VuLanguage::get("wts_disconnected_session_warning"),
                 .buttons = {VuLanguage::get("yes"), VuLanguage::get("no")},
                 .imageName = kDialogPicture,
                 .warns = true},
                [weak = std::weak_ptr<WTSController>(sessions), sessionId](int64_t code) {
                    const auto held = weak.lock();
                    // Only the first button logs the session off, and only if the WTS controller
                    // still exists when the answer arrives.
                    if (held && code == ViewerController::kFirstButton) held->LogoutSessionByID(sessionId);
                });
            return;
    }
}

std::vector<YelmTerminalSession> MainMenuHost::wtsSessions() const {
    const auto hub = controller_.viewer();
    const auto sessions = hub ? hub->wtsController() : nullptr;
    // Empty when there is no hub, no WTS controller or no session list.
    if (!sessions || !sessions->WTSSessions()) return {};
    std::vector<YelmTerminalSession> listed;
    for (const auto& session : *sessions->WTSSessions()) {
        listed.push_back({.sessionId = static_cast<uint32_t>(WTSController::integerOf(session._id)),
                          .prettyName = WTSController::getPrettyName(&session),
                          .state = WTSController::integerOf(session.state)});
    }
    return listed;
}

// The caller's choice is returned only when there is no WTS controller. Otherwise the controller's
// last selected id wins, for example 2 when 3 was chosen but 2 is selected, and kNoSelection gives
// nullopt.
std::optional<uint32_t> MainMenuHost::wtsLastSelectedId(std::optional<uint32_t> chosen) const {
    const auto hub = controller_.viewer();
    const auto sessions = hub ? hub->wtsController() : nullptr;
    if (!sessions) return chosen;
    // Ticked is what the agent confirmed, not what was chosen.
    const int32_t selected = sessions->lastSelectedID();
    if (selected == WTSController::kNoSelection) return std::nullopt;
    return static_cast<uint32_t>(selected);
}

bool MainMenuHost::isAppletSession() const { return controller_.isApplet(); }

bool MainMenuHost::isAddToMyPCsEnabled() const { return controller_.addToMyPCsEnabled(); }

bool MainMenuHost::isWindowsSession() const {
    const auto session = controller_.sessionData();
    // False without session data.
    return session && session->agent()->sessionType == kMenuWindowsPlatform;
}

bool MainMenuHost::isRemoteShowCursor() const { return controller_.remoteCursorEnabled(); }

// False before the view exists.
bool MainMenuHost::isViewOnly() const { return controller_.view_ && controller_.view_->isViewOnly(); }

bool MainMenuHost::mainMenuViewControllerRemoteDesktopActive() { return controller_.isRemoteDesktopActive(); }

std::shared_ptr<const ServerSessionData> MainMenuHost::mainMenuViewControllerServerData() {
    return controller_.sessionData();
}

void MainMenuHost::mainMenuViewControllerDidDetectNetworkViewClick() { controller_.didClickShowDisplayButton(); }

}  // namespace viewer
