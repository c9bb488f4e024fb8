/*
 * Keeps the rule list and reads and writes it through a storage that it holds only weakly.
 * `loadSettings` parses the stored JSON text into rules and skips any element that is not a
 * dictionary. `saveSettings` stores only the remembered rules, then passes every rule, remembered
 * or not, to the tunnel server. The list is copied out under the mutex and worked on outside it.
 */
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"

#include "noxautils/log/Log.h"
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"

namespace viewer {

NoxaTunelSettingsManager::NoxaTunelSettingsManager(noxa::NoxaTcpTunelServer& server) : server_(server) {}

NoxaTunelSettingsManager& NoxaTunelSettingsManager::defaultObject() {
    // Built on the first call, with initialisation that is thread-safe, and bound to the tunnel
    // server's default object.
    static NoxaTunelSettingsManager manager(noxa::NoxaTcpTunelServer::defaultObject());
    return manager;
}

void NoxaTunelSettingsManager::setViewer(std::weak_ptr<TunelSettingsStorage> viewer) {
    std::lock_guard lock(mutex_);
    viewer_ = std::move(viewer);
}

NoxaTunelSettingItems NoxaTunelSettingsManager::portFowardItems() const {
    std::lock_guard lock(mutex_);
    return items_;
}

void NoxaTunelSettingsManager::setPortFowardItems(NoxaTunelSettingItems items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
}

std::shared_ptr<TunelSettingsStorage> NoxaTunelSettingsManager::storage() const {
    std::lock_guard lock(mutex_);
    // Gives null once the storage is gone; both loading and saving then skip it.
    return viewer_.lock();
}

void NoxaTunelSettingsManager::loadSettings() {
    noxa::log::info("NoxaTunelSettingsManager::loadSettings - Loading port forwarding settings");
    NoxaTunelSettingItems loaded;
    const auto storage = this->storage();
    const std::optional<std::string> text = storage ? storage->readTunelSettingsFromSettings() : std::nullopt;
    // Used when the text parses but is not an array, for example a stored "{}".
    std::string problem = "not a list of rules";
    nlohmann::json stored;
    if (text) {
        try {
            stored = nlohmann::json::parse(*text);
        } catch (const nlohmann::json::parse_error& error) {
            problem = error.what();
        }
    }
    // An array keeps its usable elements. No stored text logs an info line and gives no rules. A
    // parse failure logs the parser's message, and any other JSON logs "not a list of rules"; both
    // give no rules.
    if (stored.is_array()) {
        for (const auto& element : stored) {
            if (auto rule = NoxaTunelSettingItem::initWithObject(element)) loaded.push_back(std::move(rule));
        }
    } else if (!text) {
        // Nothing stored for this computer yet: no rules, and nothing wrong.
        noxa::log::info("NoxaTunelSettingsManager::loadSettings - No port forwarding settings stored");
    } else {
        noxa::log::error("NoxaTunelSettingsManager::loadSettings - Error deserialization settings to JSON: {}",
                         problem);
    }
    // Always replaces the list, even on failure, so no rules from an earlier session remain.
    setPortFowardItems(std::move(loaded));
}

void NoxaTunelSettingsManager::saveSettings() {
    noxa::log::info("NoxaTunelSettingsManager::saveSettings - Saving port forwarding settings");
    const NoxaTunelSettingItems items = portFowardItems();
    nlohmann::json remembered = nlohmann::json::array();
    for (const auto& item : items) {
        // Rules that are not remembered are left out of storage, but they still go to the server
        // below.
        if (item->remember) remembered.push_back(item->serialize());
    }
    try {
        // `dump` throws `type_error` on text that is not UTF-8; the storage write is then skipped.
        const std::string text = remembered.dump();
        if (const auto storage = this->storage()) storage->saveTunelInSettings(text);
    } catch (const nlohmann::json::type_error& error) {
        // Texts that are not UTF-8 cannot be written as JSON.
        noxa::log::error("NoxaTunelSettingsManager::saveSettings - Error serialization settings to JSON: {}",
                         error.what());
    }
    // Runs even when serialization failed or the storage is gone.
    server_.startListeningForSettings(noxa::NoxaTcpTunelServer::Rules(items.begin(), items.end()));
}

}  // namespace viewer
