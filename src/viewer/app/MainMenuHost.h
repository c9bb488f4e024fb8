#pragma once

#include <cstdint>
#include <memory>

#include "viewer/sessionmenu/NoxaMainMenuViewControllerDelegate.h"
#include "viewer/sessionmenu/YelmActionDispatcher.h"
#include "viewer/sessionmenu/YelmMenuItemFactory.h"

namespace viewer {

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
// about the session and takes its choices. A chosen entry is announced
// through the window's action dispatcher before and after it is performed;
// a chosen tab opens through the window's tab handling.
//
// Threads: main thread only, like the bar.
class MainMenuHost final : public NoxaMainMenuViewControllerDelegate,
                           public NoxaMainMenuViewControllerDataSource,
                           public NoxaMainMenuViewControllerConnectionDelegate {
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
    bool isWindowsSession() const override;
    bool isRemoteShowCursor() const override;

    // NoxaMainMenuViewControllerConnectionDelegate
    bool mainMenuViewControllerRemoteDesktopActive() override;
    std::shared_ptr<const YelmMenuConnection> mainMenuViewControllerConnection() override { return connection_; }
    std::shared_ptr<const ServerSessionData> mainMenuViewControllerServerData() override;
    void mainMenuViewControllerDidDetectNetworkViewClick() override;

private:
    // Where the session window performs a chosen top-bar action; the
    // actions themselves are not offered yet, so each is logged.
    void performMainMenuAction(int64_t type);

    ViewerController& controller_;
    std::shared_ptr<const YelmMenuPreferences> preferences_;
    // The connection as the entries see it; none of the running states it
    // reports (voice, video, remote audio, registry) is known to the session
    // yet, so each reads "no".
    std::shared_ptr<const YelmMenuConnection> connection_;
    YelmActionDispatcher actionDispatcher_;
};

}  // namespace viewer
