#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace viewer {

class ConfigFileModel;

// The viewer's settings as one session reads and writes them: global
// values, and the remote computer's own (keyed by its server UID). Without
// a settings store every save does nothing and every read gives its unset
// value; so does every per-computer one with an empty UID.
//
// Threads: any; the store guards itself.
class ComputerSettings {
public:
    ComputerSettings(std::shared_ptr<ConfigFileModel> store, std::function<std::string()> serverUID);

    void save(const std::string& key, const std::string& value) const;
    std::string get(const std::string& key) const;
    int32_t readColorMode() const;
    void saveColorMode(int32_t mode) const;
    int64_t readSize() const;
    void saveSize(int64_t size) const;
    int64_t readClipboardStatus() const;
    void saveClipboardStatus(int64_t status) const;
    void saveClearClipboardOnEndMode(int64_t mode) const;
    void saveStartSessionTab(int64_t tab) const;
    void saveDefaultClipboardStatus(int64_t status) const;
    // The switches of main-menu items 48, 49, 54 and 55; any other item
    // reads false and stores nothing.
    bool readMainMenuPreference(int64_t type) const;
    void toggleMainMenuPreference(int64_t type) const;
    // This computer's forwarded ports, in the user's defaults.
    std::optional<std::string> readTunnels() const;
    void saveTunnels(const std::string& text) const;

private:
    const std::shared_ptr<ConfigFileModel> store_;
    const std::function<std::string()> serverUID_;
};

}  // namespace viewer
