#pragma once

#include <cstdint>
#include <memory>

#include "viewer/clipboard/CopyPasteDelegate.h"
#include "viewer/screen/AdvancedOptionsModel.h"
#include "viewer/sessionmenu/MainMenuActions.h"
#include "viewer/sessionmenu/NoxaMainMenuViewControllerDelegate.h"
#include "viewer/sessionmenu/YelmActionDispatcher.h"
#include "viewer/sessionmenu/YelmMenuItemFactory.h"

namespace viewer {

class ClipboardManager;
class ConfigFileModel;
class ViewerController;

// The viewer preferences as the top bar's entries read them; "no value
// stored" reads as nothing.
class ConfigFileMenuPreferences final : public YelmMenuPreferences {
public:
    explicit ConfigFileMenuPreferences(std::shared_ptr<ConfigFileModel> settings) : settings_(std::move(settings)) {}

    bool readPreferencesWithMainMenuItemType(int64_t type) const override;
    bool unicodeKeyTranslation() const override;
    int64_t keyboardMappingMode() const override;
    std::optional<int64_t> readStartSessionTabForUID(const std::string& uid) const override;
    std::optional<int64_t> readSizeForUID(const std::string& uid) const override;
    std::optional<int32_t> readColorModeForUID(const std::string& uid) const override;
    std::optional<int64_t> readClipboardStatusForUID(const std::string& uid) const override;
    std::optional<int64_t> readClearClipboardOnEndModeForUID(const std::string& uid) const override;

private:
    std::shared_ptr<ConfigFileModel> settings_;
};

// The session window's side of its top bar: answers the bar's questions
// about the session and takes its choices. A chosen entry goes to the
// handler that `MainMenuActions` names for its code: the view, the session
// hub's settings, the connection or the shared clipboard; a chosen tab
// opens through the window's tab handling. Codes whose feature this window
// does not offer yet all end in `notAvailableYet`, which only logs.
//
// The action dispatcher carries the actions that the session's command
// controller reports as performed; chosen entries do not pass through it.
//
// Threads: main thread only, like the bar.
class MainMenuHost final : public NoxaMainMenuViewControllerDelegate,
                           public NoxaMainMenuViewControllerDataSource,
                           public NoxaMainMenuViewControllerConnectionDelegate,
                           public CopyPasteDelegate {
public:
    // The controller owns the host and outlives it.
    explicit MainMenuHost(ViewerController& controller);

    // What the bar is made with.
    std::shared_ptr<const YelmMenuPreferences> preferences() const { return preferences_; }
    int64_t sessionType() const;

    YelmActionDispatcher& actionDispatcher() { return actionDispatcher_; }

    // NoxaMainMenuViewControllerDelegate
    void didRecordButtonClick() override;
    void didSystemInfoButtonClick() override;
    void mainMenuViewControllerDidSelectAction(int64_t type) override;
    void mainMenuViewControllerDidSelectTab(int64_t index) override;
    void wtsSessionSelected(uint32_t sessionId) override;

    // NoxaMainMenuViewControllerDataSource
    bool isAppletSession() const override;
    bool isAddToMyPCsEnabled() const override;
    bool isWindowsSession() const override;
    bool isRemoteShowCursor() const override;
    bool isViewOnly() const override;
    // The terminal sessions as the session's controller lists them.
    std::vector<YelmTerminalSession> wtsSessions() const override;
    std::optional<uint32_t> wtsLastSelectedId(std::optional<uint32_t> chosen) const override;

    // The handlers of the main menu's settings entries; each takes the
    // codes `MainMenuActions` gives it and ignores any other.
    void handleBinaryPreferencesChangeAction(int64_t type);
    void handleSizeChangeAction(int64_t type);
    void handleColorChangeAction(int64_t type);
    void handleClipboardModeChangeAction(int64_t type);
    void handleClearClipboardOnEndChangeAction(int64_t type);
    void handleSessionInactivityTimeoutChangeAction(int64_t type);
    void handleStartSessionTabChangeAction(int64_t type);
    void handleSessionInactivityTimeoutSafeDefault();
    // The remote cursor shown or hidden, stored as "DisableShowRemoteCursor"
    // "0" or "1".
    void toggleShowRemoteCursor();
    // The keyboard layout mode (1 macOS, 2 Windows) for the remote desktop.
    void KeyboardMapChanged(int64_t mode);
    // Unicode key translation switched and stored; the remote desktop tab
    // opens.
    void HandleEnableKeyboardMapping();
    // The remote desktop's keyboard translation built again with the
    // stored mapping mode and `unicodeEnabled`.
    void initKeyboard(bool unicodeEnabled);
    // The advanced screen options window, filled from this computer's
    // colour mode; its answer is saved and asked of the agent.
    void showAdvancedOptions();
    void didReceiveAdvancedOptions(const AdvancedOptionsModel& model);

    // CopyPasteDelegate: the copy-and-paste menu's choices go to the shared
    // clipboard when the session has one; the remote desktop then opens
    // either way.
    void onGetRemoteClipboardSelected() override;
    void onSendRemoteClipboardSelected() override;
    void onInsertedCopiedPasswordSelected() override;

    // NoxaMainMenuViewControllerConnectionDelegate
    bool mainMenuViewControllerRemoteDesktopActive() override;
    std::shared_ptr<const YelmMenuConnection> mainMenuViewControllerConnection() override { return connection_; }
    std::shared_ptr<const ServerSessionData> mainMenuViewControllerServerData() override;
    void mainMenuViewControllerDidDetectNetworkViewClick() override;

private:
    // Runs `action` on the session's shared clipboard, when there is one,
    // then opens the remote desktop.
    void copyPasteChoice(void (ClipboardManager::*action)());
    // The one place for codes whose feature the window does not offer yet.
    static void notAvailableYet(int64_t type, MainMenuHandler handler);
    // Saves the colour mode for this computer and asks the agent for it.
    void applyColorMode(int32_t mode);
    // Builds the remote desktop's keyboard translation again with the
    // stored settings and `mappingMode`.
    void refreshKeyboard(uint64_t mappingMode, bool unicodeEnabled);

    ViewerController& controller_;
    std::shared_ptr<const YelmMenuPreferences> preferences_;
    // The connection as the entries see it: the video chat's state comes
    // from the session; voice, remote audio and registry still read "no".
    std::shared_ptr<const YelmMenuConnection> connection_;
    YelmActionDispatcher actionDispatcher_;
};

}  // namespace viewer
