#pragma once

#include <memory>
#include <vector>

#include "viewer/session/SessionRecords.h"
#include "viewer/sessionmenu/YelmMenuItemModel.h"

namespace viewer {

// The model classes that encode each entry's availability rule: the
// session's permissions, the agent's capabilities and the session data.
// They read those when asked, so a change shows at the entry's next update;
// what is gone reads as "no".

// Always available, like the base context model; kept apart for the
// preferences and full-screen buttons.
class YelmAlwaysEnabledMenuModel : public YelmMenuItemModel {
public:
    using YelmMenuItemModel::YelmMenuItemModel;
    bool isEnabled() const override { return true; }
};

// An entry governed by the session's permissions, which it reads from the
// session data while that exists (all permissions "no" once it is gone).
class YelmPermissionsMenuItemModel : public YelmContextMenuItemModel {
public:
    YelmPermissionsMenuItemModel(int64_t type, std::weak_ptr<const ServerSessionData> permissions)
        : YelmContextMenuItemModel(type), permissions_(std::move(permissions)) {}

protected:
    SessionPermissions permissions() const;

private:
    std::weak_ptr<const ServerSessionData> permissions_;
};

// The tab models: disabled when the permissions disable the access or deny
// the tab (either one refuses it); hidden when they hide the tab.
class YelmRemoteDesktopModel : public YelmPermissionsMenuItemModel {
public:
    using YelmPermissionsMenuItemModel::YelmPermissionsMenuItemModel;
    bool isEnabled() const override;
    bool isHidden() const override;
};

class YelmSystemInfoModel : public YelmPermissionsMenuItemModel {
public:
    using YelmPermissionsMenuItemModel::YelmPermissionsMenuItemModel;
    bool isEnabled() const override;
    bool isHidden() const override;
};

class YelmSystemShellModel : public YelmPermissionsMenuItemModel {
public:
    using YelmPermissionsMenuItemModel::YelmPermissionsMenuItemModel;
    bool isEnabled() const override;
    bool isHidden() const override;
};

// File transfer also needs the connection.
class YelmFileTransferModel : public YelmPermissionsMenuItemModel {
public:
    using YelmPermissionsMenuItemModel::YelmPermissionsMenuItemModel;
    bool isEnabled() const override;
    bool isHidden() const override;
};

class YelmRemoteRegisterPermissionsModel : public YelmPermissionsMenuItemModel {
public:
    using YelmPermissionsMenuItemModel::YelmPermissionsMenuItemModel;
    bool isEnabled() const override;
    bool isHidden() const override;
};

// Enabled when the agent can edit the registry.
class YelmRemoteRegisterConnectionModel : public YelmConnectionMenuItemModel {
public:
    using YelmConnectionMenuItemModel::YelmConnectionMenuItemModel;
    bool isEnabled() const override;
};

// The voice-call entry: its title says "end" while a call runs.
class YelmVoipCallMenuItemModel : public YelmConnectionMenuItemModel {
public:
    using YelmConnectionMenuItemModel::YelmConnectionMenuItemModel;
    std::string localizedTitle(const LanguageLookup& lookup) const override;
};

// Remote audio: playback (66) is always available and shows as chosen while
// remote audio runs; the audio-device entry only while it runs.
class YelmRemoteAudioMenuItemModel : public YelmConnectionMenuItemModel {
public:
    YelmRemoteAudioMenuItemModel(int64_t type, std::weak_ptr<const YelmMenuConnection> connection);
    bool isEnabled() const override;
    std::string localizedTitle(const LanguageLookup& lookup) const override;
};

// Enabled when every part is, hidden when any part is; asked in list order,
// stopping at the first that decides. An empty list is enabled and shown.
// The compound's connected state is its parts' too: it passes every change
// on, and parts it is given take its current state.
class YelmCompoundMenuItemModel : public YelmMenuItemModel {
public:
    YelmCompoundMenuItemModel(int64_t type, std::vector<std::shared_ptr<YelmMenuItemModel>> models)
        : YelmMenuItemModel(type) {
        setModels(std::move(models));
    }
    bool isEnabled() const override;
    bool isHidden() const override;
    void setConnected(bool connected) override;

    const std::vector<std::shared_ptr<YelmMenuItemModel>>& models() const { return models_; }
    void setModels(std::vector<std::shared_ptr<YelmMenuItemModel>> models);

private:
    std::vector<std::shared_ptr<YelmMenuItemModel>> models_;
};

class YelmRemoteRegisterModel : public YelmCompoundMenuItemModel {
public:
    using YelmCompoundMenuItemModel::YelmCompoundMenuItemModel;
};

// The registry exists only on Windows computers: hidden for any other
// remote platform. Keeps the session data alive.
class YelmRemoteRegisterSessionModel : public YelmMenuItemModel {
public:
    YelmRemoteRegisterSessionModel(int64_t type, std::shared_ptr<const ServerSessionData> sessionData)
        : YelmMenuItemModel(type), sessionData_(std::move(sessionData)) {}
    bool isHidden() const override;

private:
    std::shared_ptr<const ServerSessionData> sessionData_;
};

// Enabled when the agent supports remote printing.
class YelmRemotePrintingModel : public YelmSessionMenuItemModel {
public:
    using YelmSessionMenuItemModel::YelmSessionMenuItemModel;
    bool isEnabled() const override;
};

// Enabled when the agent supports keyboard mapping.
class YelmKeyboardMappingModel : public YelmSessionMenuItemModel {
public:
    using YelmSessionMenuItemModel::YelmSessionMenuItemModel;
    bool isEnabled() const override;
};

}  // namespace viewer
