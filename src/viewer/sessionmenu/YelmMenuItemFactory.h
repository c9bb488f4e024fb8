#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/sessionmenu/YelmMainMenuRules.h"
#include "viewer/sessionmenu/YelmMenuItemModels.h"

namespace viewer {

// The viewer preferences that preset the entries' selected states. The
// session window passes an adapter over its preferences; "no value stored"
// is an empty answer.
class YelmMenuPreferences {
public:
    virtual ~YelmMenuPreferences() = default;
    // The on/off switch of menu codes 48, 49, 54 and 55, read as a flag.
    virtual bool readPreferencesWithMainMenuItemType(int64_t type) const = 0;
    // "EnableUnicodeKeyTranslation" read as a flag.
    virtual bool unicodeKeyTranslation() const = 0;
    // The keyboard mapping mode read as an integer (2 is the Windows layout).
    virtual int64_t keyboardMappingMode() const = 0;
    // This computer's saved values, by the session's server identifier.
    virtual std::optional<int64_t> readStartSessionTabForUID(const std::string& uid) const = 0;
    virtual std::optional<int64_t> readSizeForUID(const std::string& uid) const = 0;
    virtual std::optional<int32_t> readColorModeForUID(const std::string& uid) const = 0;
    virtual std::optional<int64_t> readClipboardStatusForUID(const std::string& uid) const = 0;
    virtual std::optional<int64_t> readClearClipboardOnEndModeForUID(const std::string& uid) const = 0;
};

// What the top bar asks the session window about its current state.
class NoxaMainMenuViewControllerDataSource {
public:
    virtual ~NoxaMainMenuViewControllerDataSource() = default;
    virtual bool isPasswordManagerEnabled() const { return false; }
    virtual bool isAppletSession() const { return false; }
    // Whether "add to my computers" is offered: the same answer the
    // computer menu gives, so the two never disagree.
    virtual bool isAddToMyPCsEnabled() const { return false; }
    virtual bool isWindowsSession() const { return false; }
    virtual bool isBlankScreenEnabled() const { return false; }
    virtual bool isRemoteMouseAndKeyboardBlocked() const { return false; }
    virtual bool isRemotePrintingEnabled() const { return false; }
    virtual bool isRemoteShowCursor() const { return false; }
    virtual bool isViewOnly() const { return false; }
    // The remote computer's terminal sessions, in the terminal-session
    // controller's order.
    virtual std::vector<YelmTerminalSession> wtsSessions() const { return {}; }
    // The session the menu ticks; by default the one the menu chose last.
    virtual std::optional<uint32_t> wtsLastSelectedId(std::optional<uint32_t> chosen) const { return chosen; }
};

// Chooses the model class for each action code and presets its selected
// state from the preferences and the session window's state. The top bar
// makes a factory whenever it reloads its menus and asks it for a new model
// per entry, so every menu shows the current states.
//
// Everything the factory reads is held weakly: what is gone reads as "no",
// 0 or nothing, which leaves connection-bound entries disabled and nothing
// selected.
//
// Threads: main thread only.
class YelmMenuItemFactory {
public:
    YelmMenuItemFactory(std::weak_ptr<const YelmMenuConnection> connection,
                        std::weak_ptr<const ServerSessionData> sessionData,
                        std::weak_ptr<const YelmMenuPreferences> configFileModel,
                        std::weak_ptr<const NoxaMainMenuViewControllerDataSource> mainViewControllerDataSource);

    // A new model for the code, never shared.
    std::shared_ptr<YelmMenuItemModel> modelForType(int64_t type) const;

    // The inactivity entry of a timeout in seconds: whole minutes 5, 10,
    // 15, 20, 30, 45 and 60 give 849 to 855, any other value 848 (off).
    static int64_t menuItemTypeByTimeout(int64_t seconds);
    // The minutes of an inactivity entry; 0 for off and any other code.
    static int64_t timeoutByMenuItem(int64_t type);

    // The start-tab code (800 to 804) of the first tab the top bar offers,
    // selected when no start tab is saved for the computer.
    int64_t firstAvailableTabType() const { return firstAvailableTabType_; }
    void setFirstAvailableTabType(int64_t type) { firstAvailableTabType_ = type; }

private:
    std::string serverUID() const;
    bool isStartTab(int64_t type) const;
    bool colorSelected(int64_t type) const;
    bool clipboardStatusSelected(int64_t type) const;

    std::weak_ptr<const YelmMenuConnection> connection_;
    std::weak_ptr<const ServerSessionData> sessionData_;
    std::weak_ptr<const YelmMenuPreferences> configFileModel_;
    std::weak_ptr<const NoxaMainMenuViewControllerDataSource> mainViewControllerDataSource_;
    int64_t firstAvailableTabType_ = 0;
};

}  // namespace viewer
