#include "noxautils/config/Configuration.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "noxautils/logger/Log.h"

namespace noxa {

namespace {

// Every value the deployment may set. Host names default to the reserved
// "example" domain and secrets to placeholders, so that an unconfigured
// build talks to nobody real. Keep the table sorted by key.
constexpr std::array kEntries = {
    ConfigEntry{"tls.ca_file", "", false,
                "PEM file of certificate authorities trusted for HTTPS; empty uses the system's store"},
};

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const ConfigEntry* findEntry(std::string_view key) {
    auto found = std::find_if(kEntries.begin(), kEntries.end(), [key](const ConfigEntry& e) { return e.key == key; });
    return found == kEntries.end() ? nullptr : &*found;
}

std::mutex gSharedMutex;
std::unique_ptr<Configuration> gShared;

Configuration loadFromEnvironment() {
    const char* path = std::getenv("FARLINK_CONFIG");
    if (path == nullptr || *path == '\0') return Configuration();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        noxa::log::error("Configuration::shared - cannot read FARLINK_CONFIG file {}; using defaults", path);
        return Configuration();
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    Configuration configuration = Configuration::fromText(text.str(), &problems);
    for (const auto& problem : problems) noxa::log::warning("Configuration::shared - {}: {}", path, problem);
    return configuration;
}

}  // namespace

Configuration::Configuration() = default;

Configuration Configuration::fromText(std::string_view text, std::vector<std::string>* problems) {
    Configuration configuration;
    size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            if (problems) problems->push_back(fmt::format("line {}: no '=' in the line", lineNumber));
            continue;
        }
        const std::string_view key = trim(line.substr(0, equals));
        if (findEntry(key) == nullptr) {
            if (problems) problems->push_back(fmt::format("line {}: unknown key \"{}\"", lineNumber, key));
            continue;
        }
        configuration.overrides_[std::string(key)] = std::string(trim(line.substr(equals + 1)));
    }
    return configuration;
}

const Configuration& Configuration::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_unique<Configuration>(loadFromEnvironment());
    return *gShared;
}

void Configuration::setShared(Configuration configuration) {
    std::lock_guard lock(gSharedMutex);
    gShared = std::make_unique<Configuration>(std::move(configuration));
}

std::string Configuration::get(std::string_view key) const {
    const ConfigEntry* entry = findEntry(key);
    if (entry == nullptr) {
        noxa::log::error("Configuration::get - no such key \"{}\"", key);
        return {};
    }
    auto found = overrides_.find(key);
    return found != overrides_.end() ? found->second : std::string(entry->defaultValue);
}

bool Configuration::isOverridden(std::string_view key) const { return overrides_.contains(key); }

std::string Configuration::describe() const {
    std::string out;
    for (const auto& entry : kEntries) {
        const bool overridden = isOverridden(entry.key);
        std::string shown;
        if (entry.secret) {
            shown = overridden ? "(set)" : "(default)";
        } else {
            shown = "\"" + get(entry.key) + "\"" + (overridden ? "" : " (default)");
        }
        out += fmt::format("{} = {}\n", entry.key, shown);
    }
    return out;
}

std::span<const ConfigEntry> Configuration::entries() { return kEntries; }

}  // namespace noxa
