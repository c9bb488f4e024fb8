#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "viewer/app/config/ViewerPreferences.h"

namespace platform {
class UserDefaults;
}

namespace viewer {

// The viewer's user preferences: text values in the viewer's user defaults
// with a cache in front. Some keys are global; per-computer keys are the
// preference name followed by the upper-case MD5 digest of the computer's
// server UID, so that each computer keeps its own display size, colour
// mode, clipboard mode, start tab and port forwards.
//
// Several viewer processes share the store. A write stores only the keys
// that this instance changed and has not stored yet, each on its own, so a
// value that another process wrote since is never put back to an older one.
// Empty or blank keys and values are never stored, so a preference cannot
// be cleared through this model.
//
// Threads: every member may be called from any thread; the cache and the
// set of unwritten keys are guarded by one mutex.
class ConfigFileModel : public ViewerPreferences {
public:
    // A stored switch read as the preferences read booleans: true when,
    // after blanks, a sign and leading zeros, it starts with a digit 1-9 or
    // with Y, y, T or t.
    static bool settingIsTrue(const std::string& setting);

    // Global keys.
    static constexpr const char* kDisableShowRemoteCursor = "DisableShowRemoteCursor";
    static constexpr const char* kEnableUnicodeKeyTranslation = "EnableUnicodeKeyTranslation";
    static constexpr const char* kShowShortcutHelpInitialMessage = "showshortcuthelpinitialmessage";
    static constexpr const char* kSessionInactivityTimeout = "session_inactivity_timeout";
    static constexpr const char* kWindowX = "window_x";
    static constexpr const char* kWindowY = "window_y";
    static constexpr const char* kWindowWidth = "window_width";
    static constexpr const char* kWindowHeight = "window_height";
    static constexpr const char* kSysShellTheme = "sysshelltheme";
    static constexpr const char* kWindowsKeyboardMappingDontShow = "windows_keyboard_mapping_dont_show";
    // The keyboard mapping mode; the name is what stored preferences use.
    static constexpr const char* kKeyboardMappingMode = "Disablkeyboard_mapping_modeeShowRemoteCursor";
    static constexpr const char* kVideoChatLogLevel = "videochat_loglevel";
    static constexpr const char* kVideoChatBitrate = "videochat_bitrate";
    static constexpr const char* kQuilWarningDontShow = "quil_warning_dont_show";
    static constexpr const char* kOptionKeyInfoShowAgain = "option_key_info_show_again_key";
    static constexpr const char* kControlMode = "control_mode";
    static constexpr const char* kAlwaysOnTop = "preferences_always_top";
    static constexpr const char* kAutoHideBars = "preferences_auto_hide_bars";
    static constexpr const char* kOpenSystemDetails = "pref_open_system_details";
    static constexpr const char* kConfirmSessionEnd = "pref_confirm_session_end";
    static constexpr const char* kDefaultClipboardStatus = "default_clipboard_status";

    // Names of the per-computer keys.
    static constexpr const char* kClipboardStatus = "clipboard_status";
    static constexpr const char* kClearClipboardOnEnd = "clear_clipboard_on_end";
    static constexpr const char* kStartSessionTab = "start_session_tab";
    static constexpr const char* kSize = "size";
    static constexpr const char* kColorMode = "colormode";
    static constexpr const char* kTunnels = "tcptunel";

    // Menu codes of the four preference switches.
    static constexpr int64_t kMenuAlwaysOnTop = 48;
    static constexpr int64_t kMenuAutoHideBars = 49;
    static constexpr int64_t kMenuOpenSystemDetails = 54;
    static constexpr int64_t kMenuConfirmSessionEnd = 55;

    // What the per-computer readings answer when nothing is stored.
    static constexpr int64_t kNoStoredValue = std::numeric_limits<int64_t>::max();
    static constexpr int32_t kNoColorMode = -1;
    // Both directions.
    static constexpr int64_t kDefaultClipboardStatusValue = 3;

    // The session window's frame, in screen coordinates.
    struct WindowFrame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    // A model over the viewer's standard user defaults.
    ConfigFileModel();
    // A model over the given store, which must outlive it.
    explicit ConfigFileModel(platform::UserDefaults& store);
    ~ConfigFileModel() override;
    ConfigFileModel(const ConfigFileModel&) = delete;
    ConfigFileModel& operator=(const ConfigFileModel&) = delete;

    // Re-reads the global keys of the fixed list into the cache. Absent or
    // blank stored values are skipped, so a cached value outlives its
    // removal from the store; a value changed here and not yet stored is
    // kept.
    void readDefaultValues();
    // Reads one key from the store and caches it when it has content;
    // nothing when absent, "" for an empty key.
    std::optional<std::string> readValueWithKey(const std::string& key);
    // Stores the keys changed here and not stored yet.
    void writeDefaultValues();
    // Caches the pair when key and value have content and, with
    // `writeImmediately`, stores the unwritten keys.
    void setKey(const std::string& key, const std::string& value, bool writeImmediately);
    // Re-reads the global keys, then answers the cached value; "" when none.
    std::string getValueForKey(const std::string& key) override;
    // The cached value, or nothing; no store access.
    std::optional<std::string> cachedValue(const std::string& key) const;

    // Per-computer preferences; a blank server UID saves nothing and reads
    // the unset value.
    void saveClipboardStatusForUID(int64_t status, const std::string& uid);
    // The default status when the computer has none.
    int64_t readClipboardStatusForUID(const std::string& uid);
    void saveClearClipboardOnEndModeForUID(int64_t mode, const std::string& uid);
    int64_t readClearClipboardOnEndModeForUID(const std::string& uid);
    void saveStartSessionTabForUID(int64_t tab, const std::string& uid);
    int64_t readStartSessionTabForUID(const std::string& uid);
    void saveSizeForUID(int64_t size, const std::string& uid);
    int64_t readSizeForUID(const std::string& uid);
    void saveColorModeForUID(int32_t mode, const std::string& uid);
    int32_t readColorModeForUID(const std::string& uid);
    void saveTunelSettings(const std::string& settings, const std::string& uid);
    std::optional<std::string> readTunelSettingsForUID(const std::string& uid);

    // Name followed by the digest; nothing for a blank UID.
    static std::optional<std::string> composeClipboardStatusKey(const std::string& uid);
    static std::optional<std::string> composeClearClipboardOnEndKey(const std::string& uid);
    static std::optional<std::string> composeStartSessionTabKey(const std::string& uid);
    static std::optional<std::string> composeSizeKey(const std::string& uid);
    static std::optional<std::string> composeColorModeKey(const std::string& uid);
    static std::optional<std::string> composeTunelSettingsKey(const std::string& uid);

    void saveDefaultClipboardStatus(int64_t status);
    int64_t readDefaultClipboardStatus();

    // Stores the frame, the last of its four values with a write; nothing
    // without a window.
    void saveWindowParams(const std::optional<WindowFrame>& frame);
    // The stored frame, each value read as a whole number, when x and y are
    // at least 0 and width and height greater than 0; otherwise the window
    // keeps its default frame.
    std::optional<WindowFrame> readWindowParams();

    // The preference switches of menu codes 48, 49, 54 and 55; any other
    // code reads nothing and saves nothing.
    std::optional<std::string> readPreferencesWithMainMenuItemType(int64_t menuCode);
    void savePreferencesWithMainMenuItemType(int64_t menuCode, const std::string& value);

private:
    std::optional<int64_t> readIntegerWithKey(const std::optional<std::string>& key);
    void writeLocked();

    platform::UserDefaults& store_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values;
    // Keys changed here and not stored yet.
    std::set<std::string> unwritten_;
};

}  // namespace viewer
