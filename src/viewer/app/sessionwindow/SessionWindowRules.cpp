/*
 * Pure rules of the session window: which tab buttons are enabled or hidden for a launch flavour
 * and its permissions, and how launch switches map onto permission fields. They also cover which
 * events and recording moves follow a tab change, when the monitor and chat buttons are on, how
 * stored setting strings read, and what the window shows when a connection ends. Most functions
 * take plain values and return a value without side effects. FeatureBlocking, CannotConnectCounter
 * and CloseCountdown keep small counters that their callers advance one call at a time.
 */
#include "viewer/app/sessionwindow/SessionWindowRules.h"

#include <cstdlib>

#include "viewer/app/config/CommunicationManager.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer::SessionWindowRules {

namespace {

// The remote platform value this file treats as Windows; the registry tab, the keyboard mapping
// mode and its warning all depend on it.
constexpr int64_t kWindowsPlatform = 0;

// The device-management, standalone, monitoring and second-brand
// flavours: the launch's deny and hide switches apply.
bool appliesLaunchSwitches(int64_t flavour) {
    return flavour == CommunicationManager::kStandalone || flavour == CommunicationManager::kSecondBrand ||
           CommunicationManager::reportsToLaunchingProduct(flavour);
}

}  // namespace

TabButtons tabButtonsFor(const TabContext& c) {
    TabButtons b;
    const auto& p = c.permissions;
    // The registry tab is possible only on a Windows remote whose user has administrator rights;
    // both non-end-user branches add this to the registry button's enabled state.
    const bool registryPossible = c.platform == kWindowsPlatform && c.userHasAdmin;
    // Each button pair is read as {enabled, hidden}. The end user's viewer enables and shows the
    // desktop and files, and disables and hides the other three; the recording icon shows whatever
    // the recording policy.
    if (c.flavour == CommunicationManager::kEndUser) {
        // The end user's own viewer: the screen and files only.
        b[Tab::RemoteDesktop] = {true, false};
        b[Tab::SystemInfo] = {false, true};
        b[Tab::CommandLine] = {false, true};
        b[Tab::FileTransfer] = {true, false};
        b[Tab::RemoteRegistry] = {false, true};
        b.recordingIconShown = true;
        return b;
    }
    if (appliesLaunchSwitches(c.flavour)) {
        // Only recording policies 1 and 2 show the icon; the same two values are the by-hand and
        // automatic policies in recordingMoveOnSelect.
        b.recordingIconShown = c.videoRecording == 1 || c.videoRecording == 2;
        // A tab is enabled unless either the launch's deny switch or the back end's disable switch
        // is set. The hide switch is taken as it is, so a tab can be enabled yet hidden, or
        // disabled yet shown.
        b[Tab::RemoteDesktop] = {!(p.DenyRemoteDesktopTab || p.DisableRemoteDesktopAccess), p.HideRemoteDesktopTab};
        b[Tab::SystemInfo] = {!(p.DenySystemInfoTab || p.DisableSystemInfoAccess), p.HideSystemInfoTab};
        b[Tab::CommandLine] = {!(p.DenySystemShellTab || p.DisableSystemShellAccess), p.HideSystemShellTab};
        // The agent's own file-transfer switch, not the back end's.
        b[Tab::FileTransfer] = {!(p.DenyFTPTab || p.DisableFileTranfer), p.HideFTPTab};
        b[Tab::RemoteRegistry] = {!p.DenyRegEditTab && !p.DisableRegEditAccess && registryPossible, p.HideRegEditTab};
        return b;
    }
    // Every other flavour ignores the launch's deny and hide switches: no tab is hidden, and only
    // the back end's disable switches count.
    b.recordingIconShown = true;
    b[Tab::RemoteDesktop] = {!p.DisableRemoteDesktopAccess, false};
    b[Tab::SystemInfo] = {!p.DisableSystemInfoAccess, false};
    b[Tab::CommandLine] = {!p.DisableSystemShellAccess, false};
    b[Tab::FileTransfer] = {!p.DisableFileTransferAccess, false};
    b[Tab::RemoteRegistry] = {!p.DisableRegEditAccess && registryPossible, false};
    return b;
}

bool applyLaunchPermission(SessionPermissions& p, std::string_view key, bool value) {
    struct Word {
        std::string_view key;
        bool SessionPermissions::*field;
    };
    // Keys compare exactly, case included; an unknown key leaves the permissions untouched and
    // returns false.
    static constexpr Word kWords[] = {
        {"deny_gen", &SessionPermissions::DenyGeneralTab},
        {"deny_rdt", &SessionPermissions::DenyRemoteDesktopTab},
        {"deny_ftp", &SessionPermissions::DenyFTPTab},
        {"deny_sysshl", &SessionPermissions::DenySystemShellTab},
        {"deny_sysinf", &SessionPermissions::DenySystemInfoTab},
        {"deny_procact", &SessionPermissions::DenyProcessesAccess},
        {"deny_srvact", &SessionPermissions::DenyServicesAccess},
        {"deny_regedit", &SessionPermissions::DenyRegEditTab},
        {"viewonly", &SessionPermissions::ViewOnlyActive},
        {"gen_hide", &SessionPermissions::HideGeneralTab},
        {"rdt_hide", &SessionPermissions::HideRemoteDesktopTab},
        {"sysshl_hide", &SessionPermissions::HideSystemShellTab},
        {"ftp_hide", &SessionPermissions::HideFTPTab},
        {"sysinf_hide", &SessionPermissions::HideSystemInfoTab},
        {"regedit_hide", &SessionPermissions::HideRegEditTab},
        {"quil", &SessionPermissions::IsQUIL},
        {"proccheck", &SessionPermissions::IsProcCheckActive},
        {"servcheck", &SessionPermissions::IsServCheckActive},
    };
    for (const auto& word : kWords) {
        if (word.key != key) continue;
        // A write through a pointer to member: the key "viewonly" with true sets ViewOnlyActive.
        p.*word.field = value;
        return true;
    }
    return false;
}

bool defineLaunchPermission(ServerSessionData& session, std::string_view key, bool value) {
    // Works on a copy, so an unknown key changes nothing in the session. On success the copy
    // replaces the launch permissions whole, together with a fresh stamp, and "quil" is also
    // mirrored into the launch's own IsQUIL.
    SessionPermissions permissions = session.permissions();
    if (!applyLaunchPermission(permissions, key, value)) return false;
    const uint64_t stamp = session.nextStamp();
    session.updateLaunch([&](LaunchValues& launch) {
        launch.permissions = permissions;
        launch.permissionsStamp = stamp;
        if (key == "quil") launch.IsQUIL = value;
    });
    return true;
}

bool activatesViewOnly(int64_t flavour, const SessionPermissions& permissions) {
    using CM = CommunicationManager;
    // The view-only switch takes effect only for the four listed device-management and monitoring
    // flavours; for any other flavour it is set but inert.
    return permissions.ViewOnlyActive && (flavour == CM::kDeviceManagement || flavour == CM::kDeviceManagementStaging ||
                                          flavour == CM::kMonitoring || flavour == CM::kDeviceManagementLegacy);
}

std::optional<uint32_t> endEventForTab(int32_t previousItem) {
    // Only leaving the desktop, system-info or registry tab yields an event; leaving the command
    // line, file transfer or chat yields none.
    switch (previousItem) {
        case tabItemOf(Tab::RemoteDesktop):
            return SessionEventCodes::REMOTE_DESKTOP_TAB_LEFT;
        case tabItemOf(Tab::SystemInfo):
            return SessionEventCodes::SYSTEM_INFO_TAB_LEFT;
        case tabItemOf(Tab::RemoteRegistry):
            return SessionEventCodes::REGISTRY_TAB_LEFT;
        default:
            return std::nullopt;
    }
}

std::optional<uint32_t> startEventForTab(int32_t item) {
    // Entering file transfer or system info yields a start event; system info therefore reports
    // both its pressing and its leaving.
    switch (item) {
        case tabItemOf(Tab::FileTransfer):
            return SessionEventCodes::FTP_START;
        case tabItemOf(Tab::SystemInfo):
            return SessionEventCodes::SYSTEM_INFO_TAB_PRESSED;
        default:
            return std::nullopt;
    }
}

std::optional<bool> chatButtonEnabledOn(int32_t item, int64_t flavour, const SessionPermissions& p) {
    // On the chat tab itself the chat button is off. For the end-user flavour the rule gives no
    // answer (nullopt) rather than a value.
    if (item == kChatTabItem) return false;
    if (flavour == CommunicationManager::kEndUser) return std::nullopt;
    // A background session that both hides and denies the general tab keeps
    // the chat closed.
    return !(p.IsQUIL && p.HideGeneralTab && p.DenyGeneralTab);
}

bool monitorsButtonOnCount(size_t count, const MonitorButtonContext& c) {
    // Needs at least two monitors, preview support, and a remote desktop tab that is not QUIL,
    // hidden or denied; for example, a count of 1 gives false whatever the context.
    return count >= 2 && c.supportsMonitorPreview && !c.isQUIL && !c.hideRemoteDesktopTab && !c.denyRemoteDesktopTab;
}

bool monitorsButtonOnReport(const MonitorButtonContext& c) {
    return c.supportsMonitorPreview && !c.isQUIL && !c.hideRemoteDesktopTab && !c.denyRemoteDesktopTab;
}

MonitorsReportButtons monitorButtonsOnReport(size_t count, const MonitorButtonContext& c) {
    // With one monitor or none there is nothing to choose.
    const bool several = monitorButtonEnabled(count);
    // bottomBar depends on the count alone. mainMenuOnReport also needs the context checks.
    // mainMenuOnCount applies the two-monitor rule from monitorsButtonOnCount.
    return MonitorsReportButtons{.bottomBar = several,
                                 .mainMenuOnReport = several && monitorsButtonOnReport(c),
                                 .mainMenuOnCount = monitorsButtonOnCount(count, c)};
}

bool monitorsButtonOnStatus(bool requested, const MonitorButtonContext& c) {
    // Unlike the report rules, the status rule checks neither the monitor count nor preview
    // support; only the request and the desktop-tab restrictions count.
    return requested && !c.isQUIL && !c.hideRemoteDesktopTab && !c.denyRemoteDesktopTab;
}

RecordingMove recordingMoveOnSelect(int32_t item, int32_t policy, bool isRecording) {
    // Policy 1 is by hand and 2 is automatic; any other policy yields None on every tab.
    constexpr int32_t kByHand = 1;
    constexpr int32_t kAutomatic = 2;
    switch (item) {
        case tabItemOf(Tab::RemoteDesktop):
            // Returning to the desktop resumes a by-hand recording that is still marked as
            // recording, and starts an automatic one only when none is running.
            if (policy == kByHand && isRecording) return RecordingMove::Resume;
            // An automatic recording still open is not started twice.
            if (policy == kAutomatic && !isRecording) return RecordingMove::Start;
            return RecordingMove::None;
        case tabItemOf(Tab::CommandLine):
        case tabItemOf(Tab::FileTransfer):
        case tabItemOf(Tab::SystemInfo):
        case kChatTabItem:
            // Moving to the command line, files, system info or chat stops an automatic recording
            // and pauses a by-hand one. The registry tab and unknown items fall to the default and
            // never touch the recording.
            if (!isRecording) return RecordingMove::None;
            if (policy == kAutomatic) return RecordingMove::Stop;
            if (policy == kByHand) return RecordingMove::Pause;
            return RecordingMove::None;
        default:
            return RecordingMove::None;
    }
}

std::optional<bool> FeatureBlocking::change(uint64_t code, bool block) {
    // Codes above kRecordingBlockCode are refused with nullopt. Any code up to it records the new
    // state and echoes it back, so blocking an already blocked code still returns true.
    if (code > kRecordingBlockCode) return std::nullopt;
    blocked_[code] = block;
    return block;
}

std::optional<Tab> firstAvailableTab(const TabButtons& buttons, int64_t storedStartTab) {
    const auto offered = [&](Tab tab) { return buttons[tab].enabled && !buttons[tab].hidden; };
    // The stored codes follow the top bar's order, not the index order.
    constexpr Tab kByStartCode[] = {Tab::RemoteDesktop, Tab::CommandLine, Tab::FileTransfer, Tab::SystemInfo,
                                    Tab::RemoteRegistry};
    // A stored code in the start-tab range picks its tab by top-bar position, so
    // kStartTabFirstCode + 2 maps to FileTransfer. If that tab is disabled or hidden, or the code
    // is out of range, the first offered tab in index order is taken; nullopt when no tab is
    // offered.
    if (storedStartTab >= kStartTabFirstCode && storedStartTab <= kStartTabLastCode) {
        const Tab stored = kByStartCode[storedStartTab - kStartTabFirstCode];
        if (offered(stored)) return stored;
    }
    for (int i = 0; i < kTabCount; ++i) {
        if (offered(static_cast<Tab>(i))) return static_cast<Tab>(i);
    }
    return std::nullopt;
}

// Only the exact string "0" enables the remote cursor; an empty string or any other text leaves it
// off.
bool remoteCursorEnabled(const std::string& setting) { return setting == "0"; }

bool unicodeKeyTranslation(const std::string& setting, bool agentSupportsKeyboardMapping) {
    // An unset setting turns translation on even without agent support; a set one needs exactly
    // "1" and agent support.
    if (setting.empty()) return true;
    return setting == "1" && agentSupportsKeyboardMapping;
}

uint64_t keyboardMappingModeFor(int64_t platform, const std::string& storedMode) {
    // Any non-Windows remote always gets mode 1, whatever is stored.
    if (platform != kWindowsPlatform) return 1;
    // Read as an integer: leading blanks, then digits; anything after them
    // is ignored.
    const char* text = storedMode.c_str();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // For example, " 2" and "2x" give 2, and so does "02". "", "abc" and "3" give 1, because
    // either no digits were read or the value is not 2.
    return end != text && value == 2 ? 2 : 1;
}

bool showsKeyboardMappingWarning(int64_t platform, const std::string& dontShowSetting, bool shownBefore) {
    if (platform != kWindowsPlatform || shownBefore) return false;
    // Shown only for a Windows remote and only if not shown before. An unset don't-show setting
    // shows it; a set one shows it unless settingIsTrue accepts the text.
    return dontShowSetting.empty() || !settingIsTrue(dontShowSetting);
}

EndOfConnection endOfConnectionFor(int32_t reason) {
    // Reason 0 gives {true, false}; reasons 2 and 4 to 7 give {false, true}; every other reason,
    // including 1, 3, 8, 9 and unknown values, gives {true, true}.
    switch (reason) {
        case 0:
            return {true, false};
        case 2:
        case 4:
        case 5:
        case 6:
        case 7:
            return {false, true};
        default:
            return {true, true};
    }
}

std::optional<ReconnectPresentation> reconnectPresentationFor(int32_t reason) {
    // Reasons 1 to 9 each map to text keys, an icon and flags, with 6 and 7 sharing one
    // presentation. The keys are passed on as they stand. Reason 4 leaves its icon unset, and
    // reasons 4 and 5 leave the third field unset. Reason 0 and any other value give nullopt.
    const std::string disconnected = "icon-disconnected";
    switch (reason) {
        case 1:
            return ReconnectPresentation{"cmd_shutdown", disconnected, false, "shutdown_session", false, false};
        case 2:
            return ReconnectPresentation{"connection_closed", disconnected, false, "reconnect", false, true};
        case 3:
            return ReconnectPresentation{"applet_session_closed", "icon-connecting", false, "shutdown_session", false,
                                         false};
        case 4:
            return ReconnectPresentation{"connection_lost_temp", std::nullopt, std::nullopt, "shutdown_session", true,
                                         false};
        case 5:
            return ReconnectPresentation{"request_admin_restarting", disconnected, std::nullopt, "shutdown_session",
                                         true, false};
        case 6:
        case 7:
            return ReconnectPresentation{"connection_lost_temp", "icon-reconnecting", true, "shutdown_session", true,
                                         false};
        case 8:
            return ReconnectPresentation{"session_desconnected", disconnected, false, "reconnect", false, true};
        case 9:
            return ReconnectPresentation{"session_desconnected", disconnected, false, "shutdown_session", false,
                                         false};
        default:
            return std::nullopt;
    }
}

bool CannotConnectCounter::nextShowsAlert() {
    // The counter cycles 0, 1, 2, 0 and so on, so the alert shows on the first call and on every
    // third after it; calls one to four return true, false, false, true.
    const bool alert = cannotConnectAlertShow_ == 0;
    cannotConnectAlertShow_ = cannotConnectAlertShow_ == 2 ? 0 : cannotConnectAlertShow_ + 1;
    return alert;
}

std::optional<int32_t> CloseCountdown::tick() {
    // The post-decrement returns the count before lowering it: from 3 the ticks give 3, 2, 1, then
    // nullopt once it reaches 0. A start at zero or below gives nullopt at once.
    if (close_timeout_ > 0) return close_timeout_--;
    return std::nullopt;
}

}  // namespace viewer::SessionWindowRules
