#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace console {

// The recordings uploader's enabled flag, which the uploader's own settings
// own; the settings store only forwards to it.
class VideoUploaderSwitch {
public:
    virtual ~VideoUploaderSwitch() = default;
    virtual bool videoUploaderEnabled() = 0;
    virtual void setVideoUploaderEnabled(bool enabled) = 0;
};

// Starting the console at login, which the desktop's autostart entry holds.
class StartAtLoginSwitch {
public:
    virtual ~StartAtLoginSwitch() = default;
    virtual bool isEnabled() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};

// The uploader's flag as the user default "videoUploaderEnabledKey": absent
// reads as on, and is then stored on.
class DefaultsVideoUploaderSwitch final : public VideoUploaderSwitch {
public:
    explicit DefaultsVideoUploaderSwitch(platform::UserDefaults& defaults) : defaults_(defaults) {}
    bool videoUploaderEnabled() override;
    void setVideoUploaderEnabled(bool enabled) override;

private:
    platform::UserDefaults& defaults_;
};

// The key under which a user's device token is stored: the SHA-256 of the
// sign-in name as 64 lower-case hex digits, so that names are not stored.
// The name's Windows-1252 bytes are digested; a name that Windows-1252
// cannot hold is digested as UTF-8, so that such names never share a key.
std::string deviceTokenUserKey(std::string_view userName);

// The console's one place for stored settings: the technician's
// preferences in the console's user defaults, the saved sign-in details and
// every user's device token in the secret store, the wake-on-LAN choices,
// and the log folder. Nothing is cached: every value is read from and
// written to its store when it is used, so a value written through one
// instance is read by every other at once.
//
// The secret store answers asynchronously: the credential and token
// operations take completions, which run on the main queue.
//
// Threads: the preferences may be used from any thread (the user defaults
// guard themselves); the secret operations are called on the main thread.
class ConfigIniManager {
public:
    using TextCompletion = std::function<void(std::optional<std::string>)>;
    using DoneCompletion = std::function<void(bool stored)>;

    // What the process's instances stand on, installed by the program at
    // start before the first use of `shared`.
    struct Services {
        std::shared_ptr<platform::SecretStore> keychain;
        // None: the uploader's flag in the console's user defaults.
        std::shared_ptr<VideoUploaderSwitch> videoUploader;
        // None: start at login reads off and cannot be switched (logged).
        std::shared_ptr<StartAtLoginSwitch> startAtLogin;
    };
    static void install(Services services);

    // The process-wide instance, created on first use over the standard user
    // defaults and the installed services.
    static ConfigIniManager& shared();

    // An instance over the standard user defaults and the installed
    // services: equivalent to `shared`.
    ConfigIniManager();
    ConfigIniManager(platform::UserDefaults& defaults, Services services);

    // Preferences; flags read as off when absent, the tab as 0, texts as
    // none.
    int64_t defaultTab();
    void setDefaultTab(int64_t tab);
    bool openLastSelectedTab();
    void setOpenLastSelectedTab(bool on);
    bool startMinimized();
    void setStartMinimized(bool on);
    std::optional<std::string> language();
    void setLanguage(const std::optional<std::string>& code);
    bool hideOfflineServers();
    void setHideOfflineServers(bool on);
    bool trayNotificationOnRequest();
    void setTrayNotificationOnRequest(bool on);
    bool soundOnRequest();
    void setSoundOnRequest(bool on);
    bool signInAutomatically();
    void setSignInAutomatically(bool on);
    std::optional<std::string> viewerColorDepth();
    void setViewerColorDepth(const std::optional<std::string>& depth);

    // Forwarded to the uploader's settings and to the login item.
    bool videoUploaderEnabled();
    void setVideoUploaderEnabled(bool enabled);
    bool startOnLogin();
    void setStartOnLogin(bool on);

    // The saved sign-in name and password, as stored; none removes the item.
    // The password is kept only while the technician asked to be remembered:
    // with `remember` off any saved password is removed.
    void username(TextCompletion completion);
    void setUsername(const std::optional<std::string>& name, DoneCompletion completion = {});
    void password(TextCompletion completion);
    void setPassword(const std::optional<std::string>& password, bool remember, DoneCompletion completion = {});

    // Every user's device token is kept in one item "device_token": a JSON
    // object of user key (`deviceTokenUserKey`) to token. Storing replaces
    // only that user's token; an item that is not such an object counts as
    // no tokens (logged) and is replaced by the next store.
    void storeDeviceToken(const std::optional<std::string>& token, const std::optional<std::string>& userName,
                          DoneCompletion completion = {});
    void deviceTokenForUserName(const std::string& userName, TextCompletion completion);

    // The device chosen to wake each target, by target identifier; none
    // forgets that target's choice.
    void setDefaultUID(const std::optional<std::string>& chosenDevice, const std::string& targetDevice);
    std::optional<std::string> defaultUIDForDevice(const std::string& targetDevice);

    // "/Farlink/YelmConsole/", the log folder below the Logs folder.
    static std::string logsFolder();
    // The Logs folder joined with `logsFolder`, without a final separator.
    static std::filesystem::path fullLogsPath();

private:
    platform::UserDefaults& defaults_;
    Services services_;
};

}  // namespace console
