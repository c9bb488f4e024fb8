#pragma once

#include <memory>
#include <mutex>

#include "viewer/portforwarding/NoxaTunelSettingItem.h"
#include "viewer/portforwarding/TunelSettingsStorage.h"

namespace noxa {
class NoxaTcpTunelServer;
}

namespace viewer {

// The rule list of the computer in session: loaded from its storage at
// every session start, changed by the port-forwarding windows, saved
// (remembered rules only) after every change, and handed to the tunnel
// server, which restarts listening with it.
//
// Rule objects are shared with the windows and the tunnel server, so the
// port the server picks shows in the windows and is saved with the rule.
//
// Thread safety: the list and the storage reference are guarded by one
// mutex; the list is read and replaced as a whole.
class NoxaTunelSettingsManager {
public:
    explicit NoxaTunelSettingsManager(noxa::NoxaTcpTunelServer& server);

    // The process's manager, working with the process's tunnel server.
    static NoxaTunelSettingsManager& defaultObject();

    noxa::NoxaTcpTunelServer& server() const { return server_; }

    void setViewer(std::weak_ptr<TunelSettingsStorage> viewer);

    NoxaTunelSettingItems portFowardItems() const;
    void setPortFowardItems(NoxaTunelSettingItems items);

    // Replaces the list with the stored rules (empty when nothing usable is
    // stored).
    void loadSettings();
    // Stores the remembered rules and gives every rule to the tunnel server.
    void saveSettings();

private:
    std::shared_ptr<TunelSettingsStorage> storage() const;

    noxa::NoxaTcpTunelServer& server_;
    mutable std::mutex mutex_;
    NoxaTunelSettingItems items_;
    std::weak_ptr<TunelSettingsStorage> viewer_;
};

}  // namespace viewer
