/*
 * Implements the availability rules of the menu model subclasses. Each rule reads the permissions,
 * the session data or the connection at the moment it is asked, locking the weak references and
 * treating anything gone as absent. The tab models combine a disable flag and a deny flag through
 * tabAllowed. The compound model folds its parts' answers and keeps their connected state in step
 * with its own. The audio and voice models also choose their titles from whether the feature is
 * running.
 */
#include "viewer/sessionmenu/YelmMenuItemModels.h"

#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace {

// A tab is refused by either flag. Requiring both would let a later model
// update re-enable a tab that the permissions deny.
bool tabAllowed(bool disableAccess, bool denyTab) { return !disableAccess && !denyTab; }

// Takes a fixed key; an empty lookup gives an empty string.
std::string textOf(const char* key, const LanguageLookup& lookup) { return lookup ? lookup(key) : std::string(); }

}  // namespace

SessionPermissions YelmPermissionsMenuItemModel::permissions() const {
    const auto data = permissions_.lock();
    // A default-constructed SessionPermissions when the session data is gone, so every flag reads
    // its default value.
    return data ? data->permissions() : SessionPermissions{};
}

bool YelmRemoteDesktopModel::isEnabled() const {
    const auto p = permissions();
    return tabAllowed(p.DisableRemoteDesktopAccess, p.DenyRemoteDesktopTab);
}
bool YelmRemoteDesktopModel::isHidden() const { return permissions().HideRemoteDesktopTab; }

bool YelmSystemInfoModel::isEnabled() const {
    const auto p = permissions();
    return tabAllowed(p.DisableSystemInfoAccess, p.DenySystemInfoTab);
}
bool YelmSystemInfoModel::isHidden() const { return permissions().HideSystemInfoTab; }

bool YelmSystemShellModel::isEnabled() const {
    const auto p = permissions();
    return tabAllowed(p.DisableSystemShellAccess, p.DenySystemShellTab);
}
bool YelmSystemShellModel::isHidden() const { return permissions().HideSystemShellTab; }

bool YelmFileTransferModel::isEnabled() const {
    const auto p = permissions();
    // The only tab rule that also needs the connection; the other tab models ignore connected()
    // entirely.
    return connected() && tabAllowed(p.DisableFileTransferAccess, p.DenyFTPTab);
}
bool YelmFileTransferModel::isHidden() const { return permissions().HideFTPTab; }

bool YelmRemoteRegisterPermissionsModel::isEnabled() const {
    const auto p = permissions();
    return tabAllowed(p.DisableRegEditAccess, p.DenyRegEditTab);
}
bool YelmRemoteRegisterPermissionsModel::isHidden() const { return permissions().HideRegEditTab; }

bool YelmRemoteRegisterConnectionModel::isEnabled() const {
    const auto link = connection();
    // False when the connection is gone.
    return link && link->isAgentSupportsRegEdit();
}

std::string YelmVoipCallMenuItemModel::localizedTitle(const LanguageLookup& lookup) const {
    // Codes other than 34 keep the base title from the code's table key.
    if (type() != 34) return YelmMenuItemModel::localizedTitle(lookup);
    const auto link = connection();
    return textOf(link && link->voipCallIsRunning() ? "menu-main.menu-session-options.title.end-voip"
                                                    : "menu-main.menu-session-options.title.start-voip",
                  lookup);
}

YelmRemoteAudioMenuItemModel::YelmRemoteAudioMenuItemModel(int64_t type,
                                                           std::weak_ptr<const YelmMenuConnection> connection)
    : YelmConnectionMenuItemModel(type, std::move(connection)) {
    if (type == 66) {
        // this-> is needed because the parameter named connection shadows the member function and
        // has already been moved into the base.
        const auto link = this->connection();
        // The selected state is taken once, here. If remote audio later starts or stops, the state
        // changes only in a newly made model.
        setSelected(link && link->remoteAudioIsRunning());
    }
}

bool YelmRemoteAudioMenuItemModel::isEnabled() const {
    // Playback is always available; the endpoint entry is enabled only while a connection exists
    // and remote audio runs.
    if (type() == 66) return true;
    const auto link = connection();
    return link && link->remoteAudioIsRunning();
}

std::string YelmRemoteAudioMenuItemModel::localizedTitle(const LanguageLookup& lookup) const {
    // Any code other than 66 gets the endpoint title.
    return textOf(type() == 66 ? "menu-main.menu-session-options.title.remote-audio-playback"
                               : "menu-main.menu-session-options.title.remote-audio-endpoint",
                  lookup);
}

void YelmCompoundMenuItemModel::setConnected(bool connected) {
    // Sets its own state first, then each non-null part, so the parts and the compound agree.
    YelmMenuItemModel::setConnected(connected);
    for (const auto& model : models_) {
        if (model) model->setConnected(connected);
    }
}

void YelmCompoundMenuItemModel::setModels(std::vector<std::shared_ptr<YelmMenuItemModel>> models) {
    models_ = std::move(models);
    for (const auto& model : models_) {
        // Parts take the compound's current state; during construction that is still false.
        if (model) model->setConnected(connected());
    }
}

bool YelmCompoundMenuItemModel::isEnabled() const {
    for (const auto& model : models_) {
        // Null parts are skipped, the first disabled part decides, and an empty list is enabled.
        if (model && !model->isEnabled()) return false;
    }
    return true;
}

bool YelmCompoundMenuItemModel::isHidden() const {
    for (const auto& model : models_) {
        // Null parts are skipped and the first hidden part hides the compound; an empty list is
        // shown.
        if (model && model->isHidden()) return true;
    }
    return false;
}

bool YelmRemoteRegisterSessionModel::isHidden() const {
    // Shown when there is no session data; otherwise hidden for any nonzero agent session type.
    return sessionData_ && sessionData_->agent()->sessionType != 0;
}

bool YelmRemotePrintingModel::isEnabled() const {
    const auto data = sessionData();
    // Disabled when the session data is gone; this replaces the context model's always-enabled
    // rule.
    return data && data->agent()->SupportsRemotePrinting;
}

bool YelmKeyboardMappingModel::isEnabled() const {
    const auto data = sessionData();
    // Disabled when the session data is gone, like the printing model, even though the context
    // base is always enabled.
    return data && data->agent()->ClientSupportsKeyboardMapping;
}

}  // namespace viewer
