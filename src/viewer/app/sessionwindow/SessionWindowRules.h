#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/session/SessionRecords.h"

namespace viewer {

// The session window's decisions that need no window: which tab buttons
// the top bar offers, which tab opens first, how two viewer settings read,
// and what the window does when the connection ends. `ViewerController`
// asks these and only carries the answers to the screen.
namespace SessionWindowRules {

// The tabs in the order the window selects them by index.
enum class Tab : int { RemoteDesktop = 0, CommandLine = 1, FileTransfer = 2, SystemInfo = 3, RemoteRegistry = 4 };
inline constexpr int kTabCount = 5;

struct TabButton {
    bool enabled = false;
    bool hidden = false;
};

struct TabButtons {
    // Indexed by `Tab`.
    std::array<TabButton, kTabCount> tabs{};
    bool recordingIconShown = false;

    const TabButton& operator[](Tab tab) const { return tabs[static_cast<size_t>(tab)]; }
    TabButton& operator[](Tab tab) { return tabs[static_cast<size_t>(tab)]; }
};

// What the tab buttons need to know of the session.
struct TabContext {
    // The launch flavour (`CommunicationManager::SessionType`).
    int64_t flavour = 0;
    SessionPermissions permissions;
    // The remote platform: 0 Windows, 1 macOS, 2 Linux.
    int64_t platform = 0;
    bool userHasAdmin = false;
    // The launch's recording setting; -1 when the launch gave none.
    int32_t videoRecording = -1;
};

TabButtons tabButtonsFor(const TabContext& context);

// Applies one permission word of the launch to `permissions`: "deny_gen",
// "deny_rdt", "deny_ftp", "deny_sysshl", "deny_sysinf", "deny_procact",
// "deny_srvact", "deny_regedit", "viewonly", "gen_hide", "rdt_hide",
// "sysshl_hide", "ftp_hide", "sysinf_hide", "regedit_hide", "quil",
// "proccheck" and "servcheck", compared exactly. False, with nothing
// changed, for any other word.
bool applyLaunchPermission(SessionPermissions& permissions, std::string_view key, bool value);
// Applies one permission word of the launch over the session's permissions
// as they stand, as the launch's writing (the back end's answer and the
// agent's session information later apply over it); "quil" also marks the
// launch as a background session. False for an unknown word.
bool defineLaunchPermission(ServerSessionData& session, std::string_view key, bool value);

// Whether the launch's view-only word takes effect: for the flavours 0, 3,
// 5 and 6 only.
bool activatesViewOnly(int64_t flavour, const SessionPermissions& permissions);

// The tab-view items by identifier: the five tabs as `Tab` numbers them,
// and the chat.
inline constexpr int32_t kChatTabItem = 256;
// The tab item of any tab a session-window feature adds: it is none of the
// built-in tabs, so choosing it leaves the remote desktop.
inline constexpr int32_t kFeatureTabItem = 512;
// Before the first selection.
inline constexpr int32_t kNoTabItem = -1;
constexpr int32_t tabItemOf(Tab tab) { return static_cast<int32_t>(tab); }

// The session event of leaving a tab item, none for the items without one.
std::optional<uint32_t> endEventForTab(int32_t previousItem);
// The session event of choosing a tab item, none for the items without one.
std::optional<uint32_t> startEventForTab(int32_t item);

// Whether the chat button is enabled when `item` becomes the selected tab;
// none leaves it as it is (the end user's flavour).
std::optional<bool> chatButtonEnabledOn(int32_t item, int64_t flavour, const SessionPermissions& permissions);
// The bottom bar's monitor button is enabled on the remote desktop only
// with two monitors or more.
inline bool monitorButtonEnabled(size_t monitorCount) { return monitorCount >= 2; }

// What the main menu's monitors button depends on besides the monitors.
struct MonitorButtonContext {
    // The agent sends monitor previews.
    bool supportsMonitorPreview = false;
    // A background session of the monitoring product.
    bool isQUIL = false;
    bool hideRemoteDesktopTab = false;
    bool denyRemoteDesktopTab = false;
};
// After a new monitor count: two monitors or more, previews, and a
// remote-desktop tab that is neither hidden nor denied. The count comes
// after the report, so a count that ignored the denial would enable the
// button of a tab the technician may not use.
bool monitorsButtonOnCount(size_t count, const MonitorButtonContext& context);
// After a monitors report of two or more monitors: previews, and a
// remote-desktop tab that is neither hidden nor denied.
bool monitorsButtonOnReport(const MonitorButtonContext& context);
// What a monitors report of `count` monitors does to the monitor buttons:
// the bottom bar's button, the main menu's button by the report, then the
// main menu's button by the count, which comes last and so decides.
struct MonitorsReportButtons {
    bool bottomBar = false;
    bool mainMenuOnReport = false;
    bool mainMenuOnCount = false;
};
MonitorsReportButtons monitorButtonsOnReport(size_t count, const MonitorButtonContext& context);
// The monitors window asks for the buttons' state `requested`: granted only
// outside background sessions and with a shown, allowed remote-desktop tab.
// The bottom bar's monitor button takes the same value.
bool monitorsButtonOnStatus(bool requested, const MonitorButtonContext& context);

// What a change of tab does to the recording, by the recording policy
// (`RecordingControl::Policy`) and whether a recording is open.
enum class RecordingMove { None, Resume, Start, Pause, Stop };
RecordingMove recordingMoveOnSelect(int32_t item, int32_t policy, bool isRecording);

// The remote user's blocking of features: codes 0 to 4 are the tabs as
// `Tab` numbers them, 5 the recording.
inline constexpr uint64_t kRecordingBlockCode = 5;
class FeatureBlocking {
public:
    // Stores the code's flag; the answer is the feature's new blocked state,
    // none (and nothing changed) for a code above 5.
    std::optional<bool> change(uint64_t code, bool block);
    bool tabBlocked(Tab tab) const { return blocked_[static_cast<size_t>(tab)]; }
    bool recordingBlocked() const { return blocked_[kRecordingBlockCode]; }
    // The tab button shows the block warning instead of opening the tab
    // only while the agent runs as an applet.
    bool warnsInsteadOfOpening(Tab tab, bool isApplet) const { return isApplet && tabBlocked(tab); }

private:
    std::array<bool, kRecordingBlockCode + 1> blocked_{};
};

// The start-tab codes the viewer stores per computer, one per tab.
inline constexpr int64_t kStartTabFirstCode = 800;
inline constexpr int64_t kStartTabLastCode = 804;

// The tab to open first: the stored start tab (800 remote desktop, 801
// command line, 802 file transfer, 803 system information, 804 remote
// registry) when it is offered, else the first offered tab in index
// order; none when no tab is offered.
std::optional<Tab> firstAvailableTab(const TabButtons& buttons, int64_t storedStartTab);

// "DisableShowRemoteCursor": the remote cursor shows only for "0".
bool remoteCursorEnabled(const std::string& setting);
// "EnableUnicodeKeyTranslation": on when unset, on for "1" only when the
// agent translates keyboard layouts itself, off for anything else.
bool unicodeKeyTranslation(const std::string& setting, bool agentSupportsKeyboardMapping);

// A stored switch read as the preferences read booleans
// (`ConfigFileModel::settingIsTrue`).
inline bool settingIsTrue(const std::string& setting) { return ConfigFileModel::settingIsTrue(setting); }
// The keyboard mapping mode for the remote platform: 2 (Windows keys) only
// for a Windows computer whose stored mode reads as the integer 2, else 1.
uint64_t keyboardMappingModeFor(int64_t platform, const std::string& storedMode);
// Whether opening the remote-desktop tab shows the Windows keyboard-mapping
// warning: Windows computers only, once in the window's life, unless the
// technician ticked "don't show again".
bool showsKeyboardMappingWarning(int64_t platform, const std::string& dontShowSetting, bool shownBefore);

// What the window does when the connection ends, by reason.
struct EndOfConnection {
    // The session-end event is recorded.
    bool addsSessionEndEvent = false;
    // The reconnect overlay shows; without it the process ends.
    bool showsReconnectOverlay = false;
};
EndOfConnection endOfConnectionFor(int32_t reason);

// What the reconnect overlay shows for a reason, as language keys and
// image names; a field left empty keeps what an earlier reason showed.
struct ReconnectPresentation {
    std::string textKey;
    std::optional<std::string> imageName;
    std::optional<bool> spinnerVisible;
    std::string buttonKey;
    // The overlay counts down and reconnects by itself.
    bool countsDown = false;
    // The main button reconnects at once instead of closing the session.
    bool buttonReconnects = false;
};
// None for a reason the overlay does not show (0, or 10 and above).
std::optional<ReconnectPresentation> reconnectPresentationFor(int32_t reason);

// The cannot-connect reports: the first shows the alert, the next two go
// straight to the reconnect overlay, and so on in threes.
class CannotConnectCounter {
public:
    // Whether this report shows the alert; counts the report.
    bool nextShowsAlert();
    int32_t value() const { return cannotConnectAlertShow_; }

private:
    int32_t cannotConnectAlertShow_ = 0;
};

// The close countdown the back end can order.
class CloseCountdown {
public:
    static constexpr int32_t kDefaultTimeout = 15;

    // A timeout below 1 second becomes the default.
    static int32_t normalisedTimeout(int32_t seconds) { return seconds < 1 ? kDefaultTimeout : seconds; }

    void setTimeout(int32_t seconds) { close_timeout_ = seconds; }
    int32_t remaining() const { return close_timeout_; }

    // One tick: the seconds to show, or none when the count is over and
    // the session closes now.
    std::optional<int32_t> tick();

private:
    int32_t close_timeout_ = 0;
};

}  // namespace SessionWindowRules

}  // namespace viewer
