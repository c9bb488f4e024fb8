/*
 * Creates the menu item model for each entry code. It chooses the model class and sets its
 * selected state from the per-server preferences, the session data and the main view's data
 * source. All of these are held weakly and locked anew on each call, so a source that is gone
 * makes the answers fall back to defaults. It also converts between inactivity timeouts and their
 * entry codes. Preferences are keyed by the server UID taken from the session's launch data.
 */
#include "viewer/sessionmenu/YelmMenuItemFactory.h"

#include <array>

#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace {

// Minutes of the inactivity entries 849 to 855.
constexpr std::array<int64_t, 7> kInactivityMinutes = {5, 10, 15, 20, 30, 45, 60};
// 848 is the off entry; 849 to 855 index kInactivityMinutes from 0.
constexpr int64_t kInactivityOff = 848;

// The colour mode stored when the computer has none.
constexpr int32_t kDefaultColorMode = 6;

}  // namespace

YelmMenuItemFactory::YelmMenuItemFactory(
    std::weak_ptr<const YelmMenuConnection> connection, std::weak_ptr<const ServerSessionData> sessionData,
    std::weak_ptr<const YelmMenuPreferences> configFileModel,
    std::weak_ptr<const NoxaMainMenuViewControllerDataSource> mainViewControllerDataSource)
    : connection_(std::move(connection)),
      sessionData_(std::move(sessionData)),
      configFileModel_(std::move(configFileModel)),
      mainViewControllerDataSource_(std::move(mainViewControllerDataSource)) {}

int64_t YelmMenuItemFactory::menuItemTypeByTimeout(int64_t seconds) {
    // Seconds are truncated to whole minutes: 900 gives 15, index 2, entry 851. 90 seconds gives 1
    // minute, which is not listed, so the result is 848.
    const int64_t minutes = seconds / 60;
    for (size_t i = 0; i < kInactivityMinutes.size(); ++i) {
        if (kInactivityMinutes[i] == minutes) return kInactivityOff + 1 + static_cast<int64_t>(i);
    }
    return kInactivityOff;
}

int64_t YelmMenuItemFactory::timeoutByMenuItem(int64_t type) {
    // The inverse returns minutes, not seconds: 851 gives 15. 848 gives index -1 and codes past
    // 855 run beyond the table; both return 0.
    const int64_t index = type - kInactivityOff - 1;
    if (index < 0 || index >= static_cast<int64_t>(kInactivityMinutes.size())) return 0;
    return kInactivityMinutes[static_cast<size_t>(index)];
}

std::string YelmMenuItemFactory::serverUID() const {
    const auto data = sessionData_.lock();
    // Without session data the UID is empty, and preferences are read under that empty key.
    if (!data) return {};
    return data->launch()->serverUID.value_or("");
}

bool YelmMenuItemFactory::isStartTab(int64_t type) const {
    const auto preferences = configFileModel_.lock();
    const auto stored = preferences ? preferences->readStartSessionTabForUID(serverUID()) : std::nullopt;
    // A stored start tab takes priority; only without one does firstAvailableTabType_ decide.
    return stored ? *stored == type : firstAvailableTabType_ == type;
}

bool YelmMenuItemFactory::colorSelected(int64_t type) const {
    const auto preferences = configFileModel_.lock();
    const int32_t mode =
        (preferences ? preferences->readColorModeForUID(serverUID()) : std::nullopt).value_or(kDefaultColorMode);
    switch (type) {
        case 4368: return mode == 13 || mode == 4;
        case 4369: return mode == 6 || mode == 14;
        case 4370: return mode == 15 || mode == 2;
        case 4371: return mode == 8 || mode == 12;
        case 4372: return mode == 16 || mode == 18;
        default: return false;
    }
}

bool YelmMenuItemFactory::clipboardStatusSelected(int64_t type) const {
    const auto preferences = configFileModel_.lock();
    const auto status = preferences ? preferences->readClipboardStatusForUID(serverUID()) : std::nullopt;
    // Both ways when nothing is saved.
    if (!status) return type == 4931;
    // A status of 0 to 3 selects 4928 plus the status; for example, 2 selects 4930. Any other
    // value selects nothing.
    return *status >= 0 && *status <= 3 && type == 4928 + *status;
}

std::shared_ptr<YelmMenuItemModel> YelmMenuItemFactory::modelForType(int64_t type) const {
    const auto preferences = configFileModel_.lock();
    const auto dataSource = mainViewControllerDataSource_.lock();
    const auto ask = [&](bool (NoxaMainMenuViewControllerDataSource::*question)() const) {
        // Without a data source every question answers false.
        return dataSource && (dataSource.get()->*question)();
    };
    // context and plain differ only in model class; both set the selected state given.
    const auto context = [&](bool selected) {
        auto model = std::make_shared<YelmContextMenuItemModel>(type);
        model->setSelected(selected);
        return model;
    };
    const auto plain = [&](bool selected) {
        auto model = std::make_shared<YelmMenuItemModel>(type);
        model->setSelected(selected);
        return model;
    };
    const auto withStartTab = [&](std::shared_ptr<YelmMenuItemModel> model) {
        model->setSelected(isStartTab(type));
        return model;
    };

    switch (type) {
        // Each tab code shares its model class with the matching start-tab code, and the selection
        // compares the exact code passed with the stored start tab.
        case 1:
        case 800: return withStartTab(std::make_shared<YelmRemoteDesktopModel>(type, sessionData_));
        case 4:
        case 801: return withStartTab(std::make_shared<YelmSystemShellModel>(type, sessionData_));
        case 5:
        case 802: return withStartTab(std::make_shared<YelmFileTransferModel>(type, sessionData_));
        case 6:
        case 803: return withStartTab(std::make_shared<YelmSystemInfoModel>(type, sessionData_));
        case 7:
        case 804:
            // The composite model wraps three sub-models; the session sub-model receives a strong
            // reference locked here, unlike the others.
            return withStartTab(std::make_shared<YelmRemoteRegisterModel>(
                type, std::vector<std::shared_ptr<YelmMenuItemModel>>{
                          std::make_shared<YelmRemoteRegisterConnectionModel>(type, connection_),
                          std::make_shared<YelmRemoteRegisterPermissionsModel>(type, sessionData_),
                          std::make_shared<YelmRemoteRegisterSessionModel>(type, sessionData_.lock()),
                      }));
        case 3:
        case 20: return std::make_shared<YelmAlwaysEnabledMenuModel>(type);
        case 34: return std::make_shared<YelmVoipCallMenuItemModel>(type, connection_);
        case 65: return std::make_shared<YelmVideoChatMenuItemModel>(type, connection_);
        case 66:
        case 67: return std::make_shared<YelmRemoteAudioMenuItemModel>(type, connection_);
        case 48:
        case 49:
        case 54:
        // Selected only when preferences exist and report the entry on.
        case 55: return context(preferences && preferences->readPreferencesWithMainMenuItemType(type));
        case 56:
        case 64: return context(false);
        case 275: return plain(ask(&NoxaMainMenuViewControllerDataSource::isRemoteShowCursor));
        case 276: return plain(ask(&NoxaMainMenuViewControllerDataSource::isViewOnly));
        case 288: return plain(ask(&NoxaMainMenuViewControllerDataSource::isBlankScreenEnabled));
        case 289: return plain(ask(&NoxaMainMenuViewControllerDataSource::isRemoteMouseAndKeyboardBlocked));
        case 310: {
            auto model = std::make_shared<YelmRemotePrintingModel>(type, sessionData_);
            model->setSelected(ask(&NoxaMainMenuViewControllerDataSource::isRemotePrintingEnabled));
            return model;
        }
        case 311: {
            auto model = std::make_shared<YelmKeyboardMappingModel>(type, sessionData_);
            model->setSelected(preferences && preferences->unicodeKeyTranslation());
            return model;
        }
        // 5009 is selected exactly when the mapping mode is 2, and 5008 otherwise, including when
        // there are no preferences; so exactly one of the two is selected.
        case 5008: return plain(!preferences || preferences->keyboardMappingMode() != 2);
        case 5009: return plain(preferences && preferences->keyboardMappingMode() == 2);
        default: break;
    }
    // Range codes are checked only after the switch found no explicit case.
    if (type >= 848 && type <= 855) {
        const auto data = sessionData_.lock();
        // Without session data the timeout is 0, which selects 848.
        const int64_t timeout = data ? data->inactivity()->sessionInactivityTimeout : 0;
        return context(type == menuItemTypeByTimeout(timeout));
    }
    if (type >= 4352 && type <= 4360) {
        const auto size = preferences ? preferences->readSizeForUID(serverUID()) : std::nullopt;
        // With no stored size, 4360 is selected.
        return context(type == size.value_or(4360));
    }
    if (type >= 4368 && type <= 4372) return context(colorSelected(type));
    if (type >= 4928 && type <= 4931) return context(clipboardStatusSelected(type));
    if (type >= 4944 && type <= 4947) {
        const auto mode = preferences ? preferences->readClearClipboardOnEndModeForUID(serverUID()) : std::nullopt;
        return context(mode && *mode == type);
    }
    // Every other code gets a plain model left unselected.
    return std::make_shared<YelmMenuItemModel>(type);
}

}  // namespace viewer
